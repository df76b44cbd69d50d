#include "assets/U_BemDetalhe.h"

#include "assets/AbaAgregados.h"
#include "assets/AbaCiap.h"
#include "assets/AbaDepreciacao.h"
#include "assets/ConsultasBem.h"
#include "assets/ControlesDetalhe.h"
#include "assets/RegrasDepreciacao.h"
#include "assets/U_BemDetalheHistoricoLocalizacao.h"
#include "components/C_PesquisaGlobal7.h"
#include "components/vdFiltro.h"
#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace assets {

using namespace platform::ui;
using platform::db::ClientDataSet;
using platform::db::DataSetState;
using platform::db::Query;

TF_BemDetalhe* F_BemDetalhe = nullptr;

TRadioButton::TRadioButton(const QString& caption, QWidget* parent) : TWinControl<QRadioButton>(parent) {
    setText(caption);
    QObject::connect(this, &QRadioButton::clicked, this, [this] { doClick(); });
}

void TRadioButton::SetChecked(bool c) {
    if (c || !isChecked()) return setChecked(c);
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(true);
}

namespace {

const QString kTitulo = QStringLiteral("Atenção");

QString appTitle() {
    return QCoreApplication::applicationName();
}

void erro(const QString& text) {
    showMessage(MessageKind::Error, appTitle(), text);
}

bool pergunta(const QString& text) {
    return showMessage(MessageKind::YesNo, appTitle(), text) == MessageResult::Yes;
}

platform::db::Connection* conexao() {
    return &session::Global_Library->DBXConnection;
}

TBemVeiculoFactory& vehicleFormFactory() {
    static TBemVeiculoFactory factory;
    return factory;
}

TBemEquipamentoFactory& equipmentFormFactory() {
    static TBemEquipamentoFactory factory;
    return factory;
}

} // namespace

// --- construction ---------------------------------------------------------------------------

