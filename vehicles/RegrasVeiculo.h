#pragma once
// The rules of the vehicle form's coded fields that reach into the fleet tables: what a
// denomination imposes on its vehicles, and the tyre layout a fleet type draws. No widget is
// reached here; the form enables, disables and fills its controls from what these return.
#include <QString>
#include <QVariant>
#include <optional>

namespace vehicles {

// A denomination with the running gear and body type it fixes (Null: it leaves them free), each
// with its description.
struct TPadraoDenominacao {
    QVariant TipoRodado;
    QVariant DescricaoTipoRodado;
    QVariant TipoCarroceria;
    QVariant DescricaoTipoCarroceria;
};

// Nothing when the denomination does not exist.
std::optional<TPadraoDenominacao> PadraoDenominacao(const QVariant& codigoDenominacao);

// The tyre layout (TIPO) of a fleet type; Null when the type does not exist.
QVariant LayoutTipoFrota(const QVariant& codigoTipo);

// The statement PadraoDenominacao sends, in its Oracle form.
QString DenominacaoSql();

} // namespace vehicles
