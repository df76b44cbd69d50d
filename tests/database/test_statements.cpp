// The statements of the module's forms, written in the Oracle form with the dialect's escapes,
// run against the stand-in: every table and column they name must be there.
#include "tests/database/StandInDb.h"

#include "assets/U_Bem.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"

using namespace testdb;

namespace {

// The asset list form's own statement: active and written-off branches, the user's visibility
// flags, the asset parameters of the company.
QStringList listAssets(Connection& c, double company, const char* ativos, const char* baixados) {
    Query q(&c);
    q.SetSQL(assets::TF_Bem::AssetListSql());
    q.ParamByName("CODIGO_EMPRESA").SetAsFloat(company);
    q.ParamByName("ATIVOS").SetAsString(QString::fromLatin1(ativos));
    q.ParamByName("BAIXADOS").SetAsString(QString::fromLatin1(baixados));
    QStringList out;
    for (q.Open(); !q.Eof(); q.Next())
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(q.FieldByName("ID_BEM")->AsString(), q.FieldByName("SITUACAO")->AsString(),
                        q.FieldByName("BAIXA_MANUAL")->AsString(),
                        q.FieldByName("NOTA_SAIDA")->AsString().trimmed());
    return out;
}

} // namespace

TEST_F(StandInDb, AssetListReadsBothBranchesWithTheUsersVisibility) {
    auto c = open();
    seed(*c);
    const struct {
        double company;
        const char* ativos;
        const char* baixados;
        QStringList expected;
    } cases[] = {
        // 7 is equipment, which the user may not see; 5 and 6 belong to other companies
        {1, "S", "S", {"1 ATIVOS 0 ", "2 ATIVOS 0 ", "3 BAIXADOS 1 ", "4 BAIXADOS 0 1234  - R$ 1.234,50"}},
        {1, "S", "N", {"1 ATIVOS 0 ", "2 ATIVOS 0 "}},
        {1, "N", "S", {"3 BAIXADOS 1 ", "4 BAIXADOS 0 1234  - R$ 1.234,50"}},
        {1, "N", "N", {}},
        {3, "S", "S", {}}, // no asset parameters for company 3
    };
    for (const auto& k : cases)
        EXPECT_EQ(listAssets(*c, k.company, k.ativos, k.baixados), k.expected)
            << k.company << k.ativos << k.baixados;

    exec(*c, QStringLiteral("UPDATE VELDO_RH.FUNCIONARIO SET VISUALIZA_BENS_PATRIMONIAIS = 0,"
                            " VISUALIZA_BENS_EQUIPAMENTOS = 1"));
    EXPECT_EQ(listAssets(*c, 1, "S", "N"), (QStringList{"2 ATIVOS 0 ", "7 ATIVOS 0 "}));
}