TF_BemDetalhe::TF_BemDetalhe(ClientDataSet& asset, platform::db::DataSource& assetSource, QWidget* parent)
    : TCF_DetailGrid7(parent), Q_Foto(conexao(), QStringLiteral("Q_Foto")),
      DSP_Foto(&Q_Foto, QStringLiteral("DSP_Foto")), CDS_Foto(QStringLiteral("CDS_Foto")),
      DTS_Foto(&CDS_Foto), asset_(asset), assetSource_(assetSource) {
    setObjectName(QStringLiteral("F_BemDetalhe"));
    SetCaption(QStringLiteral("Detalhes do Bem"));
    F_BemDetalhe = this;

    auto* main = new QVBoxLayout(ClientArea);
    main->setContentsMargins(6, 6, 6, 6);

    // Asset controls, all on the list's data source.
    const auto dbEdit = [this](const QString& name, const QString& field, QWidget* owner, int width = 0) {
        return controles::dbEdit(name, field, owner, &assetSource_, width);
    };
    const auto dbText = [this](const QString& name, const QString& field, QWidget* owner) {
        return controles::dbText(name, field, owner, &assetSource_);
    };
    const auto dbDate = [this](const QString& name, const QString& field, QWidget* owner) {
        return controles::dbDate(name, field, owner, &assetSource_);
    };
    const auto dbMemo = [this](const QString& name, const QString& field, QWidget* owner) {
        return controles::dbMemo(name, field, owner, &assetSource_);
    };
    using controles::codeRow;
    using controles::label;
    using controles::named;
    using controles::pesquisa;
    using controles::speed;

    // --- header ---
    auto* header = new QWidget(ClientArea);
    auto* hg = new QGridLayout(header);
    hg->setContentsMargins(0, 0, 0, 0);
    Label14 = label(QStringLiteral("Empresa"), header);
    DBEdit14 = dbEdit(QStringLiteral("DBEdit14"), QStringLiteral("CODIGO_EMPRESA"), header, 60);
    vdPesquisa1 = pesquisa(QStringLiteral("vdPesquisa1"), header);
    DBText_Empresa = dbText(QStringLiteral("DBText_Empresa"), QStringLiteral("RAZAO_SOCIAL_EMPRESA"), header);
    codeRow(hg, 0, Label14, DBEdit14, vdPesquisa1, DBText_Empresa);
    Label1 = label(QStringLiteral("Código Bem"), header);
    DBEdit1 = dbEdit(QStringLiteral("DBEdit1"), QStringLiteral("CODIGO_BEM"), header, 90);
    codeRow(hg, 1, Label1, DBEdit1, nullptr, nullptr);
    Label3 = label(QStringLiteral("Descrição"), header);
    DBEdit3 = dbEdit(QStringLiteral("DBEdit3"), QStringLiteral("DESCRICAO"), header);
    DBEdit3->CharCase = ecUpperCase;
    DBEdit3->setMinimumWidth(420);
    codeRow(hg, 2, Label3, DBEdit3, nullptr, nullptr);
    Label2 = label(QStringLiteral("Marca"), header);
    DBEdit2 = dbEdit(QStringLiteral("DBEdit2"), QStringLiteral("CODIGO_MARCA_BEM"), header, 60);
    vdPesquisa3 = pesquisa(QStringLiteral("vdPesquisa3"), header);
    DBText_Marca = dbText(QStringLiteral("DBText_Marca"), QStringLiteral("DESC_MARCA"), header);
    codeRow(hg, 3, Label2, DBEdit2, vdPesquisa3, DBText_Marca);
    Label4 = label(QStringLiteral("Modelo"), header);
    DBEdit4 = dbEdit(QStringLiteral("DBEdit4"), QStringLiteral("CODIGO_MODELO_BEM"), header, 60);
    vdPesquisa4 = pesquisa(QStringLiteral("vdPesquisa4"), header);
    DBText_Modelo = dbText(QStringLiteral("DBText_Modelo"), QStringLiteral("DESC_MODELO"), header);
    codeRow(hg, 4, Label4, DBEdit4, vdPesquisa4, DBText_Modelo);
    Label5 = label(QStringLiteral("Número Série"), header);
    DBEdit5 = dbEdit(QStringLiteral("DBEdit5"), QStringLiteral("NUMERO_SERIE"), header, 200);
    codeRow(hg, 5, Label5, DBEdit5, nullptr, nullptr);
    Label7 = label(QStringLiteral("Categoria"), header);
    DBEdit7 = dbEdit(QStringLiteral("DBEdit7"), QStringLiteral("ID_CATEGORIA"), header, 60);
    vdPesquisa2 = pesquisa(QStringLiteral("vdPesquisa2"), header);
    DBText_Categoria = dbText(QStringLiteral("DBText_Categoria"), QStringLiteral("DESC_CATEGORIA"), header);
    codeRow(hg, 6, Label7, DBEdit7, vdPesquisa2, DBText_Categoria);
    Label_Complemento = label(QStringLiteral("Complemento"), header);
    DBMemo1 = dbMemo(QStringLiteral("DBMemo1"), QStringLiteral("COMPLEMENTO"), header);
    hg->addWidget(Label_Complemento, 7, 0);
    hg->addWidget(DBMemo1, 7, 1);
    Label19 = label(QStringLiteral("Nr. Placa (Registro)"), header);
    DBEdit19 = dbEdit(QStringLiteral("DBEdit19"), QStringLiteral("NUMERO_PLACA_REGISTRO"), header, 120);
    lblAnoFabricacao = label(QStringLiteral("Ano Fabricação"), header);
    edtAnoFabricacao =
        dbEdit(QStringLiteral("edtAnoFabricacao"), QStringLiteral("ANO_FABRICACAO"), header, 50);
    edtAnoFabricacao->setMaxLength(4);
    PanelAtivacao = named(new TPanel(header), QStringLiteral("PanelAtivacao"));
    auto* pa = new QHBoxLayout(PanelAtivacao);
    pa->setContentsMargins(0, 0, 0, 0);
    pa->addWidget(label(QStringLiteral("Data Ativação"), PanelAtivacao));
    cxDBDateEdit3 = dbDate(QStringLiteral("cxDBDateEdit3"), QStringLiteral("DATA_ATIVACAO"), PanelAtivacao);
    pa->addWidget(cxDBDateEdit3);
    hg->addWidget(Label19, 8, 0);
    auto* row8 = new QHBoxLayout;
    row8->addWidget(DBEdit19);
    row8->addWidget(lblAnoFabricacao);
    row8->addWidget(edtAnoFabricacao);
    row8->addWidget(PanelAtivacao);
    row8->addStretch();
    hg->addLayout(row8, 8, 1);
    main->addWidget(header);

    // --- kind ---
    gbTiposEntidade =
        named(new TGroupBox(QStringLiteral("Tipo do Bem"), ClientArea), QStringLiteral("gbTiposEntidade"));
    auto* gk = new QHBoxLayout(gbTiposEntidade);
    rbVeiculo =
        named(new TRadioButton(QStringLiteral("Veículo"), gbTiposEntidade), QStringLiteral("rbVeiculo"));
    rbEquipamento = named(new TRadioButton(QStringLiteral("Equipamento"), gbTiposEntidade),
                          QStringLiteral("rbEquipamento"));
    cbVeiculo = named(new TKindCheckBox(QString(), gbTiposEntidade), QStringLiteral("cbVeiculo"));
    cbEquipamento = named(new TKindCheckBox(QString(), gbTiposEntidade), QStringLiteral("cbEquipamento"));
    for (TKindCheckBox* c : {cbVeiculo, cbEquipamento}) {
        c->SetValueChecked(QStringLiteral("1"));
        c->SetValueUnchecked(QStringLiteral("0"));
        c->SetDataSource(&assetSource_);
    }
    cbVeiculo->SetDataField(QStringLiteral("VEICULO"));
    cbEquipamento->SetDataField(QStringLiteral("EQUIPAMENTO"));
    B_DetalhesInserir =
        named(new TButton(QStringLiteral("&Detalhes"), gbTiposEntidade), QStringLiteral("B_DetalhesInserir"));
    B_DetalhesAlterar =
        named(new TButton(QStringLiteral("&Detalhes"), gbTiposEntidade), QStringLiteral("B_DetalhesAlterar"));
    B_Excluir = named(new TButton(QStringLiteral("&Exclui"), gbTiposEntidade), QStringLiteral("B_Excluir"));
    gk->addWidget(cbVeiculo);
    gk->addWidget(rbVeiculo);
    gk->addSpacing(12);
    gk->addWidget(cbEquipamento);
    gk->addWidget(rbEquipamento);
    gk->addStretch();
    gk->addWidget(B_DetalhesInserir);
    gk->addWidget(B_DetalhesAlterar);
    gk->addWidget(B_Excluir);
    main->addWidget(gbTiposEntidade);

    // --- pages ---
    PageControl1 = named(new TPageControl(ClientArea), QStringLiteral("PageControl1"));
    main->addWidget(PageControl1, 1);
    const auto page = [](TPageControl* pc, const QString& name, const QString& caption) {
        auto* t = named(new TTabSheet(pc, caption), name);
        return t;
    };

    TabAquisicao = page(PageControl1, QStringLiteral("TabAquisicao"), QStringLiteral("Aquisição"));
    {
        auto* g = new QGridLayout(TabAquisicao);
        cxDBDateEdit1 =
            dbDate(QStringLiteral("cxDBDateEdit1"), QStringLiteral("DATA_AQUISICAO"), TabAquisicao);
        codeRow(g, 0, label(QStringLiteral("Data"), TabAquisicao), cxDBDateEdit1, nullptr, nullptr);
        DBEdit12 = dbEdit(QStringLiteral("DBEdit12"), QStringLiteral("VALOR_AQUISICAO"), TabAquisicao, 120);
        DBEdit12->setAlignment(Qt::AlignRight);
        codeRow(g, 1, label(QStringLiteral("Valor"), TabAquisicao), DBEdit12, nullptr, nullptr);
        DBEdit6 = dbEdit(QStringLiteral("DBEdit6"), QStringLiteral("CODIGO_FORNECEDOR"), TabAquisicao, 70);
        vdPesquisa5 = pesquisa(QStringLiteral("vdPesquisa5"), TabAquisicao);
        DBText_Fornecedor = dbText(QStringLiteral("DBText_Fornecedor"),
                                   QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"), TabAquisicao);
        codeRow(g, 2, label(QStringLiteral("Fornecedor"), TabAquisicao), DBEdit6, vdPesquisa5,
                DBText_Fornecedor);
        DBEdit11 = dbEdit(QStringLiteral("DBEdit11"), QStringLiteral("NUMERO_NOTA"), TabAquisicao, 120);
        codeRow(g, 3, label(QStringLiteral("Número Nota"), TabAquisicao), DBEdit11, nullptr, nullptr);
        DBEdit13 = dbEdit(QStringLiteral("DBEdit13"), QStringLiteral("VALOR_MERCADO"), TabAquisicao, 120);
        DBEdit13->setAlignment(Qt::AlignRight);
        codeRow(g, 4, label(QStringLiteral("Valor Mercado"), TabAquisicao), DBEdit13, nullptr, nullptr);
        g->setRowStretch(5, 1);
    }

    TabDepreciacao = page(PageControl1, QStringLiteral("TabDepreciacao"), QStringLiteral("Depreciação"));

    TabSheet3 = page(PageControl1, QStringLiteral("TabSheet3"), QStringLiteral("Localização"));
    {
        auto* g = new QGridLayout(TabSheet3);
        DBEdit8 = dbEdit(QStringLiteral("DBEdit8"), QStringLiteral("CODIGO_OBJETO_CUSTO"), TabSheet3, 70);
        vdPesquisa6 = pesquisa(QStringLiteral("vdPesquisa6"), TabSheet3);
        DBText_ObjetoCusto =
            dbText(QStringLiteral("DBText_ObjetoCusto"), QStringLiteral("DESC_OBJETO_CUSTO"), TabSheet3);
        codeRow(g, 0, label(QStringLiteral("Objeto Custo"), TabSheet3), DBEdit8, vdPesquisa6,
                DBText_ObjetoCusto);
        DBEdit9 = dbEdit(QStringLiteral("DBEdit9"), QStringLiteral("ID_LOCAL"), TabSheet3, 70);
        vdPesquisa7 = pesquisa(QStringLiteral("vdPesquisa7"), TabSheet3);
        DBText_Local = dbText(QStringLiteral("DBText_Local"), QStringLiteral("DESC_LOCAL"), TabSheet3);
        codeRow(g, 1, label(QStringLiteral("Local"), TabSheet3), DBEdit9, vdPesquisa7, DBText_Local);
        DBEdit17 = dbEdit(QStringLiteral("DBEdit17"), QStringLiteral("RESPONSAVEL"), TabSheet3, 300);
        b_responsabel = named(new TSpeedButton(TabSheet3), QStringLiteral("b_responsabel"));
        b_responsabel->setIcon(components::TFrmVdImagem().Image2);
        codeRow(g, 2, label(QStringLiteral("Responsável"), TabSheet3), DBEdit17, b_responsabel, nullptr);
        DBMemo2 = dbMemo(QStringLiteral("DBMemo2"), QStringLiteral("OBSERVACAO_LOCAL"), TabSheet3);
        g->addWidget(label(QStringLiteral("Observações"), TabSheet3), 3, 0);
        g->addWidget(DBMemo2, 3, 1);
        b_HistoricoLocalizacao = named(new TButton(QStringLiteral("&Histórico"), TabSheet3),
                                       QStringLiteral("b_HistoricoLocalizacao"));
        g->addWidget(b_HistoricoLocalizacao, 4, 1, Qt::AlignLeft);
        g->setRowStretch(5, 1);
    }

    TabFoto = page(PageControl1, QStringLiteral("TabFoto"), QStringLiteral("Foto"));
    {
        auto* v = new QVBoxLayout(TabFoto);
        auto* bar = new QHBoxLayout;
        B_Nova_Foto = speed(QStringLiteral("B_Nova_Foto"), QStringLiteral("Incluir"),
                            QStringLiteral("Incluir"), TabFoto);
        B_Altera_Foto = speed(QStringLiteral("B_Altera_Foto"), QStringLiteral("Modificar"),
                              QStringLiteral("Modificar"), TabFoto);
        B_Exclui_Foto = speed(QStringLiteral("B_Exclui_Foto"), QStringLiteral("Excluir"),
                              QStringLiteral("Excluir"), TabFoto);
        for (auto* b : {B_Nova_Foto, B_Altera_Foto, B_Exclui_Foto})
            bar->addWidget(b);
        bar->addStretch();
        v->addLayout(bar);
        imgFoto = named(new TDBImage(TabFoto), QStringLiteral("imgFoto"));
        imgFoto->SetDataSource(&DTS_Foto);
        imgFoto->SetDataField(QStringLiteral("FOTO"));
        imgFoto->setMinimumSize(240, 160);
        v->addWidget(imgFoto, 1);
    }

    TabSheet4 = page(PageControl1, QStringLiteral("TabSheet4"), QStringLiteral("Baixa"));
    {
        auto* g = new QGridLayout(TabSheet4);
        DBEdit18 = dbEdit(QStringLiteral("DBEdit18"), QStringLiteral("ID_TIPO_BAIXA_BEM"), TabSheet4, 70);
        vdPesquisa8 = pesquisa(QStringLiteral("vdPesquisa8"), TabSheet4);
        DBText_TipoBaixa =
            dbText(QStringLiteral("DBText_TipoBaixa"), QStringLiteral("DESC_TIPO_BAIXA_BEM"), TabSheet4);
        codeRow(g, 0, label(QStringLiteral("Tipo"), TabSheet4), DBEdit18, vdPesquisa8, DBText_TipoBaixa);
        cxDBDateEdit2 = dbDate(QStringLiteral("cxDBDateEdit2"), QStringLiteral("DATA_BAIXA"), TabSheet4);
        codeRow(g, 1, label(QStringLiteral("Data"), TabSheet4), cxDBDateEdit2, nullptr, nullptr);
        DBMemo3 = dbMemo(QStringLiteral("DBMemo3"), QStringLiteral("OBSERVACAO_BAIXA"), TabSheet4);
        g->addWidget(label(QStringLiteral("Observações"), TabSheet4), 2, 0);
        g->addWidget(DBMemo3, 2, 1);
        DBText_NotaSaida =
            dbText(QStringLiteral("DBText_NotaSaida"), QStringLiteral("NOTA_SAIDA"), TabSheet4);
        codeRow(g, 3, label(QStringLiteral("Nota Saída"), TabSheet4), DBText_NotaSaida, nullptr, nullptr);
        g->setRowStretch(4, 1);
    }

    TabCiap = page(PageControl1, QStringLiteral("TabCiap"), QStringLiteral("CIAP"));
    TabAgregado = page(PageControl1, QStringLiteral("TabAgregado"), QStringLiteral("Agregados"));
    TabReavaliacao = page(PageControl1, QStringLiteral("TabReavaliacao"), QStringLiteral("Reavaliação"));
    // FormCreate: each tab's grid takes the session's default style sheet.
    Depreciacao = std::make_unique<TAbaDepreciacao>(*this, TabDepreciacao, TabReavaliacao);
    Ciap = std::make_unique<TAbaCiap>(*this, TabCiap);
    Agregados = std::make_unique<TAbaAgregados>(*this, TabAgregado);
    Tipos = std::make_unique<TDadosTipoBem>(*this);

    setupDataSets();
    // Set before the search buttons wrap them: the button's code check runs first, then these.
    DBEdit2->OnExit = [this](QObject*) { DBEdit2Exit(); };
    DBEdit4->OnExit = [this](QObject*) { DBEdit4Exit(); };
    DBEdit6->OnExit = [this](QObject*) { DBEdit6Exit(); };
    setupSearches();

    OPPicture = [](QWidget* p) {
        return QFileDialog::getOpenFileName(p, QString(), QString(), QStringLiteral("JPEG (*.jpg *.jpeg)"));
    };

    // --- handlers ---
    OnShow = [this](QObject*) { FormShow(); };
    B_Novo->OnClick = [this](QObject*) { B_NovoClick(); };
    B_Grava->OnClick = [this](QObject*) { B_GravaClick(); };
    B_Sair->OnClick = [this](QObject*) { B_SairClick(); };
    connect(Sair1, &QAction::triggered, this, [this] { B_Sair->Click(); });
    for (QObject* o : {static_cast<QObject*>(rbVeiculo), static_cast<QObject*>(rbEquipamento)})
        static_cast<TRadioButton*>(o)->OnClick = [this](QObject*) { Habilita_Botoes(); };
    for (TKindCheckBox* c : {cbVeiculo, cbEquipamento})
        c->OnClick = [this](QObject*) { Habilita_Botoes(); };
    B_DetalhesInserir->OnClick = [this](QObject* s) { B_DetalhesClick(s); };
    B_DetalhesAlterar->OnClick = [this](QObject* s) { B_DetalhesClick(s); };
    B_Excluir->OnClick = [this](QObject*) { B_ExcluirClick(); };
    PageControl1->OnChange = [this](QObject*) { PageControl1Change(); };
    DBEdit17->OnExit = [this](QObject*) { DBEdit17Exit(); };
    DBEdit17->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) { DBEdit17KeyDown(key); };
    DBEdit8->OnChange = [this](QObject*) { DBEdit8Change(); };
    DBEdit9->OnChange = [this](QObject*) { DBEdit9Change(); };
    b_responsabel->OnClick = [this](QObject*) { b_responsabelClick(); };
    b_HistoricoLocalizacao->OnClick = [this](QObject*) {
        MostraHistoricoLocalizacao(this, valor(QStringLiteral("ID_BEM")).toDouble());
    };
    B_Nova_Foto->OnClick = [this](QObject*) { B_Nova_FotoClick(); };
    B_Altera_Foto->OnClick = [this](QObject*) { B_Nova_FotoClick(); };
    B_Exclui_Foto->OnClick = [this](QObject*) { B_Exclui_FotoClick(); };
    vdPesquisa4->OnParam = [this](QObject*) { vdPesquisa4Param(); };
    vdPesquisa7->OnParam = [this](QObject*) { vdPesquisa7Param(); };

    resize(760, 620);
}

