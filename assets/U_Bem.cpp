#include "assets/U_Bem.h"

#include "assets/BlocoG.h"
#include "assets/DialogoBlocoG.h"

#include "assets/ConsultasBem.h"
#include "assets/RegrasDepreciacao.h"
#include "assets/U_BemRegras.h"
#include "framework/PrintGrid.h"
#include "platform/db/Errors.h"
#include "platform/ui/Events.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPrinter>
#include <QRadioButton>
#include <QVBoxLayout>

namespace assets {

using namespace platform::db;
using namespace platform::ui;

TF_Bem* F_Bem = nullptr;

namespace {

TBemDetailFormFactory& detailFactory() {
    static TBemDetailFormFactory f;
    return f;
}

// Joined and derived columns: shown, never written, never required.
const QStringList kDisplayOnly = {
    QStringLiteral("RAZAO_SOCIAL_EMPRESA"),
    QStringLiteral("DESC_CATEGORIA"),
    QStringLiteral("DESC_MARCA"),
    QStringLiteral("DESC_MODELO"),
    QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"),
    QStringLiteral("DESC_LOCAL"),
    QStringLiteral("DESC_OBJETO_CUSTO"),
    QStringLiteral("CODIGO_MARCA_BEM"),
    QStringLiteral("CODIGO_MODELO_BEM"),
    QStringLiteral("USUARIO_CRIACAO"),
    QStringLiteral("DATA_CRIACAO"),
    QStringLiteral("VALOR_RESIDUAL"),
    QStringLiteral("EQUIPAMENTO"),
    QStringLiteral("NOTA_ENTRADA"),
    QStringLiteral("DATA_ACUMULADA"),
    QStringLiteral("DESC_TIPO_BAIXA_BEM"),
    QStringLiteral("VEICULO"),
    QStringLiteral("SITUACAO"),
    QStringLiteral("CALCULOU_DEPRECIACAO"),
    QStringLiteral("VALOR_TOTAL_DEPRECIACAO"),
    QStringLiteral("CALCULAR_DEPRECIACAO"),
    QStringLiteral("TEMPO_RESIDUAL"),
};
// Derived columns no form ever changes; kept out of every statement all the same, since the
// table has no such columns.
const QStringList kNeverModified = {
    QStringLiteral("FOTO"),
    QStringLiteral("BAIXA_MANUAL"),
    QStringLiteral("NOTA_SAIDA"),
    QStringLiteral("NAO_INFORMAR_DATA_ATIVACAO"),
    QStringLiteral("CONSIDERA_DEPRECIACAO_ACUM"),
};

const QColor kSelectedBackground(0x0A, 0x24, 0x6A);

QIcon cancelarBaixaGlyph() {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.drawArc(QRectF(4, 4, 12, 12), 90 * 16, 270 * 16);
    p.setBrush(QColor(0, 0, 128));
    const QPointF head[] = {{10, 1}, {10, 7}, {6, 4}};
    p.drawPolygon(head, 3);
    return QIcon(pm);
}

} // namespace

void TBemDetailForm::MostraRecusa(const TRecusa& recusa) {
    showMessage(recusa.Tipo, QCoreApplication::applicationName(), recusa.Mensagem);
}

void SetDetailFormFactory(TBemDetailFormFactory factory) {
    detailFactory() = std::move(factory);
}

void TF_Bem::SetAssetFormats(DataSet& ds) {
    const struct {
        const char* format;
        QStringList fields;
    } formats[] = {
        {"##,###,##0.00",
         {QStringLiteral("VALOR_AQUISICAO"), QStringLiteral("VALOR_MERCADO"),
          QStringLiteral("VALOR_BASE_DEPRECIACAO"), QStringLiteral("VALOR_RESIDUAL"),
          QStringLiteral("VALOR_DEPRECIACAO_ACUMULADA")}},
        {"##0.00", {QStringLiteral("TAXA_DEPRECIACAO")}},
        {",0.##", {QStringLiteral("TEMPO_RESIDUAL")}},
        {",0.00", {QStringLiteral("VALOR_TOTAL_DEPRECIACAO")}},
        {",0.000", {QStringLiteral("VALOR_BASE_CIAP"), QStringLiteral("VALOR_ORIGINAL_CIAP")}},
    };
    for (const auto& f : formats)
        for (const QString& name : f.fields)
            if (Field* field = ds.FindField(name)) field->SetDisplayFormat(QString::fromLatin1(f.format));
}

void TF_Bem::SetAssetLabels(DataSet& ds) {
    // As the detail form captions them: a message about a field names it as the user sees it.
    const struct {
        const char* field;
        const char* label;
    } labels[] = {
        {"CODIGO_EMPRESA", "Empresa"},
        {"CODIGO_BEM", "Código Bem"},
        {"DESCRICAO", "Descrição"},
        {"CODIGO_MARCA_BEM", "Marca"},
        {"CODIGO_MODELO_BEM", "Modelo"},
        {"NUMERO_SERIE", "Número Série"},
        {"ID_CATEGORIA", "Categoria"},
        {"COMPLEMENTO", "Complemento"},
        {"NUMERO_PLACA_REGISTRO", "Nr. Placa (Registro)"},
        {"ANO_FABRICACAO", "Ano Fabricação"},
        {"DATA_ATIVACAO", "Data Ativação"},
        {"DATA_AQUISICAO", "Data Aquisição"},
        {"VALOR_AQUISICAO", "Valor Aquisição"},
        {"CODIGO_FORNECEDOR", "Fornecedor"},
        {"NUMERO_NOTA", "Número Nota"},
        {"VALOR_MERCADO", "Valor Mercado"},
        {"TAXA_DEPRECIACAO", "Taxa Anual"},
        {"VALOR_BASE_DEPRECIACAO", "Valor Base"},
        {"VIDA_UTIL", "Vida Útil"},
        {"VALOR_DEPRECIACAO_ACUMULADA", "Depreciação Acumulada"},
        {"DATA_INATIVACAO_CREDITO_PC", "Parar Crédito em"},
        {"CODIGO_OBJETO_CUSTO", "Objeto Custo"},
        {"ID_LOCAL", "Local"},
        {"RESPONSAVEL", "Responsável"},
        {"OBSERVACAO_LOCAL", "Observações da Localização"},
        {"ID_TIPO_BAIXA_BEM", "Tipo de Baixa"},
        {"DATA_BAIXA", "Data Baixa"},
        {"OBSERVACAO_BAIXA", "Observações da Baixa"},
        {"VALOR_BASE_CIAP", "Valor Base CIAP"},
        {"NUMERO_PARCELA_CIAP", "Número Parcela(s)"},
        {"VALOR_ORIGINAL_CIAP", "Valor Original CIAP"},
    };
    for (const auto& l : labels)
        if (Field* f = ds.FindField(QString::fromLatin1(l.field)))
            f->SetDisplayLabel(QString::fromUtf8(l.label));
}

void TF_Bem::SetAssetFlags(DataSet& ds) {
    platform::db::SetFlagKey(ds, {QStringLiteral("ID_BEM")});
    platform::db::SetFlagField(ds, kDisplayOnly, {});
    platform::db::SetFlagField(ds, kNeverModified, {});
}

const QString& TF_Bem::AssetListSql() {
    static const QString sql = QStringLiteral(R"SQL(
SELECT /*PRG# 7686*/ X.*, PP.CONSIDERA_DEPRECIACAO_ACUM
  FROM (SELECT B.ID_BEM, B.CODIGO_EMPRESA, B.CODIGO_BEM, B.DESCRICAO, B.COMPLEMENTO, B.ID_CATEGORIA, B.ID_MARCA_BEM,
               B.ID_MODELO_BEM, B.NUMERO_SERIE, B.NUMERO_NOTA, B.CODIGO_FORNECEDOR, B.DATA_AQUISICAO, B.VALOR_AQUISICAO,
               B.VALOR_MERCADO, B.VALOR_BASE_DEPRECIACAO, B.VIDA_UTIL, B.TAXA_DEPRECIACAO, B.VALOR_DEPRECIACAO_ACUMULADA,
               B.DEPRECIADO, B.DATA_DEPRECIADO, B.CODIGO_OBJETO_CUSTO, B.ID_LOCAL, B.RESPONSAVEL, B.OBSERVACAO_LOCAL,
               B.DATA_BAIXA, B.USUARIO_BAIXA, B.ID_TIPO_BAIXA_BEM, B.OBSERVACAO_BAIXA, B.USUARIO_CRIACAO, B.DATA_CRIACAO,
               B.ORIGEM, B.SEQUENCIAL_ITEM_ENTRADA, B.VALOR_BASE_CIAP, B.NUMERO_PARCELA_CIAP, B.VALOR_ORIGINAL_CIAP,
               B.DATA_ATIVACAO, B.NUMERO_PLACA_REGISTRO, B.ANO_FABRICACAO, B.ID_INTEGRACAO_CONTABIL,
               B.DATA_INATIVACAO_CREDITO_PC, ' ' FOTO, 'ATIVOS' SITUACAO, CAST(NULL AS DATE) DATA_ACUMULADA, 0 CALCULOU_DEPRECIACAO,
               0 TEMPO_RESIDUAL, 0 VALOR_RESIDUAL, 0 VALOR_TOTAL_DEPRECIACAO,
               C.DESCRICAO DESC_CATEGORIA, C.CALCULAR_DEPRECIACAO, C.NAO_INFORMAR_DATA_ATIVACAO,
               MA.DESCRICAO DESC_MARCA, MA.CODIGO_MARCA_BEM, MO.DESCRICAO DESC_MODELO, MO.CODIGO_MODELO_BEM,
               E.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, F.RAZAO_SOCIAL RAZAO_SOCIAL_FORNECEDOR, L.DESCRICAO DESC_LOCAL,
               OC.DESCRICAO DESC_OBJETO_CUSTO, TB.DESCRICAO DESC_TIPO_BAIXA_BEM,
               CASE WHEN EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM) THEN 1 ELSE 0 END VEICULO,
               CASE WHEN EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA OI WHERE OI.ID_BEM = B.ID_BEM) THEN 1 ELSE 0 END EQUIPAMENTO,
               (SELECT N.NOTA_ENTRADA FROM VELDO_MAT.NOTA_ENTRADA N, VELDO_MAT.ITEM_ENTRADA I
                 WHERE N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA
                   AND I.SEQUENCIAL_ITEM_ENTRADA = B.SEQUENCIAL_ITEM_ENTRADA) NOTA_ENTRADA,
               0 BAIXA_MANUAL, ' ' NOTA_SAIDA
          FROM VELDO_FIS.BEM B
          JOIN VELDO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = B.CODIGO_EMPRESA
          JOIN VELDO_FIS.CATEGORIA C ON C.ID_CATEGORIA = B.ID_CATEGORIA
          JOIN VELDO_FIS.MARCA_BEM MA ON MA.ID_MARCA_BEM = B.ID_MARCA_BEM
          JOIN VELDO_FIS.MODELO_BEM MO ON MO.ID_MODELO_BEM = B.ID_MODELO_BEM
          LEFT JOIN VELDO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = B.CODIGO_FORNECEDOR
          LEFT JOIN VELDO_FIS.LOCAL L ON L.ID_LOCAL = B.ID_LOCAL
          LEFT JOIN VELDO_FIS.TIPO_BAIXA_BEM TB ON TB.ID_TIPO_BAIXA_BEM = B.ID_TIPO_BAIXA_BEM
          LEFT JOIN VELDO_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = B.CODIGO_OBJETO_CUSTO
         WHERE B.CODIGO_EMPRESA = :CODIGO_EMPRESA AND B.DATA_BAIXA IS NULL AND :ATIVOS = 'S'
        UNION ALL
        SELECT B.ID_BEM, B.CODIGO_EMPRESA, B.CODIGO_BEM, B.DESCRICAO, B.COMPLEMENTO, B.ID_CATEGORIA, B.ID_MARCA_BEM,
               B.ID_MODELO_BEM, B.NUMERO_SERIE, B.NUMERO_NOTA, B.CODIGO_FORNECEDOR, B.DATA_AQUISICAO, B.VALOR_AQUISICAO,
               B.VALOR_MERCADO, B.VALOR_BASE_DEPRECIACAO, B.VIDA_UTIL, B.TAXA_DEPRECIACAO, B.VALOR_DEPRECIACAO_ACUMULADA,
               B.DEPRECIADO, B.DATA_DEPRECIADO, B.CODIGO_OBJETO_CUSTO, B.ID_LOCAL, B.RESPONSAVEL, B.OBSERVACAO_LOCAL,
               B.DATA_BAIXA, B.USUARIO_BAIXA, B.ID_TIPO_BAIXA_BEM, B.OBSERVACAO_BAIXA, B.USUARIO_CRIACAO, B.DATA_CRIACAO,
               B.ORIGEM, B.SEQUENCIAL_ITEM_ENTRADA, B.VALOR_BASE_CIAP, B.NUMERO_PARCELA_CIAP, B.VALOR_ORIGINAL_CIAP,
               B.DATA_ATIVACAO, B.NUMERO_PLACA_REGISTRO, B.ANO_FABRICACAO, B.ID_INTEGRACAO_CONTABIL,
               B.DATA_INATIVACAO_CREDITO_PC, ' ' FOTO, 'BAIXADOS' SITUACAO, CAST(NULL AS DATE), 0, 0, 0, 0,
               C.DESCRICAO, C.CALCULAR_DEPRECIACAO, C.NAO_INFORMAR_DATA_ATIVACAO,
               MA.DESCRICAO, MA.CODIGO_MARCA_BEM, MO.DESCRICAO, MO.CODIGO_MODELO_BEM,
               E.RAZAO_SOCIAL, F.RAZAO_SOCIAL, L.DESCRICAO, OC.DESCRICAO, TB.DESCRICAO,
               CASE WHEN EXISTS (SELECT 1 FROM VELDO_FRO.EQUIPAMENTO V WHERE V.ID_BEM = B.ID_BEM) THEN 1 ELSE 0 END,
               CASE WHEN EXISTS (SELECT 1 FROM VELDO_MAN.OBJETO_INDUSTRIA OI WHERE OI.ID_BEM = B.ID_BEM) THEN 1 ELSE 0 END,
               (SELECT N.NOTA_ENTRADA FROM VELDO_MAT.NOTA_ENTRADA N, VELDO_MAT.ITEM_ENTRADA I
                 WHERE N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA
                   AND I.SEQUENCIAL_ITEM_ENTRADA = B.SEQUENCIAL_ITEM_ENTRADA),
               CASE WHEN EXISTS (SELECT 1 FROM VELDO_MAT.ITEM_NOTA_SERVICO S
                                   JOIN VELDO_MAT.NOTA_SAIDA N ON N.SEQUENCIAL_NOTA_SAIDA = S.SEQUENCIAL_NOTA_SAIDA
                                   JOIN VELDO_VEN.CATEGORIA_PEDIDO CP ON CP.SEQUENCIAL_CATEGORIA_PEDIDO = N.SEQUENCIAL_CATEGORIA_PEDIDO
                                  WHERE S.ID_BEM IS NOT NULL AND S.ID_BEM = B.ID_BEM AND CP.CONTROLE_PATRIMONIAL = 1
                                    AND CP.OPERACAO_CONTROLE_PATRIMONIAL IN ('B', 'T'))
                    THEN 0 ELSE 1 END,
               CASE WHEN NVL(NS.NOTA_SAIDA, DV.NOTA_SAIDA) IS NULL THEN NULL
                    ELSE TRIM(TO_CHAR(NVL(NS.NOTA_SAIDA, DV.NOTA_SAIDA))) || '  - R$ ' ||
                         TO_CHAR(NVL(NS.VALOR_TOTAL, DV.VALOR_TOTAL), 'FM999G999G990D00') END
          FROM VELDO_FIS.BEM B
          JOIN VELDO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = B.CODIGO_EMPRESA
          JOIN VELDO_FIS.CATEGORIA C ON C.ID_CATEGORIA = B.ID_CATEGORIA
          JOIN VELDO_FIS.MARCA_BEM MA ON MA.ID_MARCA_BEM = B.ID_MARCA_BEM
          JOIN VELDO_FIS.MODELO_BEM MO ON MO.ID_MODELO_BEM = B.ID_MODELO_BEM
          LEFT JOIN VELDO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = B.CODIGO_FORNECEDOR
          LEFT JOIN VELDO_FIS.LOCAL L ON L.ID_LOCAL = B.ID_LOCAL
          LEFT JOIN VELDO_FIS.TIPO_BAIXA_BEM TB ON TB.ID_TIPO_BAIXA_BEM = B.ID_TIPO_BAIXA_BEM
          LEFT JOIN VELDO_GER.OBJETO_CUSTO OC ON OC.CODIGO_OBJETO_CUSTO = B.CODIGO_OBJETO_CUSTO
          LEFT JOIN VELDO_MAT.ITEM_NOTA_SERVICO INS ON INS.ID_BEM = B.ID_BEM
          LEFT JOIN VELDO_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = INS.SEQUENCIAL_NOTA_SAIDA
          LEFT JOIN (SELECT IND.ID_ITEM_NOTA_DEVOLUCAO, NSD.NOTA_SAIDA, NSD.VALOR_TOTAL
                       FROM VELDO_MAT.ITEM_NOTA_DEVOLUCAO IND
                       JOIN VELDO_MAT.ENTRADA_NOTA_DEVOLUCAO END_ ON END_.ID_ENTRADA_NOTA_DEVOLUCAO = IND.ID_ENTRADA_NOTA_DEVOLUCAO
                       JOIN VELDO_MAT.NOTA_DEVOLUCAO ND ON ND.ID_NOTA_DEVOLUCAO = END_.ID_NOTA_DEVOLUCAO
                       JOIN VELDO_MAT.NOTA_SAIDA NSD ON NSD.SEQUENCIAL_NOTA_SAIDA = ND.SEQUENCIAL_NOTA_SAIDA
                      WHERE NSD.SITUACAO NOT IN ('C', 'R')) DV ON DV.ID_ITEM_NOTA_DEVOLUCAO = B.ID_ITEM_NOTA_DEVOLUCAO
         WHERE B.CODIGO_EMPRESA = :CODIGO_EMPRESA AND B.DATA_BAIXA IS NOT NULL AND :BAIXADOS = 'S') X
  JOIN VELDO_RH.FUNCIONARIO FU ON FU.USERNAME = {USER}
  JOIN VELDO_FIS.PARAMETRO_PATRIMONIO PP ON PP.CODIGO_EMPRESA = X.CODIGO_EMPRESA
 WHERE (X.EQUIPAMENTO = 1 AND FU.VISUALIZA_BENS_EQUIPAMENTOS = 1)
    OR (X.VEICULO = 1 AND FU.VISUALIZA_BENS_VEICULOS = 1)
    OR (X.EQUIPAMENTO = 0 AND X.VEICULO = 0 AND FU.VISUALIZA_BENS_PATRIMONIAIS = 1)
 ORDER BY X.ID_BEM
)SQL");
    return sql;
}

