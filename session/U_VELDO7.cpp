#include "session/U_VELDO7.h"

#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Grid.h"
#include "session/U_Global_Library.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>

namespace session {

using namespace platform::db;

namespace {

// Opens sql on a temporary query and hands over the first row's field (null when no row). where:
// the caller, which the record of statements names.
QVariant firstValue(const QString& sql, const QString& field = {}, const QVariantMap& params = {},
                    std::source_location where = std::source_location::current()) {
    Query q(&mainConnection());
    q.SetSQL(sql, where);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.Open();
    if (q.Eof()) return {};
    return field.isEmpty() ? q.Fields(0)->Value() : q.FieldByName(field)->Value();
}

} // namespace

QDateTime DataServidor() {
    Query q(&mainConnection());
    q.SetSQL(QStringLiteral("SELECT {SYSDATE} \"Data\" FROM DUAL"));
    q.Open();
    return q.FieldByName(QStringLiteral("Data"))->AsDateTime();
}

double ProximoSequencial(const QString& name) {
    const QString trimmed = name.trimmed();
    const DatabaseError missing(QStringLiteral("Sequence %1 não existe!").arg(trimmed), 0, {}, {},
                                ErrorKind::MissingObject);
    // Only a name can reach the statement text; anything else names no sequence.
    static const QRegularExpression chain(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)*$"));
    if (!chain.match(trimmed).hasMatch()) throw missing;
    Query q(&mainConnection());
    q.SetSQL(QStringLiteral("SELECT {NEXTVAL %1} SEQUENCIAL FROM DUAL").arg(trimmed));
    try {
        q.Open();
    } catch (const DatabaseError& e) {
        // Any other failure (another user's lock among them) is told as it is: calling it a
        // missing sequence sends the user looking for the wrong fault.
        if (e.missingObject()) throw missing;
        throw;
    }
    if (q.Eof()) throw missing;
    return q.FieldByName(QStringLiteral("SEQUENCIAL"))->AsFloat();
}

QString retornaCampoSql(const QString& table, const QString& column, const QString& keyColumn,
                        const QString& condition) {
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :CHAVE").arg(column, table, keyColumn);
    if (!condition.isEmpty()) sql += QStringLiteral("\nAND (%1)").arg(condition);
    return sql;
}

QVariant RetornaCampo(const QString& table, const QString& column, const QString& keyColumn,
                      const QString& condition, const QVariant& keyValue) {
    Query q(&mainConnection());
    q.SetSQL(retornaCampoSql(table, column, keyColumn, condition));
    q.ParamByName(QStringLiteral("CHAVE")).SetValue(keyValue);
    q.Open();
    if (q.Eof()) return {};
    return q.Fields(0)->IsNull() ? QVariant() : QVariant(q.Fields(0)->AsString());
}

QVariant RetornaConfig(const QString& column) {
    return firstValue(QStringLiteral("SELECT %1 FROM VELDO.CONFIG_VELDO").arg(column));
}

int RetornaEmpresa() {
    return firstValue(QStringLiteral("select {FN VELDO.PKG_VELDO.Get_Empresa} EMPRESA from dual"),
                      QStringLiteral("EMPRESA"))
        .toInt();
}

QString RetornaUsuario() {
    return firstValue(QStringLiteral("select {USER} \"USER\" from dual"), QStringLiteral("USER")).toString();
}

int EntidadeAtiva(double id) {
    return firstValue(QStringLiteral(
                          " select ativa \n   from veldo_ven.entidade \n  where id_entidade = :id_entidade "),
                      QStringLiteral("ativa"), {{QStringLiteral("id_entidade"), id}})
        .toInt();
}

void CarregaImagem(DataSet& dataSet, const QString& fieldName, const QString& fileName) {
    if (dataSet.State() != DataSetState::Edit && dataSet.State() != DataSetState::Insert) return;
    Field* field = dataSet.FieldByName(fieldName);
    QByteArray jpeg;
    // Pictures of the other formats a user has at hand are converted; JPEG goes in as it is.
    const QString suffix = QFileInfo(fileName).suffix().toUpper();
    if (suffix == u"BMP" || suffix == u"PNG") {
        QImageReader reader(fileName, suffix.toLatin1());
        QImage bitmap = reader.read();
        if (bitmap.isNull())
            throw DatabaseError(
                QStringLiteral("O arquivo %1 não é %2 válido (%3)")
                    .arg(fileName,
                         suffix == u"BMP" ? QStringLiteral("um bitmap") : QStringLiteral("uma imagem PNG"),
                         reader.errorString()));
        // JPEG has no transparency: what was see-through lies on white, as it was shown.
        if (bitmap.hasAlphaChannel()) {
            QImage opaca(bitmap.size(), QImage::Format_RGB32);
            opaca.fill(Qt::white);
            QPainter(&opaca).drawImage(0, 0, bitmap);
            bitmap = opaca;
        }
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPEG");
        if (!writer.write(bitmap))
            throw DatabaseError(QStringLiteral("Não foi possível converter %1 para JPEG: %2")
                                    .arg(fileName, writer.errorString()));
    } else {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw DatabaseError(
                QStringLiteral("Não foi possível abrir %1: %2").arg(fileName, file.errorString()));
        jpeg = file.readAll();
        // The data goes in as it is, so it must be a picture the forms can show again.
        QBuffer buffer(&jpeg);
        QImageReader reader(&buffer, "JPEG");
        if (reader.read().isNull())
            throw DatabaseError(QStringLiteral("O arquivo %1 não é uma imagem JPEG válida").arg(fileName));
    }
    field->SetAsBytes(jpeg);
}

void HabilitaControles(QWidget* container, bool enable) {
    using namespace platform::ui;
    // The first kind that matches decides; a data-aware edit is an edit.
    const auto switchedByEnabled = [](QWidget* w) {
        return dynamic_cast<TCustomEdit*>(w) || dynamic_cast<TButton*>(w) || dynamic_cast<TSpeedButton*>(w) ||
               dynamic_cast<TCustomRadioGroup*>(w) || dynamic_cast<TCheckBox*>(w) ||
               dynamic_cast<TcxDateEdit*>(w);
    };
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // Windows the form owns (dialogs, popups) are not placed on it.
        if (!w || w->isWindow()) continue;
        if (w->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) HabilitaControles(w, enable);
        if (auto* edit = dynamic_cast<TEdit*>(w)) edit->SetReadOnly(!enable);
        // A grid stays usable to look at and export; what changes its rows goes with the edits.
        else if (auto* grid = dynamic_cast<GridView*>(w))
            grid->SetReadOnly(!enable);
        else if (switchedByEnabled(w))
            w->setEnabled(enable);
    }
}

} // namespace session