TF_BemDetalhe::~TF_BemDetalhe() {
    Tipos->Fecha();
    CDS_Foto.Close();
    for (TAbaBemDetalhe* a : abas())
        a->Fecha();
    if (F_BemDetalhe == this) F_BemDetalhe = nullptr;
}

void TF_BemDetalhe::setupDataSets() {
    // The photo travels apart from the list, which never loads pictures.
    Q_Foto.SetSQL(QStringLiteral("SELECT ID_BEM, FOTO FROM VELDO_FIS.BEM WHERE ID_BEM = :ID_BEM"));
    DSP_Foto.UpdateTable = QStringLiteral("VELDO_FIS.BEM");

    CDS_Foto.SetProvider(&DSP_Foto);
    CDS_Foto.SetPacketRecords(-1);
    CDS_Foto.AfterOpen = [](platform::db::DataSet& ds) {
        platform::db::SetFlagKey(ds, {QStringLiteral("ID_BEM")});
    };
    CDS_Foto.AfterPost = [](platform::db::DataSet& ds) {
        auto& c = static_cast<ClientDataSet&>(ds);
        if (c.ApplyUpdates(0) > 0) platform::db::Abort();
    };
}

QStringList TF_BemDetalhe::PesquisaSql(int button) {
    switch (button) {
    case 1:
        return {QStringLiteral(
                    "SELECT /*PRG# 7687*/ E.CODIGO_EMPRESA \"Empresa\", E.RAZAO_SOCIAL \"Razão Social\""),
                QStringLiteral("  FROM VELDO_FIS.EMPRESA E"),
                QStringLiteral(
                    " WHERE E.CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM VELDO.EMPRESAS_PERMITIDAS)")};
    case 2:
        return {
            QStringLiteral("SELECT /*PRG# 7687*/ c.ID_CATEGORIA \"Categoria\", c.DESCRICAO \"Descrição\""),
            QStringLiteral("  FROM VELDO_FIS.CATEGORIA c")};
    case 3:
        return {QStringLiteral("SELECT /*PRG# 7687*/ c.CODIGO_MARCA_BEM \"Código\", c.DESCRICAO \"Marca\""),
                QStringLiteral("  FROM VELDO_FIS.MARCA_BEM c")};
    case 4:
        return {QStringLiteral("SELECT /*PRG# 7687*/ c.Codigo_Modelo_Bem \"Código\", c.DESCRICAO \"Modelo\""),
                QStringLiteral("  FROM VELDO_FIS.MODELO_BEM c"),
                QStringLiteral(" WHERE c.Id_Marca_Bem = :Id_Marca_Bem")};
    case 5:
        return {QStringLiteral("SELECT /*PRG# 7687*/ F.CODIGO_FORNECEDOR \"Código\","),
                QStringLiteral(
                    "       SUBSTR(VELDO.SO_NUMERO(F.CGC), 1, 19) \"CNPJ\", F.RAZAO_SOCIAL \"Razão Social\""),
                QStringLiteral("  FROM VELDO_MAT.FORNECEDOR F"),
                QStringLiteral("  JOIN VELDO_VEN.V_ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE")};
    case 6:
        return {QStringLiteral(
                    "SELECT /*PRG# 7687*/ c.CODIGO_OBJETO_CUSTO \"Código\", c.DESCRICAO \"Objeto Custo\""),
                QStringLiteral("  FROM VELDO_GER.OBJETO_CUSTO c"), QStringLiteral(" WHERE c.ATIVO = 1")};
    case 7:
        return {
            QStringLiteral("SELECT c.ID_LOCAL \"Código\", c.DESCRICAO \"Local\""),
            QStringLiteral("  FROM VELDO_FIS.LOCAL c"),
            QStringLiteral(
                " WHERE (c.CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO OR c.CODIGO_OBJETO_CUSTO IS NULL)")};
    case 8:
        return {
            QStringLiteral("SELECT /*PRG# 7687*/ c.id_tipo_baixa_bem \"Código\", c.descricao \"Descrição\""),
            QStringLiteral("  FROM VELDO_FIS.tipo_baixa_bem c")};
    default:
        return {};
    }
}