TF_Bem::TF_Bem(QWidget* parent)
    : TCF_EntryGrid7(parent), qryEmpresa(&session::mainConnection(), QStringLiteral("qryEmpresa")),
      dspEmpresa(&qryEmpresa, QStringLiteral("dspEmpresa")), cdsEmpresa(QStringLiteral("cdsEmpresa")),
      dsEmpresa(&cdsEmpresa), Q_Depreciacao(&session::mainConnection(), QStringLiteral("Q_Depreciacao")) {
    setObjectName(QStringLiteral("F_Bem"));
    SetCaption(QStringLiteral("Bem"));
    // The designed size: every column of the first screen and a page of assets.
    resize(980, 600);
    F_Bem = this;

    B_Localiza->setVisible(false);
    ToolButton1 = AddToolSeparator(QStringLiteral("ToolButton1"));
    b_CancelarBaixa = AddToolButton(QStringLiteral("b_CancelarBaixa"), QStringLiteral("&Cancelar Baixa"),
                                    QStringLiteral("Cancelar Baixa Manual"), cancelarBaixaGlyph());
    b_CancelarBaixa->setVisible(false);
    B_Etiquetas = AddToolButton(QStringLiteral("B_Etiquetas"), QStringLiteral("E&tiquetas…"),
                                QStringLiteral("Imprime etiquetas com código de barras e QR code"),
                                framework::glyph(QStringLiteral("Imprime")));
    B_Etiquetas->OnClick = [this](QObject*) { B_EtiquetasClick(); };
    B_BlocoG = AddToolButton(QStringLiteral("B_BlocoG"), QStringLiteral("Gerar Bloco &G (CIAP)…"),
                             QStringLiteral("Gera o Bloco G (CIAP) da EFD ICMS/IPI de um mês"),
                             framework::glyph(QStringLiteral("Exporta")));
    B_BlocoG->OnClick = [this](QObject*) { B_BlocoGClick(); };
    // The dialog asks before a file is replaced: the block is written over it whole.
    SDBlocoG = [](QWidget* onto, const QString& suggested, const QString& filter) {
        return QFileDialog::getSaveFileName(onto, QStringLiteral("Salvar Bloco G"), suggested, filter);
    };
    // Beside the other printing button, before Sair; the CIAP block after the labels.
    if (auto* barra = qobject_cast<QBoxLayout*>(ToolBar1->layout())) {
        barra->removeWidget(B_Etiquetas);
        barra->insertWidget(barra->indexOf(B_Print) + 1, B_Etiquetas);
        barra->removeWidget(B_BlocoG);
        barra->insertWidget(barra->indexOf(B_Etiquetas) + 1, B_BlocoG);
    }
    B_Novo->OnClick = [this](QObject*) { B_NovoClick(); };
    B_Altera->OnClick = [this](QObject*) { B_AlteraClick(); };
    B_Exclui->OnClick = [this](QObject*) { B_ExcluiClick(); };
    b_CancelarBaixa->OnClick = [this](QObject*) { b_CancelarBaixaClick(); };

    // Filter panel: company and situation.
    vdFiltro1 = new components::TvdFiltro(ClientArea);
    vdFiltro1->setObjectName(QStringLiteral("vdFiltro1"));
    vdFiltro1->TarvossaOptions->MainTable = &Main_CDS;
    vdFiltro1->TarvossaOptions->SearchChace = false;
    vdFiltro1->TarvossaOptions->MsgNotFound = QStringLiteral("<...>");
    vdFiltro1->TarvossaOptions->ShowMessage = false;
    vdFiltro1->OnParam = [this](QObject* s) { vdFiltro1Param(s); };
    // One holder inside the panel's input area: the panel's clear step empties only the inputs
    // placed right on it, and the company and situation must survive it.
    auto* holder = new QWidget(vdFiltro1->Inputs);
    auto* inputsLayout = new QHBoxLayout(vdFiltro1->Inputs);
    inputsLayout->setContentsMargins(0, 0, 0, 0);
    inputsLayout->addWidget(holder);
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(4, 2, 4, 2);
    Label1 = new QLabel(QStringLiteral("Empresa"), holder);
    dblEmpresa = new TComboBox(holder);
    dblEmpresa->setObjectName(QStringLiteral("dblEmpresa"));
    dblEmpresa->setMinimumWidth(320);
    Label2 = new QLabel(QStringLiteral("Situação"), holder);
    CheckBox1 = new TCheckBox(QStringLiteral("Ativos"), holder);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->SetChecked(true);
    CheckBox1->setStyleSheet(QStringLiteral("QCheckBox { color: blue; font-weight: bold; }"));
    CheckBox2 = new TCheckBox(QStringLiteral("Baixados"), holder);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->SetChecked(false);
    CheckBox2->setStyleSheet(QStringLiteral("QCheckBox { color: red; font-weight: bold; }"));
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(Label2, 0, 1, 1, 2);
    grid->addWidget(dblEmpresa, 1, 0);
    grid->addWidget(CheckBox1, 1, 1);
    grid->addWidget(CheckBox2, 1, 2);
    grid->setColumnStretch(3, 1);
    CheckBox1->OnClick = [this](QObject*) { Atualizar(); };
    CheckBox2->OnClick = [this](QObject*) { Atualizar(); };
    // The box shows cdsEmpresa; what the user picks becomes its current row.
    dblEmpresa->OnChange = [this](QObject*) {
        if (cdsEmpresa.Active() && dblEmpresa->ItemIndex() >= 0)
            cdsEmpresa.SetRecNo(dblEmpresa->ItemIndex() + 1);
    };

    qryEmpresa.SetSQL(QStringLiteral(
        "SELECT /*PRG# 7686*/ E.CODIGO_EMPRESA \"Código\", TO_CHAR(E.CODIGO_EMPRESA, '09') || ' - ' || "
        "E.RAZAO_SOCIAL \"Nome\""
        "  FROM VELDO_FIS.EMPRESA E WHERE VELDO.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1 ORDER BY \"Nome\""));
    cdsEmpresa.SetProvider(&dspEmpresa);
    cdsEmpresa.SetPacketRecords(-1);

    // The list grid.
    cxGrid1 = new GridView(ClientArea);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1DBTableView1 = cxGrid1;
    cxGrid1->setDataSource(&Main_DTS);
    cxGrid1->SetEditing(false);
    const struct {
        const char* name;
        const char* caption;
        const char* field;
        int width;
    } columns[] = {
        {"cxGrid1DBTableView1CODIGO_BEM", "Código", "CODIGO_BEM", 60},
        {"cxGrid1DBTableView1DESCRICAO", "Descrição", "DESCRICAO", 260},
        {"cxGrid1DBTableView1NUMERO_PLACA_REGISTRO", "Nr.Placa(Registro)", "NUMERO_PLACA_REGISTRO", 110},
        {"cxGrid1DBTableView1DESC_CATEGORIA", "Categoria", "DESC_CATEGORIA", 150},
        {"cxGrid1DBTableView1DESC_MARCA", "Marca", "DESC_MARCA", 120},
        {"cxGrid1DBTableView1DESC_MODELO", "Modelo", "DESC_MODELO", 120},
        {"cxGrid1DBTableView1SITUACAO", "", "SITUACAO", 60},
        {"cxGrid1DBTableView1DATA_AQUISICAO", "Data Aquisição", "DATA_AQUISICAO", 95},
        {"cxGrid1DBTableView1DATA_ATIVACAO", "Data Ativação", "DATA_ATIVACAO", 95},
    };
    for (const auto& c : columns) {
        GridColumn& col = cxGrid1->addColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.caption),
                                             QString::fromLatin1(c.name));
        col.SetWidth(c.width);
        col.SetReadOnly(true);
        col.SetHeaderAlignment(Qt::AlignCenter);
    }
    cxGrid1->columnByName(QStringLiteral("cxGrid1DBTableView1SITUACAO"))->SetVisible(false);
    cxGrid1->SetFooterVisible(true);
    cxGrid1->addFooterSummary(*cxGrid1->columnByName(QStringLiteral("cxGrid1DBTableView1DATA_ATIVACAO")),
                              SummaryKind::Count, QStringLiteral("Total: ,0"), QStringLiteral("CODIGO_BEM"));
    cxGrid1->OnCustomDrawCell = [this](GridView& v, int row, const GridColumn& c, CellStyle& s) {
        cxGrid1DBTableView1CustomDrawCell(v, row, c, s);
    };
    cxGrid1->OnDblClick = [this](QObject*) { B_AlteraClick(); };

    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(vdFiltro1);
    layout->addWidget(cxGrid1, 1);

    PrintGrid.Link = cxGrid1;
    // A printed list says whose assets it holds and which situations were asked for, as the
    // filter stands when it is printed.
    PrintGrid.BeforePrint = [this] {
        PrintGrid.Title = windowTitle();
        QStringList situacoes;
        if (CheckBox1->Checked()) situacoes << QStringLiteral("Ativos");
        if (CheckBox2->Checked()) situacoes << QStringLiteral("Baixados");
        PrintGrid.HeaderLines = {QStringLiteral("Empresa: ") + NomeEmpresaSelecionada().trimmed(),
                                 QStringLiteral("Situação: ") + situacoes.join(QStringLiteral(" e "))};
    };

    // The asset data set.
    Main_QRY.SetSQL(AssetListSql());
    // Filled by the depreciation summary, NULL in the statement: the statement cannot type it.
    Main_QRY.SetFieldType(QStringLiteral("DATA_ACUMULADA"), FieldType::DateTime);
    // Zero in the statement, which PostgreSQL types as a whole number: the summary puts fractions.
    for (const char* c : {"TEMPO_RESIDUAL", "VALOR_RESIDUAL", "VALOR_TOTAL_DEPRECIACAO"})
        Main_QRY.SetFieldType(QString::fromLatin1(c), FieldType::Float);
    Main_DSP.UpdateTable = QStringLiteral("VELDO_FIS.BEM");
    // One row per asset, built from its BEM row and from other tables, in ID_BEM order.
    Main_CDS.SetRowsByKey(true);
    Main_DSP.updateMode = UpdateMode::WhereKeyOnly;
    // Two users on one asset: the second save of a column reaches the update-error dialog
    // instead of silently replacing what the first one stored.
    Main_DSP.RefuseOverwrites = true;
    Main_QRY.AfterOpen = [](DataSet& ds) { SetAssetFlags(ds); };
    Main_CDS.AfterOpen = [this](DataSet& ds) {
        SetAssetFormats(ds);
        SetAssetLabels(ds);
        AtualizaBotoes();
        Main_CDSAfterScroll();
        AvisaSemParametros();
    };
    // Replaces the base's handler: its button update, then the write-off cancelling button.
    Main_CDS.AfterClose = [this](DataSet&) {
        AtualizaBotoes();
        Main_CDSAfterScroll();
    };
    Main_CDS.AfterScroll = [this](DataSet&) { Main_CDSAfterScroll(); };
    Main_CDS.BeforeDelete = [this](DataSet&) {
        Query q(&session::mainConnection());
        q.SetSQL(QStringLiteral(
            "select /*PRG# 7686*/ b.id_item_entrada_bem, n.nota_entrada, n.data_entrada, n.codigo_empresa"
            "  from veldo_mat.item_entrada_bem b, veldo_mat.item_entrada i, veldo_mat.nota_Entrada n"
            " where b.sequencial_item_entrada = i.sequencial_item_entrada"
            "   and i.sequencial_nota_entrada = n.sequencial_nota_entrada"
            "   and n.codigo_empresa = :codigo_empresa and b.id_bem = :id_bem"));
        q.ParamByName(QStringLiteral("codigo_empresa"))
            .SetAsFloat(Main_CDS.FieldByName(QStringLiteral("CODIGO_EMPRESA"))->AsFloat());
        q.ParamByName(QStringLiteral("id_bem"))
            .SetAsFloat(Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->AsFloat());
        q.Open();
        if (q.IsEmpty()) return;
        showMessage(MessageKind::Error, QStringLiteral("Erro"),
                    QStringLiteral("Não é permitido a exclusão do Bem, pois está relacionado a um item de "
                                   "Nota de Entrada de Materiais.\r Empresa:") +
                        q.FieldByName(QStringLiteral("codigo_empresa"))->AsString() +
                        QStringLiteral(", Documento: ") +
                        q.FieldByName(QStringLiteral("nota_entrada"))->AsString());
        Abort();
    };
    Main_CDS.AfterDelete = [this](DataSet&) {
        AtualizaBotoes();
        Main_CDS.ApplyUpdates(-1);
    };
    Main_CDS.BeforeEdit = [this](DataSet&) {
        if (F_BemDetalhe)
            F_BemDetalhe->ReloadPhoto(Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->AsFloat());
    };
    Main_CDS.AfterEdit = [this](DataSet&) { AtualizaDepreciacao(); };
    InstalaRegrasBem(*this);

    FormCreate();
}

