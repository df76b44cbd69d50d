#pragma once
// The small database routines every form shares. Each runs one temporary query on the main
// connection and frees it before returning, also when it fails.
#include "platform/db/DataSet.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class QWidget;

namespace session {

// The database server's current date and time.
QDateTime DataServidor();
// The next value of a sequence (schema-qualified name, blanks around it ignored). A sequence the
// database does not have is "Sequence <name> não existe!"; any other failure keeps its message.
double ProximoSequencial(const QString& name);
// The first column of the first row of table where keyColumn = keyValue (and condition, when
// given), as text; Null when no row matches. Names and condition come from the calling code,
// never from what a user typed; keyValue is bound.
QVariant RetornaCampo(const QString& table, const QString& column, const QString& keyColumn,
                      const QString& condition, const QVariant& keyValue);
// A column of the configuration row, in its own type; Null when there is no row.
QVariant RetornaConfig(const QString& column);
// The company the session is set to.
int RetornaEmpresa();
// The database user of the session.
QString RetornaUsuario();
// ATIVA of the business entity; 0 when it does not exist.
int EntidadeAtiva(double id);
// Stores a picture file in a blob field of a data set being edited or inserted, always as JPEG
// data: a bitmap (.BMP, any case) is converted, a JPEG is kept as it is once it decodes, and
// any other file is refused with an error. In browse state nothing happens.
void CarregaImagem(platform::db::DataSet& dataSet, const QString& fieldName, const QString& fileName);
// Makes the controls of a container (and of the containers inside it) usable or not: plain and
// data-aware edits only become read-only, the other edits, buttons, radio groups, check boxes and
// date edits are enabled or disabled, and grids become read-only (no cell editor, double click or
// row-changing menu item acts); containers themselves and other controls are left alone.
void HabilitaControles(QWidget* container, bool enable);

// The statement RetornaCampo sends, exposed for the code that must show or check it.
QString retornaCampoSql(const QString& table, const QString& column, const QString& keyColumn,
                        const QString& condition);

} // namespace session