void TF_BemDetalhe::setupSearches() {
    struct Pesquisa {
        components::TvdPesquisa* button;
        TEdit* edit;
        QLabel* desc;
        int sql;
        int column;
        QString notFound;
    };
    const Pesquisa table[] = {
        {vdPesquisa1, DBEdit14, DBText_Empresa, 1, 2, QStringLiteral("Empresa Não Encontrada")},
        {vdPesquisa2, DBEdit7, DBText_Categoria, 2, 2, QStringLiteral("Categoria Não Encontrada")},
        {vdPesquisa3, DBEdit2, DBText_Marca, 3, 2, QStringLiteral("Marca Não Encontrada")},
        {vdPesquisa4, DBEdit4, DBText_Modelo, 4, 2, QStringLiteral("Modelo Não Encontrado")},
        {vdPesquisa5, DBEdit6, DBText_Fornecedor, 5, 3, QStringLiteral("Fornecedor Não Encontrado")},
        {vdPesquisa6, DBEdit8, DBText_ObjetoCusto, 6, 2, QStringLiteral("Objeto de Custo Não Encontrado")},
        {vdPesquisa7, DBEdit9, DBText_Local, 7, 2, QStringLiteral("Local Não Encontrado")},
        {vdPesquisa8, DBEdit18, DBText_TipoBaixa, 8, 2, QStringLiteral("Tipo de baixa não encontrado")},
    };
    for (const Pesquisa& p : table) {
        components::TTarvossa* o = p.button->TarvossaOptions();
        o->SetConnection(conexao());
        o->SetPacketRecords(-1);
        o->SetResult(1);
        o->SetSQL(PesquisaSql(p.sql));
        o->SetDefault(p.column);
        o->SetResultDesc(p.column);
        o->SetReturn(p.edit);
        o->SetDescription(p.desc);
        o->SetMsgNotFound(p.notFound);
    }
    vdPesquisa5->TarvossaOptions()->SetWidth(600);
}

