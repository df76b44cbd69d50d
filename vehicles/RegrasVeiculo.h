#pragma once
// The rules of the vehicle form that reach into the fleet tables: what a denomination imposes on
// its vehicles, the tyre layout a fleet type draws, the rig's limits, the goals' permission and
// dates, and the size of a photo. No widget is reached here; the form enables, disables and fills its
// controls from what these return.
#include <QDateTime>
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

// --- rig, driver and bonus category ------------------------------------------------------------

namespace vehicles {

// A rig holds at most three coupled vehicles: refused when it already has that many.
std::optional<QString> LimiteConjunto(int vinculados);

// Refused when vinculado is the vehicle itself or is already coupled to a rig (this one or
// another, by a row other than idLinha): what the search offers may have changed since it opened.
std::optional<QString> VinculoConjunto(double codigoEquipamento, double vinculado, double idLinha);

// The vehicles that may be coupled to the vehicle of asset idBem: activated, not the vehicle
// itself, and coupled to no rig yet. The asset key is the module's own number, written in.
QString VinculaveisSql(double idBem);

// The rig history of a vehicle (CODIGO_EQUIPAMENTO) between DATA_INICIAL and the end of the day
// of DATA_FINAL, newest first; changes recorded against the other vehicle of a coupling come
// with the two codes swapped, so this vehicle is always on the first side.
const QString& HistoricoConjuntoSql();

// The statements of the driver and bonus-category searches.
QString MotoristasSql();
QString CategoriasMetaSql();

// The vehicle's driver column holds the employee's code (CODIGO_FUNCIONARIO), whatever its name
// says: the edit shows it, the user types it, and every look-up reads it as such.
struct TMotorista {
    QString Nome;
    QVariant Codigo;
};
// The employee whose code is typed (not a number: 0); nothing when there is none.
std::optional<TMotorista> MotoristaPorCodigo(const QString& texto);

struct TCategoriaMeta {
    QVariant Id;
    QString Descricao;
};
std::optional<TCategoriaMeta> CategoriaMetaPorCodigo(const QString& texto);

// --- fuel-consumption goals -------------------------------------------------------------------

// Whether the session's user may change goals in the session's company.
bool PermissaoMeta();
// Whether goal idMeta (0: none) is the vehicle's newest by key.
bool MetaMaisNova(double codigoEquipamento, double idMeta);
// The largest goal, in litres per kilometre: what the goal's display format lays out.
constexpr double kMaiorMeta = 9999999.99;
// Refused when a goal (Null: none yet) is negative or above the largest.
std::optional<QString> ConsumoMeta(const QVariant& consumo);
// Refused when another goal of the vehicle is dated after data.
std::optional<QString> DataMeta(double codigoEquipamento, const QDateTime& data, double idMeta);

// --- photos -----------------------------------------------------------------------------------

// The largest picture file taken as a photo.
constexpr qint64 kMaiorFoto = 20LL * 1024 * 1024;
// Refused when the file is too large to be a photo; nothing when it may be read.
std::optional<QString> TamanhoFoto(const QString& arquivo);

// --- maintenance plans ------------------------------------------------------------------------

// The plan items of a vehicle (codigo_equipamento) not yet tied to a work order, each with the
// last action of its own plan.
const QString& PlanosManutencaoSql();

} // namespace vehicles
