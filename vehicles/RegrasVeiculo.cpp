#include "vehicles/RegrasVeiculo.h"

#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

#include <QFileInfo>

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

// --- rig, driver and bonus category ------------------------------------------------------------

std::optional<QString> LimiteConjunto(int vinculados) {
    if (vinculados <= 2) return std::nullopt;
    return QStringLiteral("Não é possível vincular mais de 3 veículos, por favor verifique!");
}

std::optional<QString> VinculoConjunto(double codigoEquipamento, double vinculado, double idLinha) {
    if (vinculado == codigoEquipamento)
        return QStringLiteral("Um veículo não pode ser vinculado a ele mesmo, por favor verifique!");
    platform::db::Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT V.CODIGO_EQUIPAMENTO FROM VELDO_FRO.EQUIPAMENTO_VINCULADO V\n"
                            " WHERE V.CODIGO_EQUIPAMENTO_VINCULADO = :VINCULADO\n"
                            "   AND V.ID_EQUIPAMENTO_VINCULADO <> :ID"));
    q.ParamByName(QStringLiteral("VINCULADO")).SetAsFloat(vinculado);
    q.ParamByName(QStringLiteral("ID")).SetAsFloat(idLinha);
    q.Open();
    if (q.Eof()) return std::nullopt;
    return QStringLiteral("O veículo %1 já está vinculado ao conjunto do veículo %2, por favor verifique!")
        .arg(platform::db::Field::floatText(vinculado), q.Fields(0)->AsString());
}

QString VinculaveisSql(double idBem) {
    return QStringLiteral("SELECT /*PRG# 7687*/ b.codigo_bem \"Código\", b.descricao \"Descrição\"\n"
                          "  FROM VELDO_FIS.BEM B\n"
                          "  JOIN VELDO_FRO.EQUIPAMENTO E ON E.ID_BEM = B.ID_BEM\n"
                          " WHERE B.ID_BEM <> %1\n"
                          "   AND B.DATA_ATIVACAO IS NOT NULL\n"
                          "   AND NOT EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO_VINCULADO V\n"
                          "                    WHERE V.CODIGO_EQUIPAMENTO_VINCULADO = E.CODIGO_EQUIPAMENTO)")
        .arg(QString::number(idBem, 'f', 0));
}

const QString& HistoricoConjuntoSql() {
    // Each side of a coupling reads its own index; the rows never overlap, so nothing is sorted
    // away as a duplicate. The other vehicle's description is built once per vehicle, not once per
    // change: a rig changes often between the same few vehicles. DISTINCT keeps that list apart
    // from the join on every engine, so the engine cannot fold the call back into each row.
    static const QString sql = QStringLiteral(
        "WITH H AS (\n"
        "  SELECT EH.ID_EQUIPAMENTO_HISTORICO, EH.CODIGO_EQUIPAMENTO, EH.CODIGO_EQUIPAMENTO_CONJUNTO, "
        "EH.DATA,\n"
        "         EH.USUARIO, EH.ID_ENTIDADE_MOTORISTA, EH.ID_CATEGORIA_META, EH.ORIGEM, EH.OBSERVACAO,\n"
        "         EH.OPERACAO\n"
        "    FROM VELDO_FRO.EQUIPAMENTO_HISTORICO EH\n"
        "   WHERE EH.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO\n"
        "     AND EH.DATA BETWEEN :DATA_INICIAL AND {ENDOFDAY :DATA_FINAL}\n"
        "  UNION ALL\n"
        "  SELECT EH.ID_EQUIPAMENTO_HISTORICO, EH.CODIGO_EQUIPAMENTO_CONJUNTO, EH.CODIGO_EQUIPAMENTO, "
        "EH.DATA,\n"
        "         EH.USUARIO, EH.ID_ENTIDADE_MOTORISTA, EH.ID_CATEGORIA_META, EH.ORIGEM, EH.OBSERVACAO,\n"
        "         EH.OPERACAO\n"
        "    FROM VELDO_FRO.EQUIPAMENTO_HISTORICO EH\n"
        "   WHERE EH.CODIGO_EQUIPAMENTO_CONJUNTO = :CODIGO_EQUIPAMENTO\n"
        "     AND EH.DATA BETWEEN :DATA_INICIAL AND {ENDOFDAY :DATA_FINAL}),\n"
        "V AS (\n"
        "  SELECT DISTINCT O.CODIGO, SUBSTR(VELDO_FRO.DESCRICAO_EQUIPAMENTO(O.CODIGO), 1, 100) DESCRICAO\n"
        "    FROM (SELECT DISTINCT H.CODIGO_EQUIPAMENTO_CONJUNTO CODIGO FROM H\n"
        "           WHERE H.CODIGO_EQUIPAMENTO_CONJUNTO IS NOT NULL) O)\n"
        "SELECT H.ID_EQUIPAMENTO_HISTORICO, H.CODIGO_EQUIPAMENTO, H.CODIGO_EQUIPAMENTO_CONJUNTO, H.DATA,\n"
        "       H.USUARIO, F.CODIGO_FUNCIONARIO CODIGO_MOTORISTA, H.ID_CATEGORIA_META, H.ORIGEM,\n"
        "       V.DESCRICAO DESCRICAO_EQUIPAMENTO, F.NOME NOME_MOTORISTA, CM.DESCRICAO DESCRICAO_META,\n"
        "       H.OBSERVACAO, DECODE(H.OPERACAO, 'I', 'Inserido', 'E', 'Excluído', 'Alterado') OPERACAO\n"
        "  FROM H\n"
        "  LEFT JOIN V ON V.CODIGO = H.CODIGO_EQUIPAMENTO_CONJUNTO\n"
        "  LEFT JOIN VELDO_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = H.ID_ENTIDADE_MOTORISTA\n"
        "  LEFT JOIN VELDO_FIS.CATEGORIA_META CM ON CM.ID_CATEGORIA_META = H.ID_CATEGORIA_META\n"
        " ORDER BY H.DATA DESC, H.ID_EQUIPAMENTO_HISTORICO DESC");
    return sql;
}