// --- helpers --------------------------------------------------------------------------------

bool TF_BemDetalhe::editando() const {
    return asset_.InEditMode();
}

bool TF_BemDetalhe::baixado() const {
    return !asset_.FieldByName(QStringLiteral("DATA_BAIXA"))->IsNull();
}

double TF_BemDetalhe::ValorResidualReavaliacao(const QVariant& vDataBase, double vIdBem) const {
    return assets::ValorResidualReavaliacao(vDataBase, vIdBem);
}

QVariant TF_BemDetalhe::valor(const QString& field) const {
    return asset_.FieldByName(field)->Value();
}

std::vector<TAbaBemDetalhe*> TF_BemDetalhe::abas() const {
    return {Depreciacao.get(), Ciap.get(), Agregados.get()};
}

bool TF_BemDetalhe::abasPermitemSair() {
    for (TAbaBemDetalhe* a : abas())
        if (!a->PodeSair()) return false;
    return true;
}

void TF_BemDetalhe::voltaAoBem() {
    // The equipment form may have moved the asset row or left changes on it; what was saved
    // before it stays saved.
    const bool editava = editando();
    asset_.Cancel();
    asset_.Locate(QStringLiteral("ID_BEM"), V_id_bem);
    if (editava) asset_.Edit();
}

void TF_BemDetalhe::ReloadPhoto(double idBem) {
    CDS_Foto.Close();
    CDS_Foto.SetParam(QStringLiteral("ID_BEM"), idBem);
    CDS_Foto.Open();
}

void TF_BemDetalhe::ShowModal() {
    showModal(this);
}

void TF_BemDetalhe::SalvaBem() {
    if (!editando()) return;
    // The asset's rules check the row before it is posted and send it after (U_BemRegras).
    try {
        asset_.Post();
    } catch (...) {
        // A row the database refused, or could not take at all (another user's lock), is still
        // the user's work: back into edit mode with its values, so that Grava sends it again and
        // Sair drops it like any unsaved change.
        if (!editando() && asset_.ChangeCount() > 0) asset_.Edit();
        throw;
    }
}

void TF_BemDetalhe::ReabreVeiculoEmEdicao() {
    Tipos->AbreVeiculo(valor(QStringLiteral("ID_BEM")));
    Tipos->EditaVeiculo(false);
}

void TF_BemDetalhe::SalvaBemEEdita() {
    if (!editando()) return;
    SalvaBem();
    asset_.Edit();
}

void TF_BemDetalhe::RelerBemEEdita() {
    if (!editando()) return;
    if (bemAlterado()) return SalvaBemEEdita();
    asset_.Cancel();
    asset_.Edit();
}

// --- showing --------------------------------------------------------------------------------

void TF_BemDetalhe::FormShow() {
    V_id_bem = valor(QStringLiteral("ID_BEM")).toDouble();
    // The list reloads the photo as it enters edit mode; a new asset must not show the photo of
    // the asset seen before it.
    if (asset_.State() == DataSetState::Insert) ReloadPhoto(V_id_bem);

    PageControl1->SetActivePage(TabAquisicao);
    if (DBEdit14->isEnabled() && isVisible()) DBEdit14->setFocus(Qt::OtherFocusReason);

    Tipos->AbreVeiculo(valor(QStringLiteral("ID_BEM")));
    Tipos->AbreEquipamento(valor(QStringLiteral("ID_BEM")));
    for (TAbaBemDetalhe* a : abas())
        a->Abre(valor(QStringLiteral("ID_BEM")));

    // What the kind boxes show for this row; equipment first, so that an asset with both kinds
    // ends with the vehicle selected.
    cbEquipamento->SetChecked(valor(QStringLiteral("EQUIPAMENTO")).toInt() == 1);
    cbVeiculo->SetChecked(valor(QStringLiteral("VEICULO")).toInt() == 1);
    rbEquipamento->SetChecked(cbEquipamento->Checked());
    rbVeiculo->SetChecked(cbVeiculo->Checked());

    PanelAtivacao->setVisible(session::RetornaConfig(QStringLiteral("ativar_bem_aquisicao")).toInt() == 0);

    const QList<QWidget*> codigos{DBEdit14, DBEdit7, DBEdit2, DBEdit4, DBEdit6, DBEdit8, DBEdit9, DBEdit17};
    const int calcular = valor(QStringLiteral("CALCULAR_DEPRECIACAO")).toInt();
    if (!baixado()) {
        session::HabilitaControles(this, true);
        for (QWidget* w : codigos)
            w->setEnabled(true);
        const bool daNota = valor(QStringLiteral("ORIGEM")).toString() == QStringLiteral("N");
        // Assets from a purchase invoice keep the invoice's acquisition data.
        DBEdit11->SetDataField(daNota ? QStringLiteral("NOTA_ENTRADA") : QStringLiteral("NUMERO_NOTA"));
        DBEdit11->SetReadOnly(daNota);
        DBEdit6->SetReadOnly(daNota);
        cxDBDateEdit1->SetReadOnly(daNota);
        DBEdit12->SetReadOnly(daNota);
        vdPesquisa5->setEnabled(!daNota);
        for (QWidget* w : {static_cast<QWidget*>(DBEdit11), static_cast<QWidget*>(DBEdit6),
                           static_cast<QWidget*>(cxDBDateEdit1), static_cast<QWidget*>(DBEdit12)})
            SetColor(w, daNota ? clMenu() : clWindow());
        TabDepreciacao->SetTabVisible(calcular == 1);
    } else {
        session::HabilitaControles(this, false);
        for (QWidget* w : codigos)
            w->setEnabled(false);
        B_Sair->setEnabled(true);
        b_HistoricoLocalizacao->setEnabled(true);
        TabDepreciacao->SetTabVisible(valor(QStringLiteral("VALOR_TOTAL_DEPRECIACAO")).toDouble() != 0 ||
                                      calcular == 1);
    }

    Habilita_Botoes();

    for (TAbaBemDetalhe* a : abas())
        a->AposMostrar();
}

