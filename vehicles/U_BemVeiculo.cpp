#include "vehicles/U_BemVeiculo.h"

#include "assets/ControlesDetalhe.h"
#include "assets/U_Bem.h"
#include "assets/U_BemDetalhe.h"
#include "platform/db/ClientDataSet.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"
#include "vehicles/RegrasVeiculo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vehicles {

using namespace platform::ui;
using assets::controles::codeRow;
using assets::controles::label;
using assets::controles::named;
using assets::controles::pesquisa;
using platform::db::DataSetState;

TF_BemVeiculo* F_BemVeiculo = nullptr;

namespace {

bool vazio(const QVariant& v) {
    return v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

// --- construction ---------------------------------------------------------------------------

TF_BemVeiculo::TF_BemVeiculo(assets::TF_BemDetalhe& owner) : TCF_DetailGrid7(&owner), owner_(owner) {
    setObjectName(QStringLiteral("F_BemVeiculo"));
    SetCaption(QStringLiteral("Veículo"));
    // Owned by the detail form, yet a window of its own.
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    F_BemVeiculo = this;

    // This form only edits rows it is given; a new row is the detail form's to start.
    B_Novo->hide();
    Novo1->setVisible(false);
    Novo1->setEnabled(false);

    platform::db::DataSource* fonte = &veiculo();
    const auto dbEdit = [fonte](const QString& name, const QString& field, QWidget* parent, int width = 0) {
        return assets::controles::dbEdit(name, field, parent, fonte, width);
    };
    const auto dbText = [fonte](const QString& name, const QString& field, QWidget* parent) {
        return assets::controles::dbText(name, field, parent, fonte);
    };

    auto* main = new QVBoxLayout(ClientArea);
    main->setContentsMargins(6, 6, 6, 6);

    // --- header ---
    auto* header = new QWidget(ClientArea);
    auto* hg = new QGridLayout(header);
    hg->setContentsMargins(0, 0, 0, 0);
    Label1 = label(QStringLiteral("Grupo"), header);
    DBEdit2 = dbEdit(QStringLiteral("DBEdit2"), QStringLiteral("CODIGO_GRUPO"), header, 60);
    vdPesquisa1 = pesquisa(QStringLiteral("vdPesquisa1"), header);
    DBText_Grupo = dbText(QStringLiteral("DBText_Grupo"), QStringLiteral("DESCRICAO_GRUPO"), header);
    codeRow(hg, 0, Label1, DBEdit2, vdPesquisa1, DBText_Grupo);
    Label2 = label(QStringLiteral("Denominação"), header);
    DBEdit3 = dbEdit(QStringLiteral("DBEdit3"), QStringLiteral("CODIGO_DENOMINACAO"), header, 60);
    vdPesquisa2 = pesquisa(QStringLiteral("vdPesquisa2"), header);
    DBText_Denominacao =
        dbText(QStringLiteral("DBText_Denominacao"), QStringLiteral("DESCRICAO_DENOMINACAO"), header);
    codeRow(hg, 1, Label2, DBEdit3, vdPesquisa2, DBText_Denominacao);
    Label3 = label(QStringLiteral("Tipo"), header);
    DBEdit7 = dbEdit(QStringLiteral("DBEdit7"), QStringLiteral("CODIGO_TIPO"), header, 60);
    vdPesquisa3 = pesquisa(QStringLiteral("vdPesquisa3"), header);
    DBText_Tipo = dbText(QStringLiteral("DBText_Tipo"), QStringLiteral("DESCRICAO_TIPO"), header);
    codeRow(hg, 2, Label3, DBEdit7, vdPesquisa3, DBText_Tipo);
    main->addWidget(header);

    // --- pages ---
    PageControl1 = named(new TPageControl(ClientArea), QStringLiteral("PageControl1"));
    // Wide enough for every page's tab to show at once.
    PageControl1->setMinimumWidth(640);
    main->addWidget(PageControl1, 1);
    const auto page = [this](const QString& name, const QString& caption) {
        return named(new TTabSheet(PageControl1, caption), name);
    };

    TabCaracteristicas = page(QStringLiteral("TabCaracteristicas"), QStringLiteral("Características"));
    {
        QWidget* p = TabCaracteristicas;
        auto* g = new QGridLayout(p);
        int row = 0;
        DBEdit14 = dbEdit(QStringLiteral("DBEdit14"), QStringLiteral("CODIGO_COR"), p, 60);
        vdPesquisa4 = pesquisa(QStringLiteral("vdPesquisa4"), p);
        DBText_Cor = dbText(QStringLiteral("DBText_Cor"), QStringLiteral("DESCRICAO_COR"), p);
        codeRow(g, row++, label(QStringLiteral("Cor"), p), DBEdit14, vdPesquisa4, DBText_Cor);
        DBEdit15 = dbEdit(QStringLiteral("DBEdit15"), QStringLiteral("CODIGO_PROPRIETARIO"), p, 60);
        vdPesquisa5 = pesquisa(QStringLiteral("vdPesquisa5"), p);
        DBText_Proprietario =
            dbText(QStringLiteral("DBText_Proprietario"), QStringLiteral("DESCRICAO_PROPRIETARIO"), p);
        codeRow(g, row++, label(QStringLiteral("Proprietário"), p), DBEdit15, vdPesquisa5,
                DBText_Proprietario);
        edtTipoRodado = dbEdit(QStringLiteral("edtTipoRodado"), QStringLiteral("TIPO_RODADO"), p, 60);
        vdPesquisaTipoRodado = pesquisa(QStringLiteral("vdPesquisaTipoRodado"), p);
        DBText_TipoRodado =
            dbText(QStringLiteral("DBText_TipoRodado"), QStringLiteral("DESCRICAO_TIPO_RODADO"), p);
        codeRow(g, row++, label(QStringLiteral("Tipo Rodado"), p), edtTipoRodado, vdPesquisaTipoRodado,
                DBText_TipoRodado);
        edtTipoCarroceria =
            dbEdit(QStringLiteral("edtTipoCarroceria"), QStringLiteral("TIPO_CARROCERIA"), p, 60);
        vdPesquisaTipoCarroceria = pesquisa(QStringLiteral("vdPesquisaTipoCarroceria"), p);
        DBText_TipoCarroceria =
            dbText(QStringLiteral("DBText_TipoCarroceria"), QStringLiteral("DESCRICAO_TIPO_CARROCERIA"), p);
        codeRow(g, row++, label(QStringLiteral("Tipo Carroceria"), p), edtTipoCarroceria,
                vdPesquisaTipoCarroceria, DBText_TipoCarroceria);

        const auto linha = [&](const QString& caption, QWidget* a, const QString& unidade = {},
                               QWidget* b = nullptr, const QString& unidadeB = {}) {
            g->addWidget(label(caption, p), row, 0);
            auto* h = new QHBoxLayout;
            h->addWidget(a);
            if (!unidade.isEmpty()) h->addWidget(label(unidade, p));
            if (b) h->addWidget(b);
            if (!unidadeB.isEmpty()) h->addWidget(label(unidadeB, p));
            h->addStretch();
            g->addLayout(h, row++, 1);
        };
        edtAnoModelo = dbEdit(QStringLiteral("edtAnoModelo"), QStringLiteral("ANO_MODELO"), p, 80);
        linha(QStringLiteral("Ano/Modelo"), edtAnoModelo);
        edtPlaca = dbEdit(QStringLiteral("edtPlaca"), QStringLiteral("NUMERO_PLACA"), p, 100);
        linha(QStringLiteral("Placa"), edtPlaca);
        edtChassis = dbEdit(QStringLiteral("edtChassis"), QStringLiteral("NUMERO_CHASSIS"), p, 200);
        linha(QStringLiteral("Chassis"), edtChassis);
        edtCapacidadeCarga =
            dbEdit(QStringLiteral("edtCapacidadeCarga"), QStringLiteral("CAPACIDADE_CARGA"), p, 100);
        edtCapacidadeM3 = dbEdit(QStringLiteral("edtCapacidadeM3"), QStringLiteral("CAPACIDADE_M3"), p, 80);
        linha(QStringLiteral("Cap. Carga"), edtCapacidadeCarga, QStringLiteral("Kg"), edtCapacidadeM3,
              QStringLiteral("M³"));
        edtNumeroPatrimonio =
            dbEdit(QStringLiteral("edtNumeroPatrimonio"), QStringLiteral("NUMERO_PATRIMONIO"), p, 120);
        linha(QStringLiteral("Nr Patrimônio"), edtNumeroPatrimonio);
        edtNumeroMotor = dbEdit(QStringLiteral("edtNumeroMotor"), QStringLiteral("NUMERO_MOTOR"), p, 200);
        linha(QStringLiteral("Nr Motor"), edtNumeroMotor);
        edtCidadePlaca = dbEdit(QStringLiteral("edtCidadePlaca"), QStringLiteral("CIDADE_PLACA"), p, 200);
        edtUfPlaca = dbEdit(QStringLiteral("edtUfPlaca"), QStringLiteral("UF_PLACA"), p, 40);
        edtCidadePlaca->CharCase = ecUpperCase;
        edtUfPlaca->CharCase = ecUpperCase;
        linha(QStringLiteral("Cidade / UF Placa"), edtCidadePlaca, {}, edtUfPlaca);
        edtRntrc = dbEdit(QStringLiteral("edtRntrc"), QStringLiteral("RNTRC"), p, 120);
        linha(QStringLiteral("RNTRC"), edtRntrc);
        edtTara = dbEdit(QStringLiteral("edtTara"), QStringLiteral("TARA_KG"), p, 100);
        linha(QStringLiteral("Tara"), edtTara, QStringLiteral("Kg"));
        edtRenavam = dbEdit(QStringLiteral("edtRenavam"), QStringLiteral("RENAVAM"), p, 140);
        linha(QStringLiteral("RENAVAM"), edtRenavam);
        edtCarimboRecepcao =
            dbEdit(QStringLiteral("edtCarimboRecepcao"), QStringLiteral("CARIMBO_RECEPCAO"), p, 140);
        edtCarimboRecepcao->CharCase = ecUpperCase;
        linha(QStringLiteral("Carimbo Recepção"), edtCarimboRecepcao);
        g->setRowStretch(row, 1);
    }

    TabDadosTecnicos = page(QStringLiteral("TabDadosTecnicos"), QStringLiteral("Dados Técnicos"));
    {
        QWidget* p = TabDadosTecnicos;
        auto* g = new QGridLayout(p);
        int row = 0;
        DBEdit28 = dbEdit(QStringLiteral("DBEdit28"), QStringLiteral("CODIGO_MATERIAL"), p, 60);
        vdPesquisa6 = pesquisa(QStringLiteral("vdPesquisa6"), p);
        DBText_Material = dbText(QStringLiteral("DBText_Material"), QStringLiteral("NOME_MATERIAL"), p);
        codeRow(g, row++, label(QStringLiteral("Tipo Combustível"), p), DBEdit28, vdPesquisa6,
                DBText_Material);
        const auto campo = [&](const QString& caption, const QString& name, const QString& field) {
            auto* e = dbEdit(name, field, p, 120);
            e->setAlignment(Qt::AlignRight);
            codeRow(g, row++, label(caption, p), e, nullptr, nullptr);
            return e;
        };
        edtMediaConsumo = campo(QStringLiteral("Média Consumo Comb."), QStringLiteral("edtMediaConsumo"),
                                QStringLiteral("MEDIA_CONSUMO"));
        edtPercentualRemonta =
            campo(QStringLiteral("Perc. Diesel X Lubrif."), QStringLiteral("edtPercentualRemonta"),
                  QStringLiteral("PERCENTUAL_REMONTA"));
        edtCapacidadeTanque =
            campo(QStringLiteral("Capacidade Tanque"), QStringLiteral("edtCapacidadeTanque"),
                  QStringLiteral("CAPACIDADE_TANQUE"));
        edtVidaUtil = campo(QStringLiteral("Vida Útil Acumulada"), QStringLiteral("edtVidaUtil"),
                            QStringLiteral("VIDA_UTIL"));
        rgMedidor = named(new TcxDBRadioGroup(QStringLiteral("Medidor"), p), QStringLiteral("rgMedidor"));
        rgMedidor->SetColumns(3);
        rgMedidor->SetItems(
            std::vector<TcxRadioGroupItem>{{QStringLiteral("Odometro"), QStringLiteral("O")},
                                           {QStringLiteral("Horimetro"), QStringLiteral("H")},
                                           {QStringLiteral("Não Possui"), QStringLiteral("N")}});
        rgMedidor->SetDataSource(fonte);
        rgMedidor->SetDataField(QStringLiteral("ODOMETRO_HORIMETRO"));
        g->addWidget(rgMedidor, row++, 0, 1, 2);
        edtUltimaLeitura =
            campo(QStringLiteral("Última Leitura Portaria"), QStringLiteral("edtUltimaLeitura"),
                  QStringLiteral("ULTIMO_ODOMETRO_HORIMETRO"));
        gbMetaConsumo = named(new TGroupBox(QStringLiteral("Meta Consumo Combustível / KM"), p),
                              QStringLiteral("gbMetaConsumo"));
        gbMetaConsumo->setMinimumHeight(160);
        {
            auto* l = new QVBoxLayout(gbMetaConsumo);
            AbaMetaConsumo = new TAbaMetaConsumo(*fonte, gbMetaConsumo);
            l->addWidget(AbaMetaConsumo);
        }
        g->addWidget(gbMetaConsumo, row++, 0, 1, 2);
        g->setRowStretch(row, 1);
    }

    const auto preenche = [](QWidget* pagina, QWidget* conteudo) {
        auto* l = new QVBoxLayout(pagina);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(conteudo);
    };
    TabFotos = page(QStringLiteral("TabFotos"), QStringLiteral("Fotos"));
    AbaFotos = new TAbaFotos(*fonte, TabFotos);
    preenche(TabFotos, AbaFotos);
    TabPlanos = page(QStringLiteral("TabPlanos"), QStringLiteral("Planos Manutenção"));
    AbaPlanos = new TAbaPlanos(TabPlanos);
    preenche(TabPlanos, AbaPlanos);
    TabFerramentas = page(QStringLiteral("TabFerramentas"), QStringLiteral("Ferramentas"));
    AbaFerramentas = new TAbaFerramentas(*fonte, TabFerramentas);
    preenche(TabFerramentas, AbaFerramentas);
    TabPneus = page(QStringLiteral("TabPneus"), QStringLiteral("Pneus"));
    {
        auto* l = new QVBoxLayout(TabPneus);
        l->setContentsMargins(0, 0, 0, 0);
        AbaPneus = named(new TAbaPneus(TabPneus), QStringLiteral("AbaPneus"));
        l->addWidget(AbaPneus);
    }
    TabConjunto = page(QStringLiteral("TabConjunto"), QStringLiteral("Conjunto"));
    AbaConjunto = new TAbaConjunto(
        *fonte, [this] { return owner_.AssetCDS().FieldByName(QStringLiteral("ID_BEM"))->AsFloat(); },
        TabConjunto);
    preenche(TabConjunto, AbaConjunto);
    // The tools' menu serves the plans and the rig history too, and acts on the tools there.
    for (QWidget* w : {static_cast<QWidget*>(AbaPlanos->cxGridPlanos),
                       static_cast<QWidget*>(AbaConjunto->cxGridHistorico)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& at) { AbaFerramentas->PopupMenu2->popup(w->mapToGlobal(at)); });
    }

    // --- handlers ---
    OnShow = [this](QObject*) { FormShow(); };
    B_Grava->OnClick = [this](QObject*) { B_GravaClick(); };
    B_Novo->OnClick = [this](QObject*) { B_NovoClick(); };
    OnClose = [this](QObject*) { FormClose(); };
    PageControl1->OnChange = [this](QObject*) { PageControl1Change(); };
    connect(Sair1, &QAction::triggered, this, [this] { B_Sair->Click(); });
    // Set before the search buttons wrap them: they run after the code check, and only for a
    // code typed.
    DBEdit3->OnExit = [this](QObject*) { DBEdit3Exit(); };
    DBEdit7->OnExit = [this](QObject*) { DBEdit7Exit(); };
    setupSearches();

    resize(720, 560);
}

TF_BemVeiculo::~TF_BemVeiculo() {
    if (F_BemVeiculo == this) F_BemVeiculo = nullptr;
}

platform::db::DataSource& TF_BemVeiculo::veiculo() const {
    return owner_.Tipos->DTS_Veiculo;
}

QStringList TF_BemVeiculo::PesquisaSql(int button) {
    const auto prg = [](const char* codigo, const char* descricao, const char* alias, const char* tabela) {
        return QStringLiteral("SELECT /*PRG# 7691*/ %1 \"Código\", %2 \"%3\" FROM %4")
            .arg(QLatin1String(codigo), QLatin1String(descricao), QString::fromUtf8(alias),
                 QLatin1String(tabela));
    };
    switch (button) {
    case 1:
        return {prg("G.CODIGO_GRUPO", "G.DESCRICAO", "Grupo", "VELDO_FRO.GRUPO G")};
    case 2:
        return {prg("G.CODIGO_DENOMINACAO", "G.DESCRICAO", "Denominação", "VELDO_FRO.DENOMINACAO G")};
    case 3:
        return {prg("G.CODIGO_TIPO", "G.DESCRICAO", "Tipo", "VELDO_FRO.TIPO_FROTA G")};
    case 4:
        return {prg("G.CODIGO_COR", "G.DESCRICAO", "Cor", "VELDO_FRO.COR G")};
    case 5:
        return {prg("G.CODIGO_PROPRIETARIO", "G.DESCRICAO", "Proprietário", "VELDO_FRO.PROPRIETARIO G")};
    case 6:
        return {QStringLiteral("SELECT TR.CODIGO_TIPO \"Código\", TR.DESCRICAO \"Patrimônio\" FROM "
                               "VELDO_FIS.V_CTE_TIPO_RODADO TR")};
    case 7:
        return {QStringLiteral("SELECT TC.CODIGO_TIPO \"Código\", TC.DESCRICAO \"Patrimônio\" FROM "
                               "VELDO_FIS.V_CTE_TIPO_CARROCERIA TC")};
    case 8:
        // Only fuels are offered.
        return {prg("M.CODIGO_MATERIAL", "M.NOME", "Nome", "VELDO_MAT.MATERIAL M"),
                QStringLiteral(" WHERE M.TIPO_PRODUTO = 'C'")};
    default:
        return {};
    }
}

void TF_BemVeiculo::setupSearches() {
    struct Pesquisa {
        components::TvdPesquisa* button;
        TEdit* edit;
        QLabel* desc;
        int sql;
        int defaultColumn;
        QString notFound;
    };
    const Pesquisa table[] = {
        {vdPesquisa1, DBEdit2, DBText_Grupo, 1, 2, QStringLiteral("Grupo Não Encontrado")},
        {vdPesquisa2, DBEdit3, DBText_Denominacao, 2, 2, QStringLiteral("Denominação Não Encontrada")},
        {vdPesquisa3, DBEdit7, DBText_Tipo, 3, 1, QStringLiteral("Tipo Não Encontrado")},
        {vdPesquisa4, DBEdit14, DBText_Cor, 4, 2, QStringLiteral("Cor Não Encontrada")},
        {vdPesquisa5, DBEdit15, DBText_Proprietario, 5, 2, QStringLiteral("Proprietário Não Encontrado")},
        {vdPesquisaTipoRodado, edtTipoRodado, DBText_TipoRodado, 6, 2,
         QStringLiteral("Tipo Rodado Não Encontrado")},
        {vdPesquisaTipoCarroceria, edtTipoCarroceria, DBText_TipoCarroceria, 7, 2,
         QStringLiteral("Tipo Carroceria Não Encontrado")},
        {vdPesquisa6, DBEdit28, DBText_Material, 8, 2, QStringLiteral("Tipo Combustível Não Encontrado")},
    };
    for (const Pesquisa& p : table) {
        components::TTarvossa* o = p.button->TarvossaOptions();
        o->SetConnection(&session::mainConnection());
        o->SetPacketRecords(-1);
        o->SetResult(1);
        o->SetResultDesc(2);
        o->SetDefault(p.defaultColumn);
        o->SetSQL(PesquisaSql(p.sql));
        o->SetReturn(p.edit);
        o->SetDescription(p.desc);
        o->SetMsgNotFound(p.notFound);
    }
}

// --- behaviour ------------------------------------------------------------------------------

void TF_BemVeiculo::FormShow() {
    const platform::db::ClientDataSet& bem = owner_.AssetCDS();
    SetCaption(QStringLiteral("Veículo: ") + bem.FieldByName(QStringLiteral("CODIGO_BEM"))->AsString() +
               QStringLiteral(" - ") + bem.FieldByName(QStringLiteral("DESCRICAO"))->AsString());
    PageControl1->SetActivePageIndex(0);

    const QDate hoje = session::DataServidor().date();
    const double codigo = veiculo().dataSet()->FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->AsFloat();
    AbaFerramentas->Abre(codigo);
    AbaFotos->Abre(codigo);
    AbaPlanos->Abre(codigo);
    AbaConjunto->Abre(codigo, hoje);
    AbaMetaConsumo->Abre(codigo);

    // The mode is decided once: a written-off vehicle is only looked at.
    if (bem.FieldByName(QStringLiteral("DATA_BAIXA"))->IsNull()) {
        session::HabilitaControles(this, true);
        Grava1->setEnabled(true);
        DBEdit2->setEnabled(true);
        DBEdit3->setEnabled(true);
        DBEdit3Exit();
        for (QWidget* w : {static_cast<QWidget*>(DBEdit7), static_cast<QWidget*>(DBEdit14),
                           static_cast<QWidget*>(DBEdit15), static_cast<QWidget*>(DBEdit28)})
            w->setEnabled(true);
        const auto* ds = veiculo().dataSet();
        edtTipoRodado->setEnabled(vazio(ds->FieldByName(QStringLiteral("DENOMINACAO_TIPO_RODADO"))->Value()));
        edtTipoCarroceria->setEnabled(
            vazio(ds->FieldByName(QStringLiteral("DENOMINACAO_TIPO_CARROCERIA"))->Value()));
    } else {
        session::HabilitaControles(this, false);
        // Its shortcut calls the button's handler directly: it goes with the button.
        Grava1->setEnabled(false);
        B_Sair->setEnabled(true);
        for (QWidget* w : {static_cast<QWidget*>(DBEdit2), static_cast<QWidget*>(DBEdit3),
                           static_cast<QWidget*>(DBEdit7), static_cast<QWidget*>(DBEdit14),
                           static_cast<QWidget*>(DBEdit15), static_cast<QWidget*>(DBEdit28),
                           static_cast<QWidget*>(edtTipoRodado), static_cast<QWidget*>(edtTipoCarroceria)})
            w->setEnabled(false);
    }
    // Shown only: the gate reading comes from the fleet module's own records.
    edtUltimaLeitura->setEnabled(false);

    const platform::db::DataSet* ds = veiculo().dataSet();
    AbaPneus->AbrePneus(ds->FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->AsFloat());
    if (!ds->FieldByName(QStringLiteral("TIPO_FROTA"))->IsNull()) MontaPneus();

    // Read in both modes: a permitted user keeps the goals of a written-off vehicle.
    vUsuarioPermissaoMeta = PermissaoMeta();
    AbaMetaConsumo->SetPermissao(vUsuarioPermissaoMeta);
    AbaConjunto->MostraMotoristaECategoria();
}

void TF_BemVeiculo::DBEdit3Exit() {
    const auto libera = [this](TEdit* edit, components::TvdPesquisa* botao, bool livre) {
        edit->setEnabled(livre);
        botao->setEnabled(livre);
    };
    const auto liberaTudo = [&] {
        libera(edtTipoRodado, vdPesquisaTipoRodado, true);
        libera(edtTipoCarroceria, vdPesquisaTipoCarroceria, true);
    };
    if (DBEdit3->Text().trimmed().isEmpty()) return liberaTudo();
    platform::db::DataSet* ds = veiculo().dataSet();
    const auto padrao = PadraoDenominacao(ds->FieldByName(QStringLiteral("CODIGO_DENOMINACAO"))->Value());
    if (!padrao) return liberaTudo();
    // What the denomination fixes is the vehicle's, and not the user's to change.
    const auto impoe = [&](const QVariant& tipo, const QVariant& descricao, const char* campo,
                           const char* campoDescricao, TEdit* edit, components::TvdPesquisa* botao) {
        const bool livre = vazio(tipo);
        if (!livre) {
            ds->FieldByName(QString::fromLatin1(campo))->SetValue(tipo);
            ds->FieldByName(QString::fromLatin1(campoDescricao))->SetValue(descricao);
        }
        libera(edit, botao, livre);
    };
    impoe(padrao->TipoRodado, padrao->DescricaoTipoRodado, "TIPO_RODADO", "DESCRICAO_TIPO_RODADO",
          edtTipoRodado, vdPesquisaTipoRodado);
    impoe(padrao->TipoCarroceria, padrao->DescricaoTipoCarroceria, "TIPO_CARROCERIA",
          "DESCRICAO_TIPO_CARROCERIA", edtTipoCarroceria, vdPesquisaTipoCarroceria);
}

void TF_BemVeiculo::DBEdit7Exit() {
    platform::db::DataSet* ds = veiculo().dataSet();
    platform::db::Field* tipoFrota = ds->FieldByName(QStringLiteral("TIPO_FROTA"));
    const QVariant layout = LayoutTipoFrota(ds->FieldByName(QStringLiteral("CODIGO_TIPO"))->Value());
    // An unknown type leaves the tyre page as it was drawn.
    if (layout.isNull()) return tipoFrota->SetValue(-1);
    if (!tipoFrota->IsNull() && tipoFrota->AsFloat() == layout.toDouble()) return;
    tipoFrota->SetValue(layout.toDouble());
    MontaPneus();
}

void TF_BemVeiculo::MontaPneus() {
    AbaPneus->SetTipoFrota(veiculo().dataSet()->FieldByName(QStringLiteral("TIPO_FROTA"))->Value());
    AbaPneus->MontaPneus();
}

void TF_BemVeiculo::B_GravaClick() {
    // The dependent rows first: the goal's date rule may stop the save here.
    if (AbaFotos->CDS_Foto.InEditMode()) AbaFotos->CDS_Foto.Post();
    if (AbaMetaConsumo->cdsMetaConsumo.InEditMode()) AbaMetaConsumo->cdsMetaConsumo.Post();
    platform::db::ClientDataSet& ds = owner_.Tipos->CDS_Veiculo;
    // A refused post raises and leaves the form open on the row, for the user to correct.
    if (ds.InEditMode()) ds.Post();
    endModal(this, mrOk);
}

void TF_BemVeiculo::B_NovoClick() {
    platform::db::ClientDataSet& ds = owner_.Tipos->CDS_Veiculo;
    if (ds.InEditMode()) ds.Post();
    ds.Insert();
    FormShow();
}

void TF_BemVeiculo::FormClose() {
    // Only the tool being typed is kept; the vehicle row's changes are the save's to keep.
    AbaFerramentas->GravaPendente();
}

void TF_BemVeiculo::PageControl1Change() {
    if (PageControl1->ActivePage() == TabConjunto) AbaConjunto->Entra();
}

// --- registration ---------------------------------------------------------------------------

void RegistraBemVeiculo() {
    assets::SetVehicleFormFactory(
        [](assets::TF_BemDetalhe& owner) -> QWidget* { return new TF_BemVeiculo(owner); });
}

} // namespace vehicles
