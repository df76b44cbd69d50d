#include "assets/DadosTipoBem.h"

#include "assets/RegrasTipoBem.h"
#include "assets/U_BemDetalhe.h"
#include "platform/db/Errors.h"
#include "session/U_Global_Library.h"

namespace assets {

using platform::db::ClientDataSet;
using platform::db::DataSet;
using platform::db::DataSetState;

namespace {

// The vehicle's own columns: the only ones written back.
const char* const kColunasVeiculo[] = {"CODIGO_EQUIPAMENTO",
                                       "CODIGO_GRUPO_MODELO",
                                       "CODIGO_FRENTE",
                                       "CODIGO_MATERIAL",
                                       "CODIGO_OBJETO_CUSTO",
                                       "CODIGO_DENOMINACAO",
                                       "CODIGO_MARCA",
                                       "CODIGO_MODELO",
                                       "CODIGO_TIPO",
                                       "CODIGO_GRUPO",
                                       "CODIGO_PROPRIETARIO",
                                       "CODIGO_COR",
                                       "ID_ENTIDADE_MOTORISTA",
                                       "ANO_MODELO",
                                       "NUMERO_CHASSIS",
                                       "CAPACIDADE_CARGA",
                                       "NUMERO_PLACA",
                                       "ATIVO_INATIVO",
                                       "ODOMETRO_HORIMETRO",
                                       "MEDIA_CONSUMO",
                                       "CAPACIDADE_TANQUE",
                                       "VIDA_UTIL",
                                       "DATA_AQUISICAO",
                                       "VALOR_AQUISICAO",
                                       "OBSERVACAO",
                                       "DATA_BAIXA",
                                       "PERCENTUAL_REMONTA",
                                       "NUMERO_PATRIMONIO",
                                       "CONDICAO_EQUIPAMENTO",
                                       "VALOR_DEPRECIACAO",
                                       "VALOR_REM_CAPITAL",
                                       "LIMITE_DEPRECIACAO",
                                       "TIPO_DEPRECIACAO",
                                       "ODOMETRO_HORIMETRO_QUEBRADO",
                                       "ULTIMO_ODOMETRO_HORIMETRO",
                                       "ULTIMA_OPERACAO",
                                       "ODOMETRO_HORIMETRO_ANTERIOR",
                                       "VIDA_UTIL_ANTERIOR",
                                       "OPERACAO_ANTERIOR",
                                       "SITUACAO",
                                       "TIPO_LOGISTICA",
                                       "ORIGEM",
                                       "NUMERO_MOTOR",
                                       "NUMERO_SERIE",
                                       "CAPACIDADE_M3",
                                       "ID_MANTENEDOR",
                                       "ID_BEM",
                                       "UF_PLACA",
                                       "CIDADE_PLACA",
                                       "RNTRC",
                                       "TARA_KG",
                                       "RENAVAM",
                                       "TIPO_RODADO",
                                       "TIPO_CARROCERIA",
                                       "ID_CATEGORIA_META",
                                       "CARIMBO_RECEPCAO"};

const char* const kColunasEquipamento[] = {"SEQUENCIAL_OBJETO_INDUSTRIA",
                                           "SEQUENCIAL_OBJETO_PAI",
                                           "CODIGO_OBJETO_CUSTO",
                                           "CODIGO_FORNECEDOR",
                                           "CODIGO_CTE",
                                           "DATA_AQUISICAO",
                                           "NUMERO_SERIE",
                                           "OBSERVACAO",
                                           "SEQUENCIAL_MODELO",
                                           "SEQUENCIAL_TIPO",
                                           "VALOR_AQUISICAO",
                                           "DESCRICAO",
                                           "TIPO",
                                           "EMPRESA",
                                           "ESTADO",
                                           "SEQUENCIAL_PROCEDIMENTO_PADRAO",
                                           "SEQUENCIAL_SEGURANCA",
                                           "SEQUENCIAL_PROVIDENCIA",
                                           "SEQUENCIAL_PRIORIDADE",
                                           "SEQUENCIAL_RISCO",
                                           "ID_BEM",
                                           "TAG",
                                           "NUMERO_TAG",
                                           "EXIGE_ATR",
                                           "ITENS_SEGURANCA"};

// The looked-up texts of each row. The vehicle form fills them as the user types codes, and none
// is a column of the row's table.
const QStringList kExibicaoVeiculo{QStringLiteral("NOME_MOTORISTA"),
                                   QStringLiteral("DESCRICAO_DENOMINACAO"),
                                   QStringLiteral("DESCRICAO_GRUPO"),
                                   QStringLiteral("DESCRICAO_TIPO"),
                                   QStringLiteral("TIPO_FROTA"),
                                   QStringLiteral("DESCRICAO_COR"),
                                   QStringLiteral("DESCRICAO_PROPRIETARIO"),
                                   QStringLiteral("NOME_MATERIAL"),
                                   QStringLiteral("DESCRICAO_TIPO_RODADO"),
                                   QStringLiteral("DESCRICAO_TIPO_CARROCERIA"),
                                   QStringLiteral("DESCRICAO_EQUIPAMENTO"),
                                   QStringLiteral("DESCRICAO_CATEGORIA_META"),
                                   QStringLiteral("DENOMINACAO_TIPO_RODADO"),
                                   QStringLiteral("DENOMINACAO_TIPO_CARROCERIA")};

const QStringList kExibicaoEquipamento{QStringLiteral("OBSERVACAO_ABREVIADA"),
                                       QStringLiteral("CODIGO_MODELO"),
                                       QStringLiteral("DESCRICAO_MODELO"),
                                       QStringLiteral("CODIGO_RISCO"),
                                       QStringLiteral("DESCRICAO_RISCO"),
                                       QStringLiteral("CODIGO_PRIORIDADE"),
                                       QStringLiteral("DESCRICAO_PRIORIDADE"),
                                       QStringLiteral("CODIGO_SEGURANCA"),
                                       QStringLiteral("DESCRICAO_SEGURANCA"),
                                       QStringLiteral("CODIGO_PROVIDENCIA"),
                                       QStringLiteral("DESCRICAO_PROVIDENCIA"),
                                       QStringLiteral("CODIGO_PROCEDIMENTO_PADRAO"),
                                       QStringLiteral("DESCRICAO_PROCEDIMENTO_PADRAO"),
                                       QStringLiteral("CODIGO_TIPO"),
                                       QStringLiteral("DESCRICAO_TIPO"),
                                       QStringLiteral("TIPO_BEM")};

template <size_t N> QString colunas(const char* alias, const char* const (&nomes)[N]) {
    QStringList out;
    for (const char* n : nomes)
        out << QString::fromLatin1(alias) + u'.' + QString::fromLatin1(n);
    QString texto;
    // A few columns a line, as the statement is read in the database's traces.
    for (int i = 0; i < out.size(); i += 6)
        texto += (i ? QStringLiteral(",\n       ") : QString()) + out.mid(i, 6).join(QStringLiteral(", "));
    return texto;
}

QVariant primeiro(platform::db::Query& q, const char* parametro, const QVariant& valor) {
    q.Close();
    auto& p = q.ParamByName(QString::fromLatin1(parametro));
    if (valor.isNull() || !valor.isValid())
        p.Clear();
    else
        p.SetAsFloat(valor.toDouble());
    q.Open();
    const QVariant v = q.IsEmpty() ? QVariant() : q.Fields(0)->Value();
    q.Close();
    return v;
}

} // namespace

TDadosTipoBem::TDadosTipoBem(TF_BemDetalhe& form)
    : Q_Veiculo(&session::mainConnection(), QStringLiteral("Q_Veiculo")),
      DSP_Veiculo(&Q_Veiculo, QStringLiteral("DSP_Veiculo")), CDS_Veiculo(QStringLiteral("CDS_Veiculo")),
      DTS_Veiculo(&CDS_Veiculo), Q_Equipamento(&session::mainConnection(), QStringLiteral("Q_Equipamento")),
      DSP_Equipamento(&Q_Equipamento, QStringLiteral("DSP_Equipamento")),
      CDS_Equipamento(QStringLiteral("CDS_Equipamento")), DTS_Equipamento(&CDS_Equipamento),
      Q_FroMarca(&session::mainConnection(), QStringLiteral("Q_FroMarca")),
      Q_FroModelo(&session::mainConnection(), QStringLiteral("Q_FroModelo")),
      Q_ManModelo(&session::mainConnection(), QStringLiteral("Q_ManModelo")), form_(form) {
    Q_FroMarca.SetSQL(QStringLiteral("SELECT/*PRG# 7687*/ M.CODIGO_MARCA\n"
                                     " FROM VELDO_FRO.MARCA M\n"
                                     "WHERE M.ID_MARCA_BEM = :ID_MARCA_BEM"));
    Q_FroMarca.ParamByName(QStringLiteral("ID_MARCA_BEM")).SetDataType(platform::db::FieldType::Float);
    Q_FroModelo.SetSQL(QStringLiteral("SELECT /*PRG# 7687*/ M.CODIGO_MODELO\n"
                                      "  FROM VELDO_FRO.MODELO M\n"
                                      " WHERE M.ID_MODELO_BEM = :ID_MODELO_BEM"));
    Q_FroModelo.ParamByName(QStringLiteral("ID_MODELO_BEM")).SetDataType(platform::db::FieldType::Float);
    Q_ManModelo.SetSQL(QStringLiteral("SELECT /*PRG# 7687*/ M.SEQUENCIAL_MODELO\n"
                                      "  FROM VELDO_MAN.MODELO M\n"
                                      " WHERE M.ID_MODELO_BEM = :ID_MODELO_BEM"));
    Q_ManModelo.ParamByName(QStringLiteral("ID_MODELO_BEM")).SetDataType(platform::db::FieldType::Float);
    configuraVeiculo();
    configuraEquipamento();
}

QString TDadosTipoBem::VeiculoSql() {
    return QStringLiteral("SELECT * FROM(\n"
                          "SELECT /*PRG# 7687*/ ") +
           colunas("E", kColunasVeiculo) +
           QStringLiteral(
               ",\n"
               "       F.NOME NOME_MOTORISTA, D.DESCRICAO DESCRICAO_DENOMINACAO, G.DESCRICAO "
               "DESCRICAO_GRUPO,\n"
               "       T.DESCRICAO DESCRICAO_TIPO, T.TIPO TIPO_FROTA, C.DESCRICAO DESCRICAO_COR,\n"
               "       P.DESCRICAO DESCRICAO_PROPRIETARIO, MA.NOME NOME_MATERIAL,\n"
               "       TR.DESCRICAO DESCRICAO_TIPO_RODADO, TC.DESCRICAO DESCRICAO_TIPO_CARROCERIA,\n"
               "       SUBSTR(VELDO_FRO.DESCRICAO_EQUIPAMENTO(E.CODIGO_EQUIPAMENTO), 1, 30) "
               "DESCRICAO_EQUIPAMENTO,\n"
               "       CM.DESCRICAO DESCRICAO_CATEGORIA_META,\n"
               "       D.TIPO_RODADO DENOMINACAO_TIPO_RODADO, D.TIPO_CARROCERIA DENOMINACAO_TIPO_CARROCERIA\n"
               "  FROM VELDO_FRO.EQUIPAMENTO E\n"
               "  JOIN VELDO_FRO.DENOMINACAO D ON D.CODIGO_DENOMINACAO = E.CODIGO_DENOMINACAO\n"
               "  JOIN VELDO_FRO.GRUPO G ON G.CODIGO_GRUPO = E.CODIGO_GRUPO\n"
               "  JOIN VELDO_FRO.TIPO_FROTA T ON T.CODIGO_TIPO = E.CODIGO_TIPO\n"
               "  JOIN VELDO_FRO.COR C ON C.CODIGO_COR = E.CODIGO_COR\n"
               "  JOIN VELDO_FRO.PROPRIETARIO P ON P.CODIGO_PROPRIETARIO = E.CODIGO_PROPRIETARIO\n"
               "  LEFT JOIN VELDO_MAT.MATERIAL MA ON MA.CODIGO_MATERIAL = E.CODIGO_MATERIAL\n"
               "  LEFT JOIN VELDO_FIS.V_CTE_TIPO_RODADO TR ON TR.CODIGO_TIPO = E.TIPO_RODADO\n"
               "  LEFT JOIN VELDO_FIS.V_CTE_TIPO_CARROCERIA TC ON TC.CODIGO_TIPO = E.TIPO_CARROCERIA\n"
               "  LEFT JOIN VELDO_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = E.ID_ENTIDADE_MOTORISTA\n"
               "  LEFT JOIN VELDO_FIS.CATEGORIA_META CM ON CM.ID_CATEGORIA_META = E.ID_CATEGORIA_META\n"
               " WHERE E.ID_BEM = :ID_BEM\n"
               "){ALIAS}");
}

QString TDadosTipoBem::EquipamentoSql() {
    return QStringLiteral("SELECT /*PRG# 7687*/ ") + colunas("OI", kColunasEquipamento) +
           QStringLiteral(
               ",\n"
               "       SUBSTR(OI.OBSERVACAO, 1, 30) OBSERVACAO_ABREVIADA,\n"
               "       MO.CODIGO_MODELO, MO.DESCRICAO DESCRICAO_MODELO,\n"
               "       R.CODIGO_RISCO, R.DESCRICAO DESCRICAO_RISCO,\n"
               "       PR.CODIGO_PRIORIDADE, PR.DESCRICAO DESCRICAO_PRIORIDADE,\n"
               "       S.CODIGO_SEGURANCA, S.DESCRICAO DESCRICAO_SEGURANCA,\n"
               "       PV.CODIGO_PROVIDENCIA, PV.DESCRICAO DESCRICAO_PROVIDENCIA,\n"
               "       PP.CODIGO_PROCEDIMENTO_PADRAO, PP.DESCRICAO DESCRICAO_PROCEDIMENTO_PADRAO,\n"
               "       T.CODIGO_TIPO, T.DESCRICAO DESCRICAO_TIPO,\n"
               "       CASE WHEN OI.SEQUENCIAL_OBJETO_PAI IS NULL THEN 'E' ELSE 'S' END TIPO_BEM\n"
               "  FROM VELDO_MAN.OBJETO_INDUSTRIA OI\n"
               "  JOIN VELDO_MAN.MODELO MO ON MO.SEQUENCIAL_MODELO = OI.SEQUENCIAL_MODELO\n"
               "  LEFT JOIN VELDO_MAN.RISCO_SERVICO_OS R ON R.SEQUENCIAL_RISCO = OI.SEQUENCIAL_RISCO\n"
               "  LEFT JOIN VELDO_MAN.PRIORIDADE_SERVICO_OS PR\n"
               "         ON PR.SEQUENCIAL_PRIORIDADE = OI.SEQUENCIAL_PRIORIDADE\n"
               "  LEFT JOIN VELDO_MAN.SEGURANCA_OS S ON S.SEQUENCIAL_SEGURANCA = OI.SEQUENCIAL_SEGURANCA\n"
               "  LEFT JOIN VELDO_MAN.PROVIDENCIA_OS PV\n"
               "         ON PV.SEQUENCIAL_PROVIDENCIA = OI.SEQUENCIAL_PROVIDENCIA\n"
               "  LEFT JOIN VELDO_MAN.PROCEDIMENTO_PADRAO PP\n"
               "         ON PP.SEQUENCIAL_PROCEDIMENTO_PADRAO = OI.SEQUENCIAL_PROCEDIMENTO_PADRAO\n"
               "  LEFT JOIN VELDO_MAN.TIPO T ON T.SEQUENCIAL_TIPO = OI.SEQUENCIAL_TIPO\n"
               " WHERE OI.ID_BEM = :ID_BEM");
}

void TDadosTipoBem::configuraVeiculo() {
    Q_Veiculo.SetSQL(VeiculoSql());
    DSP_Veiculo.UpdateTable = QStringLiteral("VELDO_FRO.EQUIPAMENTO");
    CDS_Veiculo.SetProvider(&DSP_Veiculo);
    CDS_Veiculo.SetPacketRecords(-1);
    CDS_Veiculo.AfterOpen = [](DataSet& ds) {
        platform::db::SetFlagKey(ds, {QStringLiteral("CODIGO_EQUIPAMENTO")});
        platform::db::SetFlagField(ds, kExibicaoVeiculo, {});
        ds.FieldByName(QStringLiteral("MEDIA_CONSUMO"))->SetDisplayFormat(QStringLiteral("#,###,##0.00"));
        ds.FieldByName(QStringLiteral("PERCENTUAL_REMONTA"))
            ->SetDisplayFormat(QStringLiteral("#,###,##0.00"));
        ds.FieldByName(QStringLiteral("VIDA_UTIL"))->SetDisplayFormat(QStringLiteral("##,###,###,###"));
        ds.FieldByName(QStringLiteral("ULTIMO_ODOMETRO_HORIMETRO"))
            ->SetDisplayFormat(QStringLiteral("#,###,##0.0"));
    };
    CDS_Veiculo.AfterInsert = [this](DataSet& ds) { ValoresIniciaisVeiculo(ds, form_.AssetCDS(), *this); };
    CDS_Veiculo.BeforePost = [this](DataSet& ds) {
        const bool inserindo = ds.State() == DataSetState::Insert;
        ds.FieldByName(QStringLiteral("CONDICAO_EQUIPAMENTO"))->SetAsString(QStringLiteral("P"));
        // The vehicle copies the asset's data and is tied to its code: the asset goes first, and
        // a refusal of its own rules stops here with the asset's message.
        form_.SalvaBemEEdita();
        if (const TResultado r = ValidaGravacaoVeiculo(ds, form_.AssetCDS(), *this, inserindo)) {
            form_.MostraRecusa(*r, &DTS_Veiculo);
            platform::db::Abort();
        }
    };
    CDS_Veiculo.AfterPost = [this](DataSet&) { aplica(CDS_Veiculo); };
    CDS_Veiculo.BeforeDelete = [this](DataSet&) { form_.SalvaBemEEdita(); };
    CDS_Veiculo.AfterDelete = [this](DataSet&) { aplica(CDS_Veiculo); };
}

void TDadosTipoBem::configuraEquipamento() {
    Q_Equipamento.SetSQL(EquipamentoSql());
    DSP_Equipamento.UpdateTable = QStringLiteral("VELDO_MAN.OBJETO_INDUSTRIA");
    CDS_Equipamento.SetProvider(&DSP_Equipamento);
    CDS_Equipamento.SetPacketRecords(-1);
    CDS_Equipamento.AfterOpen = [](DataSet& ds) {
        platform::db::SetFlagKey(ds, {QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA")});
        platform::db::SetFlagField(ds, kExibicaoEquipamento, {});
    };
    CDS_Equipamento.AfterInsert = [this](DataSet& ds) {
        ValoresIniciaisEquipamento(ds, form_.AssetCDS(), *this);
    };
    CDS_Equipamento.BeforePost = [this](DataSet& ds) {
        form_.SalvaBemEEdita();
        if (const TResultado r = ValidaGravacaoEquipamento(ds, form_.AssetCDS(), *this)) {
            form_.MostraRecusa(*r, &DTS_Equipamento);
            platform::db::Abort();
        }
    };
    CDS_Equipamento.AfterPost = [this](DataSet&) { aplica(CDS_Equipamento); };
    CDS_Equipamento.AfterDelete = [this](DataSet&) { aplica(CDS_Equipamento); };
}

void TDadosTipoBem::aplica(ClientDataSet& cds) {
    try {
        if (cds.ApplyUpdates(0) == 0) return;
    } catch (const platform::db::DatabaseError&) {
        // Nothing was kept (another user's lock, a lost session): the row goes back to the form
        // as it was typed, for a later Grava to send.
        if (cds.ChangeCount() > 0 && !cds.IsEmpty()) cds.Edit();
        throw;
    }
    if (cds.ChangeCount() > 0 && !cds.IsEmpty()) cds.Edit();
    platform::db::Abort();
}

void TDadosTipoBem::AbreVeiculo(const QVariant& idBem) {
    CDS_Veiculo.Close();
    CDS_Veiculo.SetParam(QStringLiteral("ID_BEM"), idBem);
    CDS_Veiculo.Open();
}

void TDadosTipoBem::AbreEquipamento(const QVariant& idBem) {
    CDS_Equipamento.Close();
    CDS_Equipamento.SetParam(QStringLiteral("ID_BEM"), idBem);
    CDS_Equipamento.Open();
}

void TDadosTipoBem::Fecha() {
    CDS_Veiculo.Close();
    CDS_Equipamento.Close();
}

namespace {

void edita(ClientDataSet& cds, bool novo) {
    if (cds.InEditMode()) cds.Cancel();
    if (novo || cds.IsEmpty())
        cds.Insert();
    else
        cds.Edit();
}

void exclui(ClientDataSet& cds) {
    // What an aggregate change left open is not the row to delete.
    if (cds.State() == DataSetState::Insert) cds.Cancel();
    if (!cds.IsEmpty()) cds.Delete();
}

} // namespace

void TDadosTipoBem::EditaVeiculo(bool novo) {
    edita(CDS_Veiculo, novo);
}

void TDadosTipoBem::EditaEquipamento(bool novo) {
    edita(CDS_Equipamento, novo);
}

void TDadosTipoBem::ExcluiVeiculo() {
    exclui(CDS_Veiculo);
}

void TDadosTipoBem::ExcluiEquipamento() {
    exclui(CDS_Equipamento);
}

QVariant TDadosTipoBem::FroMarca(const QVariant& idMarcaBem) {
    return primeiro(Q_FroMarca, "ID_MARCA_BEM", idMarcaBem);
}

QVariant TDadosTipoBem::FroModelo(const QVariant& idModeloBem) {
    return primeiro(Q_FroModelo, "ID_MODELO_BEM", idModeloBem);
}

QVariant TDadosTipoBem::ManModelo(const QVariant& idModeloBem) {
    return primeiro(Q_ManModelo, "ID_MODELO_BEM", idModeloBem);
}

} // namespace assets