void TF_BemDetalhe::Habilita_Botoes() {
    B_DetalhesInserir->setText(QStringLiteral("&Inserir"));
    B_DetalhesAlterar->setText(QStringLiteral("&Alterar"));
    const ClientDataSet& veiculos = Tipos->CDS_Veiculo;
    const ClientDataSet& equipamentos = Tipos->CDS_Equipamento;
    cbVeiculo->SetChecked(veiculos.Active() && !veiculos.IsEmpty());
    cbEquipamento->SetChecked(equipamentos.Active() && !equipamentos.IsEmpty());

    const bool veiculo = rbVeiculo->Checked();
    const ClientDataSet& k = veiculo ? veiculos : equipamentos;
    TCheckBox* c = veiculo ? static_cast<TCheckBox*>(cbVeiculo) : static_cast<TCheckBox*>(cbEquipamento);
    TRadioButton* r = veiculo ? rbVeiculo : rbEquipamento;
    const bool vazio = !k.Active() || k.IsEmpty();
    const bool ativo = !baixado();
    B_DetalhesInserir->setVisible(vazio);
    B_DetalhesInserir->setEnabled(r->Checked() && ativo);
    B_DetalhesAlterar->setVisible(!vazio);
    B_DetalhesAlterar->setEnabled(r->Checked());
    B_Excluir->setEnabled(c->Checked() && ativo);
}

bool TF_BemDetalhe::VerificaPermissoesFuncionario(const QString& vTipoBem) {
    QString coluna, palavra;
    if (vTipoBem == QStringLiteral("E")) {
        coluna = QStringLiteral("VISUALIZA_BENS_EQUIPAMENTOS");
        palavra = QStringLiteral("Equipamentos");
    } else if (vTipoBem == QStringLiteral("V")) {
        coluna = QStringLiteral("VISUALIZA_BENS_VEICULOS");
        palavra = QStringLiteral("Veículos");
    } else {
        return false;
    }
    const TPermissoesFuncionario permissoes = PermissoesFuncionario();
    const bool permitido = vTipoBem == QStringLiteral("E") ? permissoes.Equipamentos : permissoes.Veiculos;
    if (permitido) return true;
    showMessage(MessageKind::Warning, kTitulo,
                QStringLiteral("Atenção! Você não tem permissão para visualizar %1.\r"
                               "Verifique suas permissões no Cadastro de Entidades - Funcionários - Aba "
                               "\"Permissões\" -> \"Patrimônio\"")
                    .arg(palavra));
    return false;
}

int TF_BemDetalhe::BuscaFlagCategoriaPodeDeixarDataAtivacaoNull() {
    bool ok = false;
    const qint64 codigo = DBEdit7->Text().trimmed().toLongLong(&ok);
    if (!ok) return 0;
    Query q(conexao(), QStringLiteral("Q_Categoria"));
    q.SetSQL(QStringLiteral(
        "SELECT NAO_INFORMAR_DATA_ATIVACAO FROM VELDO_FIS.CATEGORIA WHERE ID_CATEGORIA = :CODIGO"));
    q.ParamByName(QStringLiteral("CODIGO")).SetAsInteger(codigo);
    q.Open();
    return q.IsEmpty() ? 0 : int(q.Fields(0)->AsInteger());
}

// --- kind buttons ---------------------------------------------------------------------------