// Every other statement of the forms prepares against the schema.
TEST_F(StandInDb, StatementsOfTheFormsFindTheirTablesAndColumns) {
    const char* statements[] = {
        // asset list and detail form
        "select b.id_item_entrada_bem, n.nota_entrada, n.data_entrada, n.codigo_empresa"
        "  from veldo_mat.item_entrada_bem b, veldo_mat.item_entrada i, veldo_mat.nota_Entrada n"
        " where b.sequencial_item_entrada = i.sequencial_item_entrada and i.sequencial_nota_entrada = "
        "n.sequencial_nota_entrada"
        "   and n.codigo_empresa = :codigo_empresa and b.id_bem = :id_bem",
        "UPDATE /*PRG# 7686*/ VELDO_FIS.BEM SET DATA_BAIXA = NULL, USUARIO_BAIXA = NULL, ID_TIPO_BAIXA_BEM = "
        "NULL,"
        " OBSERVACAO_BAIXA = NULL WHERE ID_BEM = :ID_BEM",
        "SELECT 1 FROM VELDO_FIS.BEM_AGREGADO A JOIN VELDO_FIS.BEM B ON B.ID_BEM = A.ID_AGREGADO"
        " WHERE A.ID_BEM = :ID_BEM AND B.DATA_BAIXA IS NOT NULL",
        " SELECT VISUALIZA_BENS_EQUIPAMENTOS ,VISUALIZA_BENS_PATRIMONIAIS ,VISUALIZA_BENS_VEICULOS"
        "   FROM VELDO_RH.FUNCIONARIO WHERE USERNAME = {USER}",
        "SELECT ID_BEM, FOTO FROM VELDO_FIS.BEM WHERE ID_BEM = :ID_BEM",
        "SELECT NAO_INFORMAR_DATA_ATIVACAO FROM VELDO_FIS.CATEGORIA WHERE ID_CATEGORIA = :CODIGO",
        "SELECT ativar_bem_aquisicao FROM VELDO.CONFIG_VELDO",
        "select {USER} \"USER\" from dual",
        "SELECT /*PRG# 7687*/ c.Codigo_Modelo_Bem \"Código\", c.DESCRICAO \"Modelo\" FROM "
        "VELDO_FIS.MODELO_BEM c"
        " WHERE c.Id_Marca_Bem = :Id_Marca_Bem",
        "SELECT /*PRG# 7687*/ F.CODIGO_FORNECEDOR \"Código\", SUBSTR(VELDO.SO_NUMERO(F.CGC), 1, 19) \"CNPJ\","
        " F.RAZAO_SOCIAL \"Razão Social\" FROM VELDO_MAT.FORNECEDOR F JOIN VELDO_VEN.V_ENTIDADE V ON "
        "V.ID_ENTIDADE = F.ID_ENTIDADE",
        "SELECT /*PRG# 7687*/ CODIGO_OBJETO_CUSTO \"Código\", DESCRICAO \"Objeto Custo\" FROM "
        "VELDO_GER.OBJETO_CUSTO WHERE ATIVO = 1",
        "SELECT ID_LOCAL \"Código\", DESCRICAO \"Local\" FROM VELDO_FIS.LOCAL"
        " WHERE CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO OR CODIGO_OBJETO_CUSTO IS NULL",
        "SELECT /*PRG# 7687*/ id_tipo_baixa_bem \"Código\", descricao \"Descrição\" FROM "
        "VELDO_FIS.tipo_baixa_bem",
        "SELECT /*PRG# 7687*/ F.CODIGO_FUNCIONARIO \"Código\", F.NOME \"Nome\" FROM VELDO_RH.FUNCIONARIO F"
        " JOIN VELDO_VEN.V_ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE",
        " select ativa from veldo_ven.entidade where id_entidade = :id_entidade",
        // depreciation, revaluation, CIAP, aggregates, history
        "SELECT /*PRG# 7687*/ R.*, CASE WHEN D.ID_BEM_REAVALIACAO IS NULL THEN 0 ELSE 1 END TEM_DEPRECIACAO"
        "  FROM VELDO_FIS.BEM_REAVALIACAO R LEFT JOIN (SELECT DISTINCT ID_BEM_REAVALIACAO"
        "  FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO) D ON D.ID_BEM_REAVALIACAO = R.ID_BEM_REAVALIACAO WHERE "
        "R.ID_BEM = :ID_BEM",
        "SELECT MAX(ID_BEM_REAVALIACAO), MAX(DATA_REFERENCIA), SUM(CASE WHEN ID_BEM_REAVALIACAO IS NULL THEN "
        "VALOR END),"
        " COUNT(ID_HISTORICO_DEPRECIACAO) FROM VELDO_FIS.CONTA_CORRENTE_DEPRECIACAO WHERE ID_BEM = :ID_BEM",
        "SELECT LAST_DAY(TO_DATE('01/' || :MES || '/' || :ANO, 'DD/MM/YYYY')) FROM DUAL",
        "SELECT /*PRG# 7687*/ ID_BEM, ID_CONTA_CORRENTE_CIAP, NUMERO_PARCELA, ANO, MES, VALOR, ATIVO,"
        " DECODE(ATIVO, 1, 'Ativa', 'Cancelada') SITUACAO, DATA_REFERENCIA FROM VELDO_FIS.CONTA_CORRENTE_CIAP"
        " WHERE ID_BEM = :ID_BEM ORDER BY DATA_REFERENCIA",
        "INSERT INTO VELDO_MAT.ITEM_ENTRADA_BEM_CIAP (ID_ITEM_ENTRADA_BEM_CIAP, SEQUENCIAL_ITEM_ENTRADA, "
        "NUMERO_PARCELA, VALOR)"
        " VALUES ({NEXTVAL VELDO_MAT.SQ_ITEM_ENTRADA_BEM_CIAP}, :SEQ, :NUM, :VALOR)",
        "SELECT /*PRG# 7687*/ A.ID_BEM_AGREGADO, A.ID_BEM, A.ID_AGREGADO, A.DATA_ATIVACAO, "
        "A.VALOR_BASE_DEPRECIACAO,"
        " A.DATA_CRIACAO, A.USUARIO_CRIACAO, B.CODIGO_BEM CODIGO_AGREGADO, B.DESCRICAO DESCRICAO_AGREGADO"
        "  FROM VELDO_FIS.BEM_AGREGADO A JOIN VELDO_FIS.BEM B ON B.ID_BEM = A.ID_AGREGADO WHERE A.ID_BEM = "
        ":ID_BEM"
        " ORDER BY A.DATA_ATIVACAO",
        "SELECT /*PRG# 7756*/ h.data, h.usuario, DECODE(h.nome_campo, 'ID_LOCAL', 'Local', "
        "'CODIGO_OBJETO_CUSTO',"
        " 'Objeto Custo', 'RESPONSAVEL', 'Responsável', 'OBSERVACAO_LOCAL', 'Observações', h.nome_campo) "
        "nome_campo,"
        " SUBSTR(h.valor_anterior, 1, 255) valor_anterior, SUBSTR(h.valor_atual, 1, 255) valor_novo"
        "  FROM veldo_fis.historico_bem h WHERE h.id_bem = :id_bem AND h.tipo = 3 ORDER BY h.data, "
        "h.nome_campo",
        // save rules
        "SELECT 1 FROM VELDO_FRO.ORDEM_SERVICO OS JOIN VELDO_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = "
        "OS.CODIGO_EQUIPAMENTO"
        " WHERE E.ID_BEM = :ID_BEM AND OS.data_encerramento IS NULL",
        "SELECT P.CODIGO_PNEU FROM VELDO_FRO.PNEU P JOIN VELDO_FRO.PNEU_EQUIPAMENTO PE ON PE.CODIGO_PNEU = "
        "P.CODIGO_PNEU"
        " JOIN VELDO_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = PE.CODIGO_EQUIPAMENTO"
        " JOIN VELDO_FRO.POSICAO PO ON PO.CODIGO_POSICAO = PE.CODIGO_POSICAO"
        " WHERE E.ID_BEM = :ID_BEM AND P.PNEU_ATIVO = 1 AND P.DATA_SUCATEAMENTO IS NULL ORDER BY PO.NR_EIXO",
        // vehicle and equipment rows
        "SELECT * FROM(SELECT /*PRG# 7687*/ E.*, F.NOME NOME_MOTORISTA, D.DESCRICAO DESCRICAO_DENOMINACAO,"
        " G.DESCRICAO DESCRICAO_GRUPO, T.DESCRICAO DESCRICAO_TIPO, T.TIPO TIPO_FROTA, C.DESCRICAO "
        "DESCRICAO_COR,"
        " P.DESCRICAO DESCRICAO_PROPRIETARIO, M.NOME NOME_MATERIAL, TR.DESCRICAO DESCRICAO_TIPO_RODADO,"
        " TC.DESCRICAO DESCRICAO_TIPO_CARROCERIA, "
        "SUBSTR(VELDO_FRO.DESCRICAO_EQUIPAMENTO(E.CODIGO_EQUIPAMENTO), 1, 30)"
        " DESCRICAO_EQUIPAMENTO, CM.DESCRICAO DESCRICAO_CATEGORIA_META, D.TIPO_RODADO "
        "DENOMINACAO_TIPO_RODADO,"
        " D.TIPO_CARROCERIA DENOMINACAO_TIPO_CARROCERIA"
        "  FROM VELDO_FRO.EQUIPAMENTO E JOIN VELDO_FRO.DENOMINACAO D ON D.CODIGO_DENOMINACAO = "
        "E.CODIGO_DENOMINACAO"
        "  JOIN VELDO_FRO.GRUPO G ON G.CODIGO_GRUPO = E.CODIGO_GRUPO JOIN VELDO_FRO.TIPO_FROTA T ON "
        "T.CODIGO_TIPO = E.CODIGO_TIPO"
        "  JOIN VELDO_FRO.COR C ON C.CODIGO_COR = E.CODIGO_COR"
        "  JOIN VELDO_FRO.PROPRIETARIO P ON P.CODIGO_PROPRIETARIO = E.CODIGO_PROPRIETARIO"
        "  LEFT JOIN VELDO_MAT.MATERIAL M ON M.CODIGO_MATERIAL = E.CODIGO_MATERIAL"
        "  LEFT JOIN VELDO_FIS.V_CTE_TIPO_RODADO TR ON TR.CODIGO_TIPO = E.TIPO_RODADO"
        "  LEFT JOIN VELDO_FIS.V_CTE_TIPO_CARROCERIA TC ON TC.CODIGO_TIPO = E.TIPO_CARROCERIA"
        "  LEFT JOIN VELDO_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = E.ID_ENTIDADE_MOTORISTA"
        "  LEFT JOIN VELDO_FIS.CATEGORIA_META CM ON CM.ID_CATEGORIA_META = E.ID_CATEGORIA_META WHERE "
        "E.ID_BEM = :ID_BEM){ALIAS V}",
        "SELECT /*PRG# 7687*/ OI.*, SUBSTR(OI.OBSERVACAO, 1, 30) OBSERVACAO_ABREVIADA, MO.CODIGO_MODELO,"
        " MO.DESCRICAO DESCRICAO_MODELO, R.CODIGO_RISCO, R.DESCRICAO DESCRICAO_RISCO, PR.CODIGO_PRIORIDADE,"
        " PR.DESCRICAO DESCRICAO_PRIORIDADE, S.CODIGO_SEGURANCA, S.DESCRICAO DESCRICAO_SEGURANCA, "
        "PV.CODIGO_PROVIDENCIA,"
        " PV.DESCRICAO DESCRICAO_PROVIDENCIA, PP.CODIGO_PROCEDIMENTO_PADRAO, PP.DESCRICAO "
        "DESCRICAO_PROCEDIMENTO_PADRAO,"
        " T.CODIGO_TIPO, T.DESCRICAO DESCRICAO_TIPO, DECODE(OI.SEQUENCIAL_OBJETO_PAI, NULL, 'E', 'S') "
        "TIPO_BEM"
        "  FROM VELDO_MAN.OBJETO_INDUSTRIA OI JOIN VELDO_MAN.MODELO MO ON MO.SEQUENCIAL_MODELO = "
        "OI.SEQUENCIAL_MODELO"
        "  LEFT JOIN VELDO_MAN.RISCO_SERVICO_OS R ON R.SEQUENCIAL_RISCO = OI.SEQUENCIAL_RISCO"
        "  LEFT JOIN VELDO_MAN.PRIORIDADE_SERVICO_OS PR ON PR.SEQUENCIAL_PRIORIDADE = "
        "OI.SEQUENCIAL_PRIORIDADE"
        "  LEFT JOIN VELDO_MAN.SEGURANCA_OS S ON S.SEQUENCIAL_SEGURANCA = OI.SEQUENCIAL_SEGURANCA"
        "  LEFT JOIN VELDO_MAN.PROVIDENCIA_OS PV ON PV.SEQUENCIAL_PROVIDENCIA = OI.SEQUENCIAL_PROVIDENCIA"
        "  LEFT JOIN VELDO_MAN.PROCEDIMENTO_PADRAO PP ON PP.SEQUENCIAL_PROCEDIMENTO_PADRAO = "
        "OI.SEQUENCIAL_PROCEDIMENTO_PADRAO"
        "  LEFT JOIN VELDO_MAN.TIPO T ON T.SEQUENCIAL_TIPO = OI.SEQUENCIAL_TIPO WHERE OI.ID_BEM = :ID_BEM",
        "SELECT/*PRG# 7687*/ M.CODIGO_MARCA FROM VELDO_FRO.MARCA M WHERE M.ID_MARCA_BEM = :ID_MARCA_BEM",
        "SELECT CODIGO_MODELO FROM VELDO_FRO.MODELO WHERE ID_MODELO_BEM = :ID_MODELO_BEM",
        "SELECT SEQUENCIAL_MODELO FROM VELDO_MAN.MODELO WHERE ID_MODELO_BEM = :ID_MODELO_BEM",
        "SELECT obrigatorio_veiculo_cte FROM VELDO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = {FN "
        "VELDO.PKG_VELDO.GET_EMPRESA}",
        "SELECT NUMERO_PLACA FROM VELDO_FRO.EQUIPAMENTO WHERE TRIM(CARIMBO_RECEPCAO) = TRIM(:CARIMBO)",
        // vehicle form
        "SELECT DM.CODIGO_DENOMINACAO, DM.DESCRICAO, DM.TIPO_RODADO, DM.TIPO_CARROCERIA, TR.DESCRICAO "
        "DESCRICAO_TIPO_RODADO,"
        " TC.DESCRICAO DESCRICAO_TIPO_CARROCERIA FROM VELDO_FRO.DENOMINACAO DM"
        "  LEFT JOIN VELDO_FIS.V_CTE_TIPO_RODADO TR ON DM.TIPO_RODADO = TR.CODIGO_TIPO"
        "  LEFT JOIN VELDO_FIS.V_CTE_TIPO_CARROCERIA TC ON DM.TIPO_CARROCERIA = TC.CODIGO_TIPO"
        " WHERE DM.CODIGO_DENOMINACAO = :CODIGO_DENOMINACAO",
        "SELECT /*PRG# 7691*/ M.CODIGO_MATERIAL \"Código\", M.NOME \"Nome\" FROM VELDO_MAT.MATERIAL M\n "
        "WHERE M.TIPO_PRODUTO = 'C'",
        // tyres
        "SELECT P.CODIGO_PNEU, PE.CODIGO_EQUIPAMENTO, PE.CODIGO_POSICAO, PO.DESCRICAO_POSICAO POSICAO, "
        "PO.SIGLA_POSICAO,"
        " MA.DESCRICAO || '-' || ME.DESCRICAO || '-' || TP.DESCRICAO DESCRICAO, P.NR_VIDA_ATUAL,"
        " NVL(VELDO_FRO.KMHS_VIDA_PNEU(P.CODIGO_PNEU, P.NR_VIDA_ATUAL), 0) KMHS_VIDA,"
        " VELDO_FRO.KMHS_ACUMULADOS_PNEUS(P.CODIGO_PNEU) ACUMULADO"
        "  FROM VELDO_FRO.PNEU P JOIN VELDO_FRO.PNEU_EQUIPAMENTO PE ON PE.CODIGO_PNEU = P.CODIGO_PNEU"
        "  JOIN VELDO_FRO.POSICAO PO ON PO.CODIGO_POSICAO = PE.CODIGO_POSICAO"
        "  JOIN VELDO_FRO.MARCA_PNEU MA ON MA.CODIGO_MARCA_PNEU = P.CODIGO_MARCA_PNEU"
        "  JOIN VELDO_FRO.MEDIDA ME ON ME.CODIGO_MEDIDA = P.CODIGO_MEDIDA"
        "  JOIN VELDO_FRO.TIPO_PNEU TP ON TP.CODIGO_TIPO_PNEU = P.CODIGO_TIPO_PNEU"
        " WHERE P.DATA_SUCATEAMENTO IS NULL AND PE.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO"
        "   AND NOT EXISTS (SELECT 1 FROM VELDO_FRO.MANUTENCAO_EXTERNA MX WHERE MX.CODIGO_PNEU = "
        "P.CODIGO_PNEU"
        "   AND NOT EXISTS (SELECT 1 FROM VELDO_FRO.RETORNO_MANUTENCAO_EXTERNA RX"
        "                    WHERE RX.SEQUENCIAL_MANUTENCAO_EXTERNA = MX.SEQUENCIAL_MANUTENCAO_EXTERNA))"
        " ORDER BY PE.CODIGO_POSICAO",
        "SELECT P.CODIGO_POSICAO, P.SIGLA_POSICAO, P.DESCRICAO_POSICAO FROM VELDO_FRO.POSICAO P WHERE "
        "SIGLA_POSICAO = :SIGLA_POSICAO",
        "SELECT V.CODIGO_PNEU, V.CODIGO_ESTADO || ' - ' || V.DESCRICAO_ESTADO DESCRICAO_ESTADO,"
        " V.CODIGO_MEDIDA || ' - ' || V.DESCRICAO_MEDIDA DESCRICAO_MEDIDA,"
        " V.CODIGO_TIPO || ' - ' || V.DESCRICAO_TIPO_PNEU DESCRICAO_TIPO_PNEU, V.CODIGO_MARCA || ' - ' || "
        "V.DESCRICAO_MARCA"
        " DESCRICAO_MARCA, V.NR_SERIE NUMERO_SERIE, V.NR_LONAS NUMERO_LONAS, V.NUMERO_RAIA NUMERO_RAIAS, "
        "V.ALTURA_PNEU,"
        " V.SULCO_MINIMO, V.PRESSAO_MINIMA, V.PRESSAO_MAXIMA, V.NR_VIDA_ATUAL,"
        " V.CODIGO_LOCALIZACAO || ' - ' || V.DESCRICAO_LOCALIZACAO DESCRICAO_LOCALIZACAO"
        "  FROM VELDO_FRO.V_PNEU V WHERE V.CODIGO_PNEU = :CODIGO_PNEU",
        "select pe.codigo_posicao, p.sigla_posicao || ' - ' || p.descricao_posicao descricao_posicao, "
        "pe.codigo_equipamento,"
        " substr(veldo_fro.descricao_equipamento(pe.codigo_equipamento), 1, 30) descricao_equipamento, "
        "pe.codigo_pneu"
        "  from veldo_fro.pneu_equipamento pe join veldo_fro.posicao p on p.codigo_posicao = "
        "pe.codigo_posicao"
        " where pe.codigo_pneu = :pneu",
        "SELECT COUNT(NR_VIDA) QTDE_VIDA, TO_CHAR(SUM(KMHS_ACUMULADO), 'FM999G999G990D0') KMHS, "
        "SUM(VR_AQUIS_RECONS) VALOR"
        "  FROM VELDO_FRO.PNEUS_VIDAS WHERE CODIGO_PNEU = :pneu",
        "SELECT V.NR_VIDA, V.CODIGO_BORRACHA || ' - ' || V.DESCRICAO_BORRACHA BANDA_DE_RODAGEM,"
        " V.CODIGO_DESENHO || ' - ' || V.DESCRICAO_DESENHO DESENHO_BANDA_RODAGEM,"
        " TO_CHAR(V.KMHS_ACUMULADO, 'FM999G999G990D0') KMHS_ACUMULADO, NVL(V.GARANTIA, 0) GARANTIA,"
        " TO_CHAR(V.KMHS_PREVISTO, 'FM999G999G990D0') KMHS_PREVISTO, TO_CHAR(V.KM_AVISO, 'FM999G999G990D0') "
        "KM_AVISO,"
        " V.OBSERVACAO, V.SULCO_MAXIMO, TO_CHAR(V.DATA_AQUIS_RECONS, 'DD/MM/YYYY') DATA_AQUISICAO"
        "  FROM VELDO_FRO.V_PNEUS_VIDAS V WHERE V.CODIGO_PNEU = :PNEU AND V.NR_VIDA = :NR_VIDA ORDER BY "
        "V.NR_VIDA",
        "select ccp.data_movimento, DECODE(ccp.tipo_movimento, 'M', 'Montagem', 'D', 'Desmontagem', 'R', "
        "'Reparo',"
        " 'S', 'Sucateamento') descricao_movimento, pn.codigo_pneu || '-' || mp.descricao || '-' || "
        "me.descricao || '-' ||"
        " tp.descricao descricao_pneu, pn.nr_vida_atual, NVL(veldo_fro.kmhs_acumulados_pneus(pn.codigo_pneu) "
        "-"
        " veldo_fro.kmhs_vida_pneu(pn.codigo_pneu, pn.nr_vida_atual - 1), 0) kmhs_vida_atual, "
        "ccp.codigo_localizacao,"
        " l.descricao descricao_localizacao, po.sigla_posicao, po.descricao_posicao, ccp.codigo_equipamento,"
        " eq.numero_placa, mr.descricao descricao_motivo, cr.descricao descricao_causa,"
        " DECODE(ccp.tipo_movimento, 'R', ts.descricao, 'S', sp.descricao, NULL) descricao_evento,"
        " NVL(ccp.kmhs_montagem, ccp.kmhs_desmontagem) hmhs_vida, ccp.observacao"
        "  from veldo_fro.conta_corrente_pneu ccp join veldo_fro.pneu pn on pn.codigo_pneu = ccp.codigo_pneu"
        "  join veldo_fro.tipo_pneu tp on tp.codigo_tipo_pneu = pn.codigo_tipo_pneu"
        "  join veldo_fro.localizacao l on l.codigo_localizacao = ccp.codigo_localizacao"
        "  left join veldo_fro.marca_pneu mp on mp.codigo_marca_pneu = pn.codigo_marca_pneu"
        "  left join veldo_fro.medida me on me.codigo_medida = pn.codigo_medida"
        "  left join veldo_fro.posicao po on po.codigo_posicao = ccp.codigo_posicao"
        "  left join veldo_fro.equipamento eq on eq.codigo_equipamento = ccp.codigo_equipamento"
        "  left join veldo_fro.motivo_retirada_pneu mr on mr.codigo_motivo = ccp.codigo_motivo"
        "  left join veldo_fro.causa_retirada_pneu cr on cr.codigo_causa = ccp.codigo_causa"
        "  left join veldo_fro.sucateamento_pneu sp on sp.codigo_sucateamento = ccp.codigo_sucateamento"
        "  left join veldo_fro.tipo_servico ts on ts.codigo_servico = ccp.codigo_servico"
        " where ccp.codigo_pneu = :codigo_pneu order by ccp.data_movimento desc, ccp.sequencial desc",
        // goals, rig, tools, photos
        "SELECT M.* FROM VELDO_FRO.META_COMBUSTIVEL M WHERE M.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO"
        " ORDER BY M.DATA DESC , M.ID_META_COMBUSTIVEL DESC",
        "SELECT 1 PERMISSAO FROM VELDO_VEN.PARAMETROS_USU_ALT_META_COMB M WHERE TRIM(M.USUARIO) = "
        "TRIM({USER})"
        " AND CODIGO_EMPRESA = {FN VELDO.PKG_VELDO.Get_Empresa}",
        "SELECT M.DATA , M.ID_META_COMBUSTIVEL FROM VELDO_FRO.META_COMBUSTIVEL M WHERE M.CODIGO_EQUIPAMENTO "
        "= :CODIGO_EQUIPAMENTO"
        " AND M.DATA > :DATA AND M.ID_META_COMBUSTIVEL <> :ID_META_COMBUSTIVEL",
        "SELECT EV.* ,SUBSTR(VELDO_FRO.DESCRICAO_EQUIPAMENTO(EQ.CODIGO_EQUIPAMENTO),1,30) "
        "DESC_EQUIPAMENTO_VINCULADO"
        " ,EQ.NUMERO_PLACA PLACA_EQUIPAMENTO_VINCULADO FROM VELDO_FRO.EQUIPAMENTO_VINCULADO EV "
        ",VELDO_FRO.EQUIPAMENTO EQ"
        " WHERE EV.CODIGO_EQUIPAMENTO_VINCULADO = EQ.CODIGO_EQUIPAMENTO AND EV.CODIGO_EQUIPAMENTO = "
        ":CODIGO_EQUIPAMENTO",
        "SELECT EH.ID_EQUIPAMENTO_HISTORICO, EH.CODIGO_EQUIPAMENTO, EH.CODIGO_EQUIPAMENTO_CONJUNTO, EH.DATA, "
        "EH.USUARIO,"
        " F.CODIGO_FUNCIONARIO CODIGO_MOTORISTA, EH.ID_CATEGORIA_META, EH.ORIGEM,"
        " SUBSTR(VELDO_FRO.DESCRICAO_EQUIPAMENTO(EH.CODIGO_EQUIPAMENTO_CONJUNTO), 1, 100) "
        "DESCRICAO_EQUIPAMENTO,"
        " F.NOME NOME_MOTORISTA, CM.DESCRICAO DESCRICAO_META, EH.OBSERVACAO,"
        " DECODE(EH.OPERACAO, 'I', 'Inserido', 'E', 'Excluído', 'Alterado') OPERACAO"
        "  FROM VELDO_FRO.EQUIPAMENTO_HISTORICO EH LEFT JOIN VELDO_RH.FUNCIONARIO F ON "
        "EH.ID_ENTIDADE_MOTORISTA = F.ID_ENTIDADE"
        "  LEFT JOIN VELDO_FIS.CATEGORIA_META CM ON CM.ID_CATEGORIA_META = EH.ID_CATEGORIA_META"
        " WHERE EH.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO AND EH.DATA BETWEEN :DATA_INICIAL AND {ENDOFDAY "
        ":DATA_FINAL}"
        " ORDER BY 4 DESC, 1 DESC",
        "SELECT ID_CATEGORIA_META \"Código\", DESCRICAO \"Descrição\", TO_CHAR(VALOR_META, "
        "'fm999G999G999D00') \"Valor Meta\""
        "  FROM VELDO_FIS.CATEGORIA_META ORDER BY ID_CATEGORIA_META",
        "SELECT F.CODIGO_FUNCIONARIO \"Código\", F.NOME \"Nome\" FROM VELDO_RH.FUNCIONARIO F"
        " JOIN VELDO_VEN.ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE WHERE F.SITUACAO = 'A'",
        "SELECT /*PRG# 7691*/ E.CODIGO_FERRAMENTA, F.DESCRICAO, E.CODIGO_EQUIPAMENTO FROM "
        "VELDO_FRO.FERRAMENTA_EQUIPAMENTO E,"
        " VELDO_FRO.FERRAMENTA F WHERE E.CODIGO_FERRAMENTA = F.CODIGO_FERRAMENTA AND E.CODIGO_EQUIPAMENTO = "
        ":CODIGO_EQUIPAMENTO",
        "SELECT E.ID_EQUIPAMENTO_FOTO , E.FOTO , E.DESCRICAO , E.CODIGO_EQUIPAMENTO FROM "
        "VELDO_FRO.EQUIPAMENTO_FOTO E"
        " WHERE E.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO",
        "SELECT pvm.periodicidade, pvm.periodicidade_alerta alerta, pv.unidade_medida Unidade_plano, "
        "pvmi.km_atual,"
        " TO_CHAR(TRUNC({SYSDATE}), 'DD/MM/YYYY') atual, pvmi.km_proxima_acao, pvmi.data_proxima_acao,"
        " pvmi.unidade_medida_inicial, pvmi.unidade_medida_atual FROM veldo_fro.preventiva_tipo pv,"
        " veldo_fro.preventiva_plano_modelo pvm, veldo_fro.preventiva_plano_modelo_item pvmi"
        " WHERE pvm.codigo_preventiva = pv.codigo_preventiva",
        // equipment form and its lists
        "SELECT /*PRG# 7690*/ OIC.*, C.UNIDADE_MEDIDA, C.ID_CARACTERISTICA_GERAL, "
        "CG.CODIGO_CARACTERISTICA_GERAL, CG.DESCRICAO"
        "  FROM VELDO_MAN.OBJETO_INDUSTRIA_CARACTERISTIC OIC JOIN VELDO_MAN.CARACTERISTICA C"
        "    ON C.SEQUENCIAL_CARACTERISTICA = OIC.SEQUENCIAL_CARACTERISTICA JOIN "
        "VELDO_MAN.CARACTERISTICA_GERAL CG"
        "    ON CG.ID_CARACTERISTICA_GERAL = C.ID_CARACTERISTICA_GERAL"
        " WHERE OIC.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA",
        "SELECT /*PRG# 7690*/ VOB.SEQUENCIAL_VERIFICACAO_OBJETO, VOB.SEQUENCIAL_OBJETO_INDUSTRIA, "
        "VOB.SEQUENCIAL_VERIFICACAO,"
        " VER.SEQUENCIAL_TIPO, VER.SEQUENCIAL_VERIFICACAO_GERAL, TIP.CODIGO_TIPO, TIP.DESCRICAO "
        "DESCRICAO_TIPO,"
        " VERG.DESCRICAO, VERG.CODIGO_VERIFICACAO FROM VELDO_MAN.VERIFICACAO_OBJETO VOB, "
        "VELDO_MAN.VERIFICACAO VER,"
        " VELDO_MAN.TIPO TIP, VELDO_MAN.VERIFICACAO_GERAL VERG WHERE VER.SEQUENCIAL_VERIFICACAO = "
        "VOB.SEQUENCIAL_VERIFICACAO"
        " AND TIP.SEQUENCIAL_TIPO = VER.SEQUENCIAL_TIPO AND VERG.SEQUENCIAL_VERIFICACAO_GERAL = "
        "VER.SEQUENCIAL_VERIFICACAO_GERAL"
        " AND VOB.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA",
        "SELECT /*PRG# 7690*/ COI.*, MAT.NOME FROM VELDO_MAN.COMPONENTE_OBJETO_INDUSTRIA COI, "
        "VELDO_MAT.MATERIAL MAT"
        " WHERE MAT.CODIGO_MATERIAL = COI.CODIGO_MATERIAL AND COI.SEQUENCIAL_OBJETO_INDUSTRIA = "
        ":SEQUENCIAL_OBJETO_INDUSTRIA",
        "SELECT /*PRG# 7690*/ ID_PARAMETROS_PREVENTIVA, SEQUENCIAL_OBJETO_INDUSTRIA, DATA_BASE, PERIODO, "
        "ALERTA, TIPO,"
        " DECODE(TIPO, 'M', 'MONITORAMENTO', 'PREVENTIVA') DESCRICAO_TIPO, PERIODO_MES FROM "
        "VELDO_MAN.PARAMETROS_PREVENTIVA"
        " WHERE SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA",
        "SELECT /*PRG# 7690*/ FOB.*, FER.CODIGO_FERRAMENTA, FER.DESCRICAO FROM VELDO_MAN.FERRAMENTA_OBJETO "
        "FOB,"
        " VELDO_MAN.FERRAMENTA FER WHERE FER.SEQUENCIAL_FERRAMENTA = FOB.SEQUENCIAL_FERRAMENTA"
        " AND FOB.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA",
        "SELECT /*PRG# 7690*/ LUO.*, LUB.CODIGO_LUBRIFICANTE, LUB.CODIGO_MATERIAL, MA.NOME "
        "DESCRICAO_LUBRIFICANTE,"
        " PLU.CODIGO_PONTO_LUBRIFICACAO, PLU.DESCRICAO DESCRICAO_PONTO FROM VELDO_MAN.LUBRIFICANTE_OBJETO LUO"
        " JOIN VELDO_MAN.LUBRIFICANTE LUB ON LUB.SEQUENCIAL_LUBRIFICANTE = LUO.SEQUENCIAL_LUBRIFICANTE"
        " LEFT JOIN VELDO_MAN.PONTO_LUBRIFICACAO PLU ON PLU.SEQUENCIAL_PONTO_LUBRIFICACAO = "
        "LUO.SEQUENCIAL_PONTO_LUBRIFICACAO"
        " LEFT JOIN VELDO_MAT.MATERIAL MA ON MA.CODIGO_MATERIAL = LUB.CODIGO_MATERIAL"
        " WHERE LUO.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA",
        "SELECT /*PRG# 7690*/ CE.*, TC.CODIGO_TIPO_CLASSIFICACAO, TC.DESCRICAO FROM "
        "VELDO_MAN.CLASSIFICACAO_EQUIPAMENTO CE"
        " LEFT JOIN VELDO_MAN.TIPO_CLASSIFICACAO TC ON TC.SEQUENCIAL_TIPO_CLASSIFICACAO = "
        "CE.SEQUENCIAL_TIPO_CLASSIFICACAO"
        " WHERE CE.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA",
        "SELECT /*PRG# 7690*/ POB.*, PP.NUMERO_PARAMETRO_PROCESSO, PP.DESCRICAO, "
        "PP.SEQUENCIAL_TIPO_PARAMETRO,"
        " TP.CODIGO_TIPO_PARAMETRO, TP.DESCRICAO DESCRICAO_TIPO_PARAMETRO, PP.SEQUENCIAL_PROCESSO, "
        "PRO.CODIGO_PROCESSO,"
        " PRO.DESCRICAO DESCRICAO_PROCESSO FROM VELDO_MAN.PROCESSO_OBJETO POB JOIN "
        "VELDO_MAN.PARAMETRO_PROCESSO PP"
        " ON PP.SEQUENCIAL_PARAMETRO_PROCESSO = POB.SEQUENCIAL_PARAMETRO_PROCESSO JOIN "
        "VELDO_MAN.TIPO_PARAMETRO TP"
        " ON TP.SEQUENCIAL_TIPO_PARAMETRO = PP.SEQUENCIAL_TIPO_PARAMETRO JOIN VELDO_MAN.PROCESSO PRO"
        " ON PRO.SEQUENCIAL_PROCESSO = PP.SEQUENCIAL_PROCESSO WHERE POB.SEQUENCIAL_OBJETO_INDUSTRIA = "
        ":SEQUENCIAL_OBJETO_INDUSTRIA",
        "SELECT /*PRG# 7690*/ ID_ANEXO, SEQUENCIAL_OBJETO_INDUSTRIA, DATA_CRIACAO, USUARIO_CRIACAO, "
        "NOME_ARQUIVO,"
        " SUBSTR(NOME_ARQUIVO, 1, 45) DESCRICAO_NOME, OBSERVACAO, ARQUIVO FROM VELDO_MAN.ANEXO_EQUIPAMENTO"
        " WHERE SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA",
        "SELECT /*PRG# 7690*/ COUNT(*) QTDE FROM VELDO_MAN.TIPO WHERE CODIGO_TIPO = :CODIGO_TIPO",
        "DELETE /*PRG# 7690*/ FROM VELDO_MAN.OBJETO_INDUSTRIA_CARACTERISTIC WHERE "
        "SEQUENCIAL_OBJETO_INDUSTRIA = :SEQ",
        "INSERT INTO VELDO_MAN.VERIFICACAO_OBJETO (SEQUENCIAL_VERIFICACAO_OBJETO, "
        "SEQUENCIAL_OBJETO_INDUSTRIA,"
        " SEQUENCIAL_VERIFICACAO) SELECT {NEXTVAL VELDO_MAN.SQ_VERIFICACAO_OBJETO}, :SEQ, "
        "SEQUENCIAL_VERIFICACAO"
        "  FROM VELDO_MAN.VERIFICACAO WHERE SEQUENCIAL_TIPO = :TIPO AND SEQUENCIAL_VERIFICACAO NOT IN"
        " (SELECT SEQUENCIAL_VERIFICACAO FROM VELDO_MAN.VERIFICACAO_OBJETO WHERE SEQUENCIAL_OBJETO_INDUSTRIA "
        "= :SEQ)",
        "SELECT TP.CODIGO_TIPO_PARAMETRO, TP.DESCRICAO DESCRICAO_TIPO_PARAMETRO, PRO.CODIGO_PROCESSO,"
        " PRO.DESCRICAO DESCRICAO_PROCESSO FROM VELDO_MAN.PARAMETRO_PROCESSO PP, VELDO_MAN.TIPO_PARAMETRO TP,"
        " VELDO_MAN.PROCESSO PRO WHERE TP.SEQUENCIAL_TIPO_PARAMETRO = PP.SEQUENCIAL_TIPO_PARAMETRO"
        " AND PRO.SEQUENCIAL_PROCESSO = PP.SEQUENCIAL_PROCESSO AND PRO.CODIGO_PROCESSO = :CODIGO_PROCESSO",
        "SELECT /*PRG# 7700*/ SUBSTR(MA.NOME, 1, 60) \"Descrição\", LUB.CODIGO_LUBRIFICANTE \"Código\""
        "  FROM VELDO_MAN.LUBRIFICANTE LUB, VELDO_MAT.MATERIAL MA WHERE MA.CODIGO_MATERIAL = "
        "LUB.CODIGO_MATERIAL",
        // hierarchy and attachments
        "UPDATE /*PRG# 7690*/ veldo_man.objeto_industria SET sequencial_objeto_pai = NULL"
        " WHERE sequencial_objeto_pai = sequencial_objeto_industria",
        // Written with DECODE once; DECODE's results are text on PostgreSQL, where they can feed
        // no number column, and NULLIF says the same on every engine.
        "UPDATE /*PRG#7690*/ veldo_man.objeto_industria SET sequencial_objeto_pai = "
        "NULLIF(:destino, 0)"
        " WHERE sequencial_objeto_industria = :origem",
        "WITH RECURSIVE arvore (nivel, sequencial_objeto_industria) AS ("
        " SELECT 1, o.sequencial_objeto_industria FROM veldo_man.objeto_industria o WHERE "
        "o.sequencial_objeto_pai = :pai"
        " UNION ALL SELECT a.nivel + 1, o.sequencial_objeto_industria FROM veldo_man.objeto_industria o"
        " JOIN arvore a ON o.sequencial_objeto_pai = a.sequencial_objeto_industria)"
        " SELECT a.nivel, o.sequencial_objeto_industria, NVL(o.sequencial_objeto_pai, 0), o.tipo, "
        "o.descricao, o.id_bem,"
        " b.data_baixa FROM arvore a JOIN veldo_man.objeto_industria o ON o.sequencial_objeto_industria = "
        "a.sequencial_objeto_industria"
        " JOIN veldo_fis.bem b ON b.id_bem = o.id_bem WHERE o.sequencial_modelo IS NOT NULL",
        "INSERT /*PRG# 7699*/ INTO VELDO_MAN.ANEXO_EQUIPAMENTO (ID_ANEXO, SEQUENCIAL_OBJETO_INDUSTRIA, "
        "DATA_CRIACAO,"
        " USUARIO_CRIACAO, NOME_ARQUIVO, OBSERVACAO, ARQUIVO) VALUES (:ID_ANEXO, "
        ":SEQUENCIAL_OBJETO_INDUSTRIA,"
        " :DATA_CRIACAO, :USUARIO_CRIACAO, :NOME_ARQUIVO, :OBSERVACAO, :ARQUIVO)",
        " UPDATE /*PRG# 7699*/ VELDO_MAN.ANEXO_EQUIPAMENTO SET OBSERVACAO = :OBSERVACAO WHERE ID_ANEXO =  "
        ":ID_ANEXO ",
    };
    auto c = open();
    for (const char* sql : statements) {
        try {
            auto p = c->acquire(QString::fromUtf8(sql));
            c->recycle(std::move(p));
        } catch (const DatabaseError& e) {
            ADD_FAILURE() << qPrintable(e.message()) << "\n" << sql;
        }
    }
}