QString MotoristasSql() {
    return QStringLiteral("SELECT F.CODIGO_FUNCIONARIO \"Código\", F.NOME \"Nome\"\n"
                          "  FROM VELDO_RH.FUNCIONARIO F\n"
                          "  JOIN VELDO_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE\n"
                          " WHERE F.SITUACAO = 'A'");
}

QString CategoriasMetaSql() {
    return QStringLiteral("SELECT ID_CATEGORIA_META \"Código\", DESCRICAO \"Descrição\",\n"
                          "       TO_CHAR(VALOR_META, 'fm999G999G999D00') \"Valor Meta\"\n"
                          "  FROM VELDO_FIS.CATEGORIA_META\n"
                          " ORDER BY ID_CATEGORIA_META");
}

namespace {

double comoNumero(const QString& texto) {
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

std::optional<TMotorista> MotoristaPorCodigo(const QString& texto) {
    platform::db::Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT NOME, CODIGO_FUNCIONARIO FROM VELDO_RH.FUNCIONARIO"
                            " WHERE CODIGO_FUNCIONARIO = :CODIGO"));
    q.ParamByName(QStringLiteral("CODIGO")).SetAsFloat(comoNumero(texto));
    q.Open();
    if (q.Eof()) return std::nullopt;
    return TMotorista{q.FieldByName(QStringLiteral("NOME"))->AsString(),
                      q.FieldByName(QStringLiteral("CODIGO_FUNCIONARIO"))->Value()};
}

std::optional<TCategoriaMeta> CategoriaMetaPorCodigo(const QString& texto) {
    platform::db::Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT ID_CATEGORIA_META, DESCRICAO FROM VELDO_FIS.CATEGORIA_META"
                            " WHERE ID_CATEGORIA_META = :ID"));
    q.ParamByName(QStringLiteral("ID")).SetAsFloat(comoNumero(texto));
    q.Open();
    if (q.Eof()) return std::nullopt;
    return TCategoriaMeta{q.FieldByName(QStringLiteral("ID_CATEGORIA_META"))->Value(),
                          q.FieldByName(QStringLiteral("DESCRICAO"))->AsString()};
}

// --- fuel-consumption goals -------------------------------------------------------------------

bool PermissaoMeta() {
    platform::db::Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT 1 PERMISSAO\n"
                            "  FROM VELDO_VEN.PARAMETROS_USU_ALT_META_COMB M\n"
                            " WHERE TRIM(M.USUARIO) = TRIM({USER})\n"
                            "   AND CODIGO_EMPRESA = {FN VELDO.PKG_VELDO.GET_EMPRESA}"));
    q.Open();
    return !q.Eof() && q.FieldByName(QStringLiteral("PERMISSAO"))->AsFloat() == 1;
}

bool MetaMaisNova(double codigoEquipamento, double idMeta) {
    platform::db::Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT 1 POSSUI_REGISTRO_MAIOR\n"
                            "  FROM VELDO_FRO.META_COMBUSTIVEL M\n"
                            " WHERE M.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO\n"
                            "   AND M.ID_META_COMBUSTIVEL > :ID_META_COMBUSTIVEL"));
    q.ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO")).SetAsFloat(codigoEquipamento);
    q.ParamByName(QStringLiteral("ID_META_COMBUSTIVEL")).SetAsFloat(idMeta);
    q.Open();
    return q.Eof() || q.FieldByName(QStringLiteral("POSSUI_REGISTRO_MAIOR"))->AsFloat() != 1;
}

