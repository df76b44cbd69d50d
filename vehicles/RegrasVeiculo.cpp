#include "vehicles/RegrasVeiculo.h"

#include "platform/db/Query.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

namespace vehicles {

QString DenominacaoSql() {
    return QStringLiteral(
        "SELECT DM.CODIGO_DENOMINACAO, DM.DESCRICAO, DM.TIPO_RODADO, DM.TIPO_CARROCERIA,\n"
        "       TR.DESCRICAO DESCRICAO_TIPO_RODADO, TC.DESCRICAO DESCRICAO_TIPO_CARROCERIA\n"
        "  FROM VELDO_FRO.DENOMINACAO DM\n"
        "  LEFT JOIN VELDO_FIS.V_CTE_TIPO_RODADO TR ON DM.TIPO_RODADO = TR.CODIGO_TIPO\n"
        "  LEFT JOIN VELDO_FIS.V_CTE_TIPO_CARROCERIA TC ON DM.TIPO_CARROCERIA = TC.CODIGO_TIPO\n"
        " WHERE DM.CODIGO_DENOMINACAO = :CODIGO_DENOMINACAO");
}

std::optional<TPadraoDenominacao> PadraoDenominacao(const QVariant& codigoDenominacao) {
    platform::db::Query q(&session::mainConnection());
    q.SetSQL(DenominacaoSql());
    q.ParamByName(QStringLiteral("CODIGO_DENOMINACAO")).SetAsFloat(codigoDenominacao.toDouble());
    q.Open();
    if (q.Eof()) return std::nullopt;
    const auto valor = [&q](const char* campo) { return q.FieldByName(QString::fromLatin1(campo))->Value(); };
    return TPadraoDenominacao{valor("TIPO_RODADO"), valor("DESCRICAO_TIPO_RODADO"), valor("TIPO_CARROCERIA"),
                              valor("DESCRICAO_TIPO_CARROCERIA")};
}

QVariant LayoutTipoFrota(const QVariant& codigoTipo) {
    return session::RetornaCampo(QStringLiteral("VELDO_FRO.TIPO_FROTA"), QStringLiteral("TIPO"),
                                 QStringLiteral("CODIGO_TIPO"), QString(), codigoTipo);
}

} // namespace vehicles