void TF_BemDetalhe::B_DetalhesClick(QObject* Sender) {
    const bool veiculo = rbVeiculo->Checked();
    if (!VerificaPermissoesFuncionario(veiculo ? QStringLiteral("V") : QStringLiteral("E"))) return;
    if (asset_.FieldByName(QStringLiteral("DATA_AQUISICAO"))->IsNull()) {
        erro(QStringLiteral("Aba Aquisição campo data não pode ser nulo! "));
        PageControl1->SetActivePage(TabAquisicao);
        if (cxDBDateEdit1->isVisible()) cxDBDateEdit1->setFocus(Qt::OtherFocusReason);
        return;
    }
    SalvaBemEEdita();
    const bool novo = Sender == B_DetalhesInserir;
    const QVariant idBem = valor(QStringLiteral("ID_BEM"));

    // The fleet and maintenance modules list brands and models of their own; the asset's must be
    // visible there before its kind data can be kept.
    if (veiculo) {
        if (Tipos->FroMarca(valor(QStringLiteral("ID_MARCA_BEM"))).isNull()) {
            erro(QStringLiteral("A Marca informada não é Visível no Módulo de Frotas! "));
            DBEdit2->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (Tipos->FroModelo(valor(QStringLiteral("ID_MODELO_BEM"))).isNull()) {
            erro(QStringLiteral("O Modelo informado não é Visível no Módulo de Frotas! "));
            DBEdit4->setFocus(Qt::OtherFocusReason);
            return;
        }
        std::unique_ptr<QWidget> form;
        // Whatever the vehicle form did, the row shown is the one the database holds: what it
        // left unsaved is dropped with the reload.
        const auto depois = [this, &idBem, &form] {
            form.reset();
            Tipos->AbreVeiculo(idBem);
            Habilita_Botoes();
        };
        try {
            if (vehicleFormFactory()) form.reset(vehicleFormFactory()(*this));
            Tipos->EditaVeiculo(novo);
            if (form) showModal(form.get());
        } catch (...) {
            depois();
            throw;
        }
        depois();
        return;
    }
    if (asset_.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))->IsNull()) {
        showMessage(MessageKind::Warning, kTitulo, QStringLiteral("Objeto de Custo não Informado!"));
        DBEdit8->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (asset_.FieldByName(QStringLiteral("NUMERO_SERIE"))->IsNull()) {
        showMessage(MessageKind::Warning, kTitulo, QStringLiteral("Número de Série não Informado!"));
        DBEdit5->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (Tipos->ManModelo(valor(QStringLiteral("ID_MODELO_BEM"))).isNull()) {
        erro(QStringLiteral("O Modelo informado não é Visível no Módulo de Manutenção! "));
        DBEdit4->setFocus(Qt::OtherFocusReason);
        return;
    }
    std::unique_ptr<QWidget> form;
    // As for vehicles: the row shown afterwards is the one the database holds, and the list is
    // back on the asset shown (the equipment form may move it along the hierarchy).
    const auto depois = [this, &idBem, &form] {
        form.reset();
        voltaAoBem();
        Tipos->AbreEquipamento(idBem);
        Habilita_Botoes();
    };
    try {
        Tipos->EditaEquipamento(novo);
        if (equipmentFormFactory()) form.reset(equipmentFormFactory()(*this));
        if (form) showModal(form.get());
    } catch (...) {
        depois();
        throw;
    }
    depois();
}

void TF_BemDetalhe::B_ExcluirClick() {
    const bool veiculo = rbVeiculo->Checked();
    if (!VerificaPermissoesFuncionario(veiculo ? QStringLiteral("V") : QStringLiteral("E"))) return;
    SalvaBemEEdita();
    const QVariant idBem = valor(QStringLiteral("ID_BEM"));
    // Whatever happened, the rows shown are those the database holds: a delete it refused shows
    // the row again.
    const auto depois = [this, veiculo, &idBem] {
        if (veiculo)
            Tipos->AbreVeiculo(idBem);
        else
            Tipos->AbreEquipamento(idBem);
        Habilita_Botoes();
    };
    try {
        if (veiculo) {
            if (pergunta(QStringLiteral("Deseja excluir os dados do Veículo? "))) Tipos->ExcluiVeiculo();
        } else {
            if (pergunta(QStringLiteral("Deseja excluir os dados do Equipamento? ")))
                Tipos->ExcluiEquipamento();
        }
    } catch (...) {
        depois();
        throw;
    }
    depois();
}

// --- toolbar and closing --------------------------------------------------------------------

void TF_BemDetalhe::B_NovoClick() {
    if (!abasPermitemSair()) return;
    SalvaBem();
    asset_.Insert();
    if (DBEdit14->isEnabled() && isVisible()) DBEdit14->setFocus(Qt::OtherFocusReason);
    FormShow();
}

void TF_BemDetalhe::B_GravaClick() {
    if (!abasPermitemSair()) return;
    SalvaBem();
    close();
}

void TF_BemDetalhe::B_SairClick() {
    if (!abasPermitemSair()) return;
    saindo_ = true;
    auto fim = qScopeGuard([this] { saindo_ = false; });
    if (!close()) return;
    if (editando()) asset_.Cancel();
    // A save the database refused left its change waiting in the data set: Sair drops it too.
    if (asset_.ChangeCount() > 0) asset_.CancelUpdates();
}

void TF_BemDetalhe::closeEvent(QCloseEvent* e) {
    if (!saindo_ && (!abasPermitemSair() || !fechamentoConfirmado())) return e->ignore();
    TCF_DetailGrid7::closeEvent(e);
}

bool TF_BemDetalhe::fechamentoConfirmado() {
    if (!editando()) return true;
    // Left in its mode, the row would be posted by the next move of the list, saving what the
    // user walked away from: the close box saves or drops, as the user says, and never leaves it.
    if (!guarded([this] { asset_.UpdateRecord(); })) return false;
    if (bemAlterado() || asset_.ChangeCount() > 0) {
        switch (showMessage(MessageKind::YesNoCancel, QCoreApplication::applicationName(),
                            QStringLiteral("Deseja gravar os dados alterados ?"))) {
        case MessageResult::Yes:
            return guarded([this] { SalvaBem(); });
        case MessageResult::No:
            break;
        default:
            return false;
        }
    }
    asset_.Cancel();
    if (asset_.ChangeCount() > 0) asset_.CancelUpdates();
    return true;
}

bool TF_BemDetalhe::bemAlterado() const {
    if (asset_.State() != DataSetState::Edit) return asset_.Modified();
    // The summary and the category's flag are recomputed on every edit; only a stored column the
    // user (or a rule acting for the user) changed is worth the question.
    for (int i = 0; i < asset_.FieldCount(); ++i) {
        const platform::db::Field* f = asset_.Fields(i);
        if ((f->ProviderFlags() & platform::db::pfInUpdate) && f->Value() != f->OldValue()) return true;
    }
    return false;
}

void TF_BemDetalhe::FocaCampo(const QString& field, const platform::db::DataSource* source) {
    if (!source) source = &assetSource_;
    for (QWidget* w : findChildren<QWidget*>()) {
        const auto* c = dynamic_cast<const platform::ui::TDataControl*>(w);
        if (!c || c->DataSource() != source || c->DataField().compare(field, Qt::CaseInsensitive) != 0 ||
            !w->isEnabled() || w->focusPolicy() == Qt::NoFocus)
            continue;
        // Every page between the form and the control comes to the front, inner ones last.
        QList<TTabSheet*> paginas;
        for (QWidget* p = w->parentWidget(); p && p != this; p = p->parentWidget())
            if (auto* t = dynamic_cast<TTabSheet*>(p)) paginas.prepend(t);
        for (TTabSheet* t : paginas) {
            if (!t->TabVisible()) return;
            t->PageControl()->SetActivePage(t);
        }
        if (!w->isVisibleTo(this)) return;
        w->setFocus(Qt::OtherFocusReason);
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
        return;
    }
}

void TF_BemDetalhe::SelecionaAba(const QString& name) {
    auto* t = findChild<TTabSheet*>(name);
    if (t && t->TabVisible()) t->PageControl()->SetActivePage(t);
}

void TF_BemDetalhe::MostraRecusa(const TRecusa& recusa, const platform::db::DataSource* fonte) {
    showMessage(recusa.Tipo, appTitle(), recusa.Mensagem);
    if (!recusa.Aba.isEmpty()) SelecionaAba(recusa.Aba);
    if (recusa.Campo.isEmpty()) return;
    const bool daFonte = fonte && fonte->dataSet() && fonte->dataSet()->FindField(recusa.Campo);
    FocaCampo(recusa.Campo, daFonte ? fonte : nullptr);
}

bool TF_BemDetalhe::AtivacaoVisivel() const {
    return !PanelAtivacao->isHidden();
}

bool TF_BemDetalhe::VeiculoSelecionado() const {
    return rbVeiculo->Checked();
}

void TF_BemDetalhe::GravaFoto() {
    if (!CDS_Foto.Active() || CDS_Foto.IsEmpty()) return;
    if (CDS_Foto.State() != DataSetState::Edit) CDS_Foto.Edit();
    CDS_Foto.Post();
}

// --- tabs and fields ------------------------------------------------------------------------

void TF_BemDetalhe::PageControl1Change() {
    // A photo is stored on the asset's row, which must exist first.
    if (PageControl1->ActivePage() == TabFoto && asset_.State() == DataSetState::Insert) SalvaBemEEdita();
    for (TAbaBemDetalhe* a : abas())
        a->Entra(PageControl1->ActivePage());
}

void TF_BemDetalhe::DBEdit2Exit() {
    if (!DBEdit2->Text().isEmpty() && !DBEdit4->Text().isEmpty()) DBEdit4Exit();
}

void TF_BemDetalhe::DBEdit4Exit() {
    const QString codigo = DBEdit4->Text().trimmed();
    if (codigo.isEmpty()) return;
    // The model must belong to the brand; the save checks that, here only unknown codes go.
    bool ok = false;
    const double numero = codigo.toDouble(&ok);
    const bool existe =
        ok && !session::RetornaCampo(QStringLiteral("VELDO_FIS.MODELO_BEM"), QStringLiteral("ID_MODELO_BEM"),
                                     QStringLiteral("CODIGO_MODELO_BEM"), QString(), numero)
                   .isNull();
    if (existe) return;
    if (!editando()) asset_.Edit();
    asset_.FieldByName(QStringLiteral("CODIGO_MODELO_BEM"))->Clear();
}

void TF_BemDetalhe::vdPesquisa4Param() {
    if (DBEdit2->Text().trimmed().isEmpty() && !DBEdit4->Text().trimmed().isEmpty()) {
        erro(QStringLiteral("Informe a Marca para pesquisar o Modelo correspondente."));
        DBEdit4->setFocus(Qt::OtherFocusReason);
        platform::db::Abort();
    }
    const QString marca = asset_.FieldByName(QStringLiteral("CODIGO_MARCA_BEM"))->AsString().trimmed();
    if (marca.isEmpty()) return;
    const QVariant id =
        session::RetornaCampo(QStringLiteral("VELDO_FIS.MARCA_BEM"), QStringLiteral("ID_MARCA_BEM"),
                              QStringLiteral("CODIGO_MARCA_BEM"), QString(), marca.toDouble());
    auto& p = vdPesquisa4->TarvossaOptions()->Params().ParamByName(QStringLiteral("Id_Marca_Bem"));
    if (id.isNull())
        p.SetAsFloat(0);
    else
        p.SetAsFloat(id.toDouble());
}

void TF_BemDetalhe::vdPesquisa7Param() {
    // Without a cost object only locations free of any cost object are offered.
    const double objeto = asset_.FieldByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))->AsFloat();
    vdPesquisa7->TarvossaOptions()
        ->Params()
        .ParamByName(QStringLiteral("CODIGO_OBJETO_CUSTO"))
        .SetAsFloat(objeto);
}