std::optional<QString> ConsumoMeta(const QVariant& consumo) {
    if (consumo.isNull() || !consumo.isValid()) return std::nullopt;
    const double v = consumo.toDouble();
    if (v < 0) return QStringLiteral("A Meta Litros / KM não pode ser negativa!");
    if (v > kMaiorMeta) return QStringLiteral("A Meta Litros / KM não pode passar de 9.999.999,99!");
    return std::nullopt;
}

std::optional<QString> DataMeta(double codigoEquipamento, const QDateTime& data, double idMeta) {
    platform::db::Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT M.DATA, M.ID_META_COMBUSTIVEL\n"
                            "  FROM VELDO_FRO.META_COMBUSTIVEL M\n"
                            " WHERE M.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO\n"
                            "   AND M.DATA > :DATA\n"
                            "   AND M.ID_META_COMBUSTIVEL <> :ID_META_COMBUSTIVEL"));
    q.ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO")).SetAsFloat(codigoEquipamento);
    q.ParamByName(QStringLiteral("DATA")).SetAsDateTime(data);
    q.ParamByName(QStringLiteral("ID_META_COMBUSTIVEL")).SetAsFloat(idMeta);
    q.Open();
    if (q.Eof()) return std::nullopt;
    return QStringLiteral("Atenção! É Necessário informar uma data maior ou igual a ") +
           q.FieldByName(QStringLiteral("DATA"))->AsString();
}

// --- photos -----------------------------------------------------------------------------------

std::optional<QString> TamanhoFoto(const QString& arquivo) {
    const QFileInfo info(arquivo);
    if (!info.exists() || info.size() <= kMaiorFoto) return std::nullopt;
    return QStringLiteral("O arquivo %1 tem %2 MB; uma foto pode ter no máximo %3 MB")
        .arg(info.fileName())
        .arg(double(info.size()) / (1024 * 1024), 0, 'f', 1)
        .arg(kMaiorFoto / (1024 * 1024));
}

// --- maintenance plans ------------------------------------------------------------------------

const QString& PlanosManutencaoSql() {
    // Distances are shown as the fleet reads them; a time-triggered plan shows its dates instead.
    static const QString sql = QStringLiteral(
        "SELECT /*PRG# 7691*/ pv.codigo_preventiva, pv.descricao,\n"
        "       DECODE(pv.gatilho, 0, 'Sob Demanda', 1, 'Por KM/Horímetro', 2, 'Entrada Oficina', 'Tempo') "
        "DESCRICAO_GATILHO,\n"
        "       pv.unidade_medida Unidade_plano, pvm.periodicidade, pvm.periodicidade_alerta alerta,\n"
        "       DECODE(pv.gatilho, 1, TO_CHAR(pvmi.km_inicial, 'fm9G999G999G990D0'),\n"
        "              TO_CHAR(pvmi.data_inicial, 'DD/MM/YYYY')) incial,\n"
        "       DECODE(pv.gatilho, 1, TO_CHAR(pvmi.km_atual, 'fm9G999G999G990D0'),\n"
        "              TO_CHAR(TRUNC({SYSDATE}), 'DD/MM/YYYY')) atual,\n"
        "       DECODE(pv.gatilho, 1, TO_CHAR(ppl.km_ultima_acao, 'fm9G999G999G990D0'),\n"
        "              TO_CHAR(ppl.data_ultima_acao, 'DD/MM/YYYY')) ultima_acao,\n"
        "       DECODE(pv.gatilho, 1, TO_CHAR(pvmi.km_proxima_acao, 'fm9G999G999G990D0'),\n"
        "              TO_CHAR(pvmi.data_proxima_acao, 'DD/MM/YYYY')) proxima_acao,\n"
        "       pvmi.unidade_medida_inicial, pvmi.unidade_medida_atual,\n"
        "       ppl.unidade_ultima_acao unidade_medida_acao, ppl.data_ultima_acao\n"
        "  FROM veldo_fro.preventiva_tipo pv\n"
        "  JOIN veldo_fro.preventiva_plano_modelo pvm ON pvm.codigo_preventiva = pv.codigo_preventiva\n"
        "  JOIN veldo_fro.preventiva_plano_modelo_item pvmi\n"
        "    ON pvmi.id_preventiva_plano_modelo = pvm.id_preventiva_plano_modelo\n"
        "  LEFT JOIN {TABLE veldo_fro.pkg_preventiva_plano_mod_item.PPL_ultima_acao(:codigo_equipamento)} "
        "PPL\n"
        "         ON PPL.codigo_equipamento = pvmi.codigo_equipamento\n"
        "        AND PPL.codigo_preventiva = pv.codigo_preventiva\n"
        " WHERE pvmi.sequencial_ordem_servico IS NULL\n"
        "   AND pvmi.codigo_equipamento = :codigo_equipamento\n"
        " ORDER BY pv.codigo_preventiva");
    return sql;
}

} // namespace vehicles