TF_Bem::~TF_Bem() {
    // FormDestroy: the rows go first, then the detail form that edits them.
    Main_CDS.Close();
    delete F_BemDetalhe;
    F_BemDetalhe = nullptr;
    if (F_Bem == this) F_Bem = nullptr;
}

void TF_Bem::FormCreate() {
    TCF_EntryGrid7::FormCreate();
    if (detailFactory()) F_BemDetalhe = detailFactory()(*this);
    if (session::Global_Library) cxGrid1->setGridStyleSheet(session::Global_Library->Default);
    OnShow = [this](QObject*) { FormShow(); };
}

void TF_Bem::FormShow() {
    TCF_EntryGrid7::FormShow();

    const TPermissoesFuncionario permissoes = PermissoesFuncionario();
    if (!permissoes.Equipamentos && !permissoes.Patrimoniais && !permissoes.Veiculos) {
        showMessage(MessageKind::Warning, QStringLiteral("Atenção"),
                    QStringLiteral("Atenção! Você não tem permissão para visualizar Patrimônios.\r"
                                   "Verifique suas permissões no Cadastro de Entidades - Funcionários - "
                                   "Aba \"Permissões\" -> \"Patrimônio\""));
        B_Novo->setEnabled(false);
        Novo1->setEnabled(false);
        vdFiltro1->setEnabled(false);
        Abort();
    }

    cdsEmpresa.Close();
    cdsEmpresa.Open();
    // The first company by name, for a session company the user may not use.
    qryEmpresa.Close();
    qryEmpresa.Open();
    const QVariant primeira =
        qryEmpresa.IsEmpty() ? QVariant() : qryEmpresa.FieldByName(QStringLiteral("Código"))->Value();
    qryEmpresa.Close();

    QStringList nomes;
    for (cdsEmpresa.First(); !cdsEmpresa.Eof(); cdsEmpresa.Next())
        nomes << cdsEmpresa.FieldByName(QStringLiteral("Nome"))->AsString();
    dblEmpresa->SetItems(nomes);
    const auto select = [&](const QVariant& code) {
        if (code.isValid() && cdsEmpresa.Locate(QStringLiteral("Código"), code)) {
            dblEmpresa->SetItemIndex(cdsEmpresa.RecNo() - 1);
            return true;
        }
        dblEmpresa->SetItemIndex(-1);
        return false;
    };
    if (!select(double(session::RetornaEmpresa()))) select(primeira);

    Atualizar();
}