void TF_BemDetalhe::DBEdit8Change() {
    if (DBEdit8->Text().isEmpty()) DBText_ObjetoCusto->setText(QStringLiteral(" "));
}

void TF_BemDetalhe::DBEdit9Change() {
    if (DBEdit9->Text().isEmpty()) DBText_Local->setText(QStringLiteral(" "));
}

void TF_BemDetalhe::DBEdit6Exit() {
    // Only a warning: the save refuses an inactive supplier, typing on is still allowed.
    try {
        const double fornecedor = asset_.FieldByName(QStringLiteral("CODIGO_FORNECEDOR"))->AsFloat();
        if (fornecedor != 0 && FornecedorInativo(fornecedor))
            erro(QStringLiteral("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o "
                                "Cadastro de Entidades! "));
    } catch (const std::exception&) {
    }
}

void TF_BemDetalhe::DBEdit17Exit() {
    // A name no employee has is free text, as the save lets it pass.
    try {
        if (ResponsavelInativo(asset_.FieldByName(QStringLiteral("RESPONSAVEL"))->AsString()))
            erro(QStringLiteral("Atenção! Esse Responsável encontra-se inativado no Sistema. Verificar o "
                                "Cadastro de Entidades! "));
    } catch (const std::exception&) {
    }
}

void TF_BemDetalhe::DBEdit17KeyDown(int& Key) {
    if (Key == Qt::Key_F3 && b_responsabel->isEnabled()) b_responsabel->Click();
}

void TF_BemDetalhe::b_responsabelClick() {
    DBEdit17->setFocus(Qt::OtherFocusReason);
    const QVariant nome = components::F_PesquisaGlobal7->Open(
        QStringLiteral("SELECT /*PRG# 7687*/ F.CODIGO_FUNCIONARIO \"Código\", F.NOME \"Nome\"\n"
                       "  FROM VELDO_RH.FUNCIONARIO F\n"
                       "  JOIN VELDO_VEN.V_ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE"),
        2, 1, 1, components::pgWordSearch, QString());
    if (!nome.isValid() || nome.isNull()) return;
    if (!editando()) asset_.Edit();
    asset_.FieldByName(QStringLiteral("RESPONSAVEL"))->SetValue(nome);
}

// --- photo ----------------------------------------------------------------------------------

void TF_BemDetalhe::B_Nova_FotoClick() {
    try {
        SalvaBemEEdita();
        const QString arquivo = OPPicture ? OPPicture(this) : QString();
        if (arquivo.isNull()) return;
        if (!CDS_Foto.Active()) ReloadPhoto(valor(QStringLiteral("ID_BEM")).toDouble());
        CDS_Foto.Edit();
        if (!arquivo.isEmpty()) session::CarregaImagem(CDS_Foto, QStringLiteral("FOTO"), arquivo);
        CDS_Foto.Post();
    } catch (const platform::db::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(QStringLiteral("Erro na Imagem ") + QString::fromUtf8(e.what()));
    }
}

void TF_BemDetalhe::B_Exclui_FotoClick() {
    try {
        SalvaBemEEdita();
        if (!pergunta(QStringLiteral("Deseja excluir esta Foto?"))) return;
        if (!CDS_Foto.Active()) ReloadPhoto(valor(QStringLiteral("ID_BEM")).toDouble());
        CDS_Foto.Edit();
        CDS_Foto.FieldByName(QStringLiteral("FOTO"))->Clear();
        CDS_Foto.Post();
    } catch (const platform::db::EAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(QStringLiteral("Erro ao Excluir ") + QString::fromUtf8(e.what()));
    }
}

// --- registration ---------------------------------------------------------------------------

void SetVehicleFormFactory(TBemVeiculoFactory factory) {
    vehicleFormFactory() = std::move(factory);
}

void SetEquipmentFormFactory(TBemEquipamentoFactory factory) {
    equipmentFormFactory() = std::move(factory);
}

void RegistraBemDetalhe() {
    SetDetailFormFactory([](TF_Bem& owner) -> TBemDetailForm* {
        auto* f = new TF_BemDetalhe(owner.Main_CDS, owner.Main_DTS, &owner);
        // Owned by the list, yet a window of its own.
        f->setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
        return f;
    });
}

} // namespace assets