double TF_Bem::EmpresaSelecionada() const {
    if (!cdsEmpresa.Active() || cdsEmpresa.IsEmpty() || dblEmpresa->ItemIndex() < 0) return 0;
    return cdsEmpresa.FieldByName(QStringLiteral("Código"))->AsFloat();
}

QString TF_Bem::NomeEmpresaSelecionada() const {
    if (!cdsEmpresa.Active() || cdsEmpresa.IsEmpty() || dblEmpresa->ItemIndex() < 0) return {};
    return cdsEmpresa.FieldByName(QStringLiteral("Nome"))->AsString();
}

void TF_Bem::vdFiltro1Param(QObject*) {
    Main_CDS.SetParam(QStringLiteral("CODIGO_EMPRESA"), EmpresaSelecionada());
    Main_CDS.SetParam(QStringLiteral("ATIVOS"), QString::fromLatin1(CheckBox1->Checked() ? "S" : "N"));
    Main_CDS.SetParam(QStringLiteral("BAIXADOS"), QString::fromLatin1(CheckBox2->Checked() ? "S" : "N"));
}

void TF_Bem::Atualizar() {
    QVariant idBem;
    if (Main_CDS.Active() && !Main_CDS.IsEmpty())
        idBem = Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value();
    vdFiltro1Param(this);
    // After a save only the saved assets changed, as a rule: they alone are read again when the
    // connection can vouch for the rest, so a save does not cost a read of the whole company.
    if (Main_CDS.RefreshChanged()) {
        AtualizaBotoes();
        AvisaSemParametros();
        return;
    }
    Main_CDS.Close();
    Main_CDS.Open();
    if (idBem.isValid()) Main_CDS.Locate(QStringLiteral("ID_BEM"), idBem, loCaseInsensitive | loPartialKey);
}

void TF_Bem::AtualizaDepreciacao() {
    assets::AtualizaDepreciacao(Main_CDS, &Q_Depreciacao);
}

void TF_Bem::B_NovoClick() {
    if (!F_BemDetalhe) return;
    Main_CDS.Insert();
    F_BemDetalhe->ShowModal();
}

void TF_Bem::B_AlteraClick() {
    if (!F_BemDetalhe || !Main_CDS.Active() || Main_CDS.IsEmpty()) return;
    Main_CDS.Edit();
    F_BemDetalhe->ShowModal();
}

void TF_Bem::B_ExcluiClick() {
    if (!Main_CDS.Active() || Main_CDS.IsEmpty()) return;
    // An asset goes with its history and cannot be brought back: one misclick must not do it.
    if (showMessage(MessageKind::YesNoDefaultNo, QStringLiteral("Confirmação"),
                    QStringLiteral("Deseja excluir registro?")) != MessageResult::Yes)
        return;
    Main_CDS.Delete();
}

void TF_Bem::AvisaSemParametros() {
    const double empresa = EmpresaSelecionada();
    if (empresa == 0 || !Main_CDS.IsEmpty() || avisadasSemParametros_.contains(empresa)) return;
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral(
        "SELECT /*PRG# 7686*/ 1 FROM VELDO_FIS.PARAMETRO_PATRIMONIO WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
    q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
    q.Open();
    if (!q.IsEmpty()) return;
    // Without its parameters a company lists no asset at all; said once, not on every refresh.
    avisadasSemParametros_.insert(empresa);
    showMessage(MessageKind::Information, QStringLiteral("Atenção"),
                QStringLiteral("A empresa %1 não tem os Parâmetros do Patrimônio cadastrados, por isso "
                               "nenhum bem dela é listado.\rCadastre os Parâmetros do Patrimônio da "
                               "empresa para ver e incluir os seus bens.")
                    .arg(NomeEmpresaSelecionada()));
}

void TF_Bem::Main_CDSAfterScroll() {
    const Field* f = Main_CDS.Active() && !Main_CDS.IsEmpty()
                         ? Main_CDS.FindField(QStringLiteral("BAIXA_MANUAL"))
                         : nullptr;
    b_CancelarBaixa->setVisible(f && f->AsFloat() == 1);
}

std::vector<TEtiqueta> TF_Bem::EtiquetasListadas(bool todos) {
    std::vector<TEtiqueta> etiquetas;
    if (!Main_CDS.Active() || Main_CDS.IsEmpty()) return etiquetas;
    const auto campo = [this](const char* nome) {
        return Main_CDS.FieldByName(QLatin1String(nome))->Index();
    };
    const int empresa = campo("RAZAO_SOCIAL_EMPRESA"), codigo = campo("CODIGO_BEM"),
              descricao = campo("DESCRICAO"), local = campo("DESC_LOCAL");
    const auto etiqueta = [&](int linha) {
        return TEtiqueta{
            Main_CDS.valueAt(linha, empresa).toString(), Main_CDS.valueAt(linha, codigo).toString(),
            Main_CDS.valueAt(linha, descricao).toString(), Main_CDS.valueAt(linha, local).toString()};
    };
    std::vector<double> ids;
    const int id = campo("ID_BEM");
    if (!todos) {
        etiquetas.push_back(etiqueta(Main_CDS.RecNo() - 1));
        ids.push_back(Main_CDS.valueAt(Main_CDS.RecNo() - 1, id).toDouble());
    } else {
        // Every row the list holds, fetched to the last packet, in the order it shows them.
        while (Main_CDS.MorePackets())
            Main_CDS.GetNextPacket();
        for (int linha = 0; linha < Main_CDS.RecordCount(); ++linha) {
            etiquetas.push_back(etiqueta(linha));
            ids.push_back(Main_CDS.valueAt(linha, id).toDouble());
        }
    }
    // The code as stored, digit for digit: the list holds it as a number, which past 2^53 is
    // another one.
    const std::map<double, QString> codigos = CodigosDoBanco(ids);
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (const auto c = codigos.find(ids[i]); c != codigos.end()) etiquetas[i].Codigo = c->second;
    return etiquetas;
}

void TF_Bem::B_EtiquetasClick() {
    TF_BemEtiquetas escolha(this);
    if (showModal(&escolha) != mrOk) return;
    ImprimeEtiquetas(escolha.Layout(), EtiquetasListadas(escolha.rbTodos->isChecked()));
}

void TF_Bem::B_BlocoGClick() {
    std::vector<std::pair<double, QString>> empresas;
    if (cdsEmpresa.Active()) {
        const int codigo = cdsEmpresa.FieldByName(QStringLiteral("Código"))->Index();
        const int nome = cdsEmpresa.FieldByName(QStringLiteral("Nome"))->Index();
        for (int linha = 0; linha < cdsEmpresa.RecordCount(); ++linha)
            empresas.emplace_back(cdsEmpresa.valueAt(linha, codigo).toDouble(),
                                  cdsEmpresa.valueAt(linha, nome).toString());
    }
    TF_BemBlocoG escolha(empresas, EmpresaSelecionada(), QDate::currentDate(), this);
    if (showModal(&escolha) != mrOk) return;
    if (escolha.Empresa() == 0) {
        showMessage(MessageKind::Warning, escolha.windowTitle(), QStringLiteral("Informe a empresa."));
        return;
    }
    GravaArquivoBlocoG(escolha.Empresa(), escolha.Mes());
}

void TF_Bem::GravaArquivoBlocoG(double empresa, const QDate& mes) {
    const QString titulo = QStringLiteral("Gerar Bloco G (CIAP)");
    const QString sugerido =
        QStringLiteral("BlocoG_%1_%2.txt")
            .arg(QString::number(empresa, 'f', 0), mes.toString(QStringLiteral("yyyyMM")));
    const QString arquivo = SDBlocoG ? SDBlocoG(this, sugerido, QStringLiteral("Texto (*.txt)")) : QString();
    if (arquivo.isEmpty()) return;
    const QString recusa = GravaBlocoG(empresa, mes, arquivo);
    if (!recusa.isEmpty()) {
        showMessage(MessageKind::Warning, titulo, recusa);
        return;
    }
    showMessage(MessageKind::Information, titulo,
                QStringLiteral("Bloco G de %1 gravado em %2.")
                    .arg(mes.toString(QStringLiteral("MM/yyyy")), QDir::toNativeSeparators(arquivo)));
}

QWidget* TF_Bem::ImprimeEtiquetas(const TLayoutEtiqueta& layout, const std::vector<TEtiqueta>& etiquetas) {
    if (const std::optional<QString> recusa = RecusaEtiquetas(layout, etiquetas)) {
        showMessage(MessageKind::Warning, QCoreApplication::applicationName(), *recusa);
        return nullptr;
    }
    QWidget* dialog = framework::ShowPrintPreview(
        this, [&layout](QPrinter& pr) { ConfiguraPagina(pr, layout); },
        [layout, etiquetas](QPrinter* pr) { DesenhaEtiquetas(*pr, layout, etiquetas); });
    dialog->setObjectName(QStringLiteral("PreviewEtiquetas"));
    return dialog;
}

void TF_Bem::b_CancelarBaixaClick() {
    if (showMessage(MessageKind::YesNo, QStringLiteral("Confirmação"),
                    QStringLiteral("Deseja cancelar a baixa do bem \"") +
                        Main_CDS.FieldByName(QStringLiteral("DESCRICAO"))->AsString() +
                        QStringLiteral("\" ?")) != MessageResult::Yes)
        return;
    // The list may lose the asset on refresh (only "Baixados" checked): the rest concerns it still.
    const double idBem = Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->AsFloat();
    {
        Query q(&session::mainConnection());
        q.AddSQL(QStringLiteral("{BEGIN}"));
        q.AddSQL(QStringLiteral(" UPDATE /*PRG# 7686*/ VELDO_FIS.BEM "));
        q.AddSQL(QStringLiteral("    SET DATA_BAIXA = NULL, USUARIO_BAIXA = NULL, ID_TIPO_BAIXA_BEM = NULL, "
                                "OBSERVACAO_BAIXA = NULL "));
        q.AddSQL(QStringLiteral("  WHERE ID_BEM = :ID_BEM; "));
        q.AddSQL(QStringLiteral("{END}"));
        q.ParamByName(QStringLiteral("ID_BEM")).SetAsFloat(idBem);
        q.ExecSQL();
    }
    Atualizar();

    if (!TemAgregados(idBem, true)) return;
    if (showMessage(MessageKind::YesNo, QStringLiteral("Confirmação"),
                    QStringLiteral("Deseja cancelar a baixa dos bens agregados?")) != MessageResult::Yes)
        return;
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("{CALL veldo_fis.pkg_bem.Cancelar_baixa_bem_agregados(:ID_BEM)}"));
    q.ParamByName(QStringLiteral("ID_BEM")).SetAsFloat(idBem);
    q.ExecSQL();
    Atualizar();
}

void TF_Bem::cxGrid1DBTableView1CustomDrawCell(GridView& view, int row, const GridColumn&, CellStyle& style) {
    if (style.Selected) {
        style.TextColor = Qt::white;
        style.Color = kSelectedBackground;
        return;
    }
    style.TextColor = view.value(row, QStringLiteral("SITUACAO")).toString() == u"ATIVOS" ? QColor(Qt::blue)
                                                                                          : QColor(Qt::red);
}

} // namespace assets
