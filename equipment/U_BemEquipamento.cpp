#include "equipment/U_BemEquipamento.h"

#include "assets/ControlesDetalhe.h"
#include "assets/DadosTipoBem.h"
#include "assets/U_Bem.h"
#include "assets/U_BemDetalhe.h"
#include "components/C_PesquisaGlobal7.h"
#include "equipment/U_BemEquipamentoAnexo.h"
#include "equipment/U_BemEquipamentoLubrificante.h"
#include "equipment/U_BemEquipamentoPreventiva.h"
#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "session/ArquivoTemporario.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace equipment {

using namespace platform::ui;
using assets::controles::codeRow;
using assets::controles::label;
using assets::controles::named;
using assets::controles::pesquisa;
using assets::controles::speed;
using platform::db::ClientDataSet;
using platform::db::DataSet;
using platform::db::DataSetState;
using platform::db::Query;

TF_BemEquipamento* F_BemEquipamento = nullptr;

namespace {

QString titulo() {
    return QCoreApplication::applicationName();
}

// A grid column: the field, its caption, whether the user types into it.
struct Coluna {
    const char* campo;
    const char* titulo;
    bool edita;
};

// How a coded column of a list is turned into the key the row stores, and what it shows.
struct Codigo {
    const char* campo;     // the code the user types
    const char* tabela;    // where the code is looked up
    const char* chave;     // the stored key column
    const char* descricao; // the description column of the table ("" none)
    const char* exibe;     // the list's column showing it ("" none)
    // The statement of the column's search button, or F3 ("" none): the description first, the
    // code, which is the result, second.
    const char* pesquisa = "";
};

struct DefLista {
    const char* nome;
    const char* caption; // the tab
    const char* chave;
    const char* sequencia; // "" when rows are not made in the list
    std::vector<const char*> exibicao;
    std::vector<Coluna> colunas;
    const char* inclui; // button names, "" when the list has none
    const char* modifica;
    const char* exclui;
    std::vector<Codigo> codigos;
};

// The picture of a level of the hierarchy: a block, smaller and of another colour further down,
// so that the levels of a deep tree tell apart at a glance. The same picture when selected.
QIcon imagemNivel(int nivel) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor cor = QColor::fromHsv((210 + nivel * 47) % 360, 160, 190);
        const int lado = std::max(10, 15 - nivel / 2);
        const QRectF r((16 - lado) / 2.0 + 0.5, (16 - lado) / 2.0 + 0.5, lado - 1, lado - 1);
        p.setPen(cor.darker(170));
        p.setBrush(cor);
        p.drawRoundedRect(r, 2.5, 2.5);
        QFont f = p.font();
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, QString::number(nivel));
    }
    QIcon icone(pm);
    icone.addPixmap(pm, QIcon::Selected);
    return icone;
}

const DefLista& definicao(TF_BemEquipamento::Lista l) {
    static const DefLista defs[TF_BemEquipamento::NumListas] = {
        {"Ferramenta",
         "Ferramenta",
         "SEQUENCIAL_FERRAMENTA_OBJETO",
         "VELDO_MAN.SQ_FERRAMENTA_OBJETO",
         {"CODIGO_FERRAMENTA", "DESCRICAO"},
         {{"CODIGO_FERRAMENTA", "Ferramenta", true}, {"DESCRICAO", "Descrição", false}},
         "adiciona_ferra",
         "",
         "exclui_ferra",
         {{"CODIGO_FERRAMENTA", "VELDO_MAN.FERRAMENTA", "SEQUENCIAL_FERRAMENTA", "DESCRICAO", "DESCRICAO",
           "SELECT /*PRG# 7690*/ DESCRICAO \"Descrição\", CODIGO_FERRAMENTA \"Código\"\n"
           "  FROM VELDO_MAN.FERRAMENTA"}}},
        {"Lubrificante",
         "Lubrificante",
         "SEQUENCIAL_LUBRIFICANTE_OBJETO",
         "VELDO_MAN.SQ_LUBRIFICANTE_OBJETO",
         {"CODIGO_LUBRIFICANTE", "CODIGO_MATERIAL", "DESCRICAO_LUBRIFICANTE", "CODIGO_PONTO_LUBRIFICACAO",
          "DESCRICAO_PONTO"},
         {{"CODIGO_LUBRIFICANTE", "Lubrificante", false},
          {"DESCRICAO_LUBRIFICANTE", "Descrição", false},
          {"DESCRICAO_PONTO", "Ponto Lubrificação", false},
          {"QUANTIDADE", "Quantidade", false},
          {"DATA_BASE_TROCA", "Data Base Troca", false},
          {"ULTIMA_TROCA", "Última Troca", false},
          {"PERIODO_TROCA", "Período Troca", false},
          {"DATA_BASE_VISTORIA", "Data Base Vistoria", false},
          {"ULTIMA_VISTORIA", "Última Vistoria", false},
          {"ALERTA", "Alerta", false}},
         "adiciona_Lub",
         "modifica_lub",
         "exclui_lub",
         {{"CODIGO_LUBRIFICANTE", "VELDO_MAN.LUBRIFICANTE", "SEQUENCIAL_LUBRIFICANTE", "", ""},
          {"CODIGO_PONTO_LUBRIFICACAO", "VELDO_MAN.PONTO_LUBRIFICACAO", "SEQUENCIAL_PONTO_LUBRIFICACAO",
           "DESCRICAO", "DESCRICAO_PONTO"}}},
        {"Classificacao",
         "Classificação",
         "SEQUENCIAL_CLASSIFICACAO",
         "VELDO_MAN.SQ_CLASSIFICACAO_EQUIPAMENTO",
         {"CODIGO_TIPO_CLASSIFICACAO", "DESCRICAO"},
         {{"CODIGO_TIPO_CLASSIFICACAO", "Código", true}, {"DESCRICAO", "Descrição", false}},
         "Adiciona_Class",
         "",
         "exclui_Class",
         {{"CODIGO_TIPO_CLASSIFICACAO", "VELDO_MAN.TIPO_CLASSIFICACAO", "SEQUENCIAL_TIPO_CLASSIFICACAO",
           "DESCRICAO", "DESCRICAO",
           "SELECT /*PRG# 7690*/ DESCRICAO \"Descrição\", CODIGO_TIPO_CLASSIFICACAO \"Código\"\n"
           "  FROM VELDO_MAN.TIPO_CLASSIFICACAO"}}},
        {"Processo",
         "Processo",
         "SEQUENCIAL_PROCESSO_OBJETO",
         "VELDO_MAN.SQ_PROCESSO_OBJETO",
         {"NUMERO_PARAMETRO_PROCESSO", "DESCRICAO", "SEQUENCIAL_TIPO_PARAMETRO", "CODIGO_TIPO_PARAMETRO",
          "DESCRICAO_TIPO_PARAMETRO", "SEQUENCIAL_PROCESSO", "CODIGO_PROCESSO", "DESCRICAO_PROCESSO"},
         {{"NUMERO_PARAMETRO_PROCESSO", "Número", true},
          {"DESCRICAO", "Descrição", false},
          {"CODIGO_TIPO_PARAMETRO", "Tipo Parâmetro", false},
          {"DESCRICAO_TIPO_PARAMETRO", "Descrição Tipo Parâmetro", false},
          {"CODIGO_PROCESSO", "Processo", false},
          {"DESCRICAO_PROCESSO", "Descrição Processo", false}},
         "adiciona_Proc",
         "",
         "exclui_Proc",
         {{"NUMERO_PARAMETRO_PROCESSO", "VELDO_MAN.PARAMETRO_PROCESSO", "SEQUENCIAL_PARAMETRO_PROCESSO",
           "DESCRICAO", "DESCRICAO",
           "SELECT /*PRG# 7690*/ DESCRICAO \"Descrição\", NUMERO_PARAMETRO_PROCESSO \"Número\"\n"
           "  FROM VELDO_MAN.PARAMETRO_PROCESSO"}}},
        {"Anexos",
         "Anexos",
         "ID_ANEXO",
         "",
         {"DESCRICAO_NOME"},
         {{"NOME_ARQUIVO", "Nome do Arquivo", false},
          {"DATA_CRIACAO", "Data Criação", false},
          {"USUARIO_CRIACAO", "Usuário Criação", false}},
         "b_AdicionaAnexo",
         "SpeedButton1",
         "b_ExcluiAnexo",
         {}},
        {"Caracteristicas",
         "Características",
         "SEQUENCIAL_OBJETO_CARACT",
         "",
         {"UNIDADE_MEDIDA", "ID_CARACTERISTICA_GERAL", "CODIGO_CARACTERISTICA_GERAL", "DESCRICAO"},
         {{"DESCRICAO", "Descrição", false}, {"UNIDADE_MEDIDA", "Unidade", false}, {"VALOR", "Valor", true}},
         "",
         "",
         "exclui_valor",
         {}},
        {"ItensVerificacao",
         "Itens Verificação",
         "SEQUENCIAL_VERIFICACAO_OBJETO",
         "",
         {"SEQUENCIAL_TIPO", "SEQUENCIAL_VERIFICACAO_GERAL", "CODIGO_TIPO", "DESCRICAO_TIPO", "DESCRICAO",
          "CODIGO_VERIFICACAO"},
         {{"CODIGO_VERIFICACAO", "Código", false}, {"DESCRICAO", "Descrição", false}},
         "",
         "SpeedButton2",
         "B_Exclui_Verifica",
         {}},
        {"Componentes",
         "Componentes",
         "SEQUENCIAL_COMPONENTE_OBJETO",
         "VELDO_MAN.SQ_COMPONENTE_OBJETO_INDUSTRIA",
         {"NOME"},
         {{"CODIGO_MATERIAL", "Código", true},
          {"NOME", "Material", false},
          {"QUANTIDADE", "Quantidade", true}},
         "adiciona",
         "",
         "exclui",
         {{"CODIGO_MATERIAL", "VELDO_MAT.MATERIAL", "", "NOME", "NOME",
           "SELECT /*PRG# 7690*/ Nome \"Nome\", Codigo_Material \"Código\"\n"
           "  FROM VELDO_MAT.Material"}}},
        {"Preventiva",
         "Preventiva",
         "ID_PARAMETROS_PREVENTIVA",
         "VELDO_MAN.SQ_PARAMETROS_PREVENTIVA",
         {"DESCRICAO_TIPO"},
         {{"DESCRICAO_TIPO", "Tipo", false},
          {"DATA_BASE", "Data Base", false},
          {"PERIODO", "Período", false},
          {"PERIODO_MES", "Período Mês", false},
          {"ALERTA", "Alerta", false}},
         "adiciona_prev",
         "modifica_prev",
         "exclui_prev",
         {}},
    };
    return defs[l];
}

QStringList nomes(const std::vector<const char*>& v) {
    QStringList out;
    for (const char* n : v)
        out << QString::fromLatin1(n);
    return out;
}

// Lists whose rows are stored as soon as they are posted; the others are stored by their dialogs.
bool aplicaAoPostar(TF_BemEquipamento::Lista l) {
    switch (l) {
    case TF_BemEquipamento::Ferramenta:
    case TF_BemEquipamento::Classificacao:
    case TF_BemEquipamento::Processo:
    case TF_BemEquipamento::Caracteristicas:
    case TF_BemEquipamento::Componentes:
    case TF_BemEquipamento::Lubrificante:
    case TF_BemEquipamento::Preventiva:
        return true;
    default:
        return false;
    }
}

} // namespace

TListaEquipamento::TListaEquipamento(const QString& nome, QWidget* page)
    : Nome(nome), Q(&session::mainConnection(), QStringLiteral("Q_") + nome),
      DSP(&Q, QStringLiteral("DSP_") + nome), CDS(QStringLiteral("CDS_") + nome), DTS(&CDS) {
    Grid = named(new GridView(page), QStringLiteral("DBTV") + nome);
    Grid->setDataSource(&DTS);
}

// --- construction ---------------------------------------------------------------------------

TF_BemEquipamento::TF_BemEquipamento(assets::TF_BemDetalhe& owner) : TCF_DetailGrid7(&owner), owner_(owner) {
    setObjectName(QStringLiteral("F_BemEquipamento"));
    SetCaption(QStringLiteral("Equipamento"));
    // Owned by the detail form, yet a window of its own.
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    F_BemEquipamento = this;

    // This form only edits rows it is given; a new row is the detail form's to start.
    B_Novo->hide();
    Novo1->setVisible(false);
    Novo1->setEnabled(false);

    platform::db::DataSource* fonte = &equipamento();
    const auto dbEdit = [fonte](const QString& name, const QString& field, QWidget* parent, int width = 0) {
        return assets::controles::dbEdit(name, field, parent, fonte, width);
    };
    const auto dbText = [fonte](const QString& name, const QString& field, QWidget* parent) {
        return assets::controles::dbText(name, field, parent, fonte);
    };

    auto* main = new QHBoxLayout(ClientArea);
    main->setContentsMargins(6, 6, 6, 6);

    // --- left: the hierarchy ---
    auto* esquerda = new QWidget(ClientArea);
    auto* ve = new QVBoxLayout(esquerda);
    ve->setContentsMargins(0, 0, 0, 0);
    rgTipoBem = named(new TcxDBRadioGroup(QString(), esquerda), QStringLiteral("rgTipoBem"));
    rgTipoBem->SetColumns(2);
    rgTipoBem->SetItems(std::vector<TcxRadioGroupItem>{{QStringLiteral("Equipamento"), QStringLiteral("E")},
                                                       {QStringLiteral("SubConjunto"), QStringLiteral("S")}});
    rgTipoBem->SetDataSource(fonte);
    rgTipoBem->SetDataField(QStringLiteral("TIPO_BEM"));
    ve->addWidget(rgTipoBem);
    TreeView1 = named(new TTreeView(esquerda), QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    // A long description, or a deep item, is scrolled to rather than cut.
    TreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TreeView1->header()->setStretchLastSection(false);
    TreeView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int nivel = 0; nivel < int(ImageList1.size()); ++nivel)
        ImageList1[size_t(nivel)] = imagemNivel(nivel);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // An item is moved to another parent by dragging it; the form decides each drop.
    TreeView1->setDragEnabled(true);
    TreeView1->setAcceptDrops(true);
    TreeView1->viewport()->setAcceptDrops(true);
    TreeView1->setDragDropMode(QAbstractItemView::DragDrop);
    TreeView1->setDefaultDropAction(Qt::MoveAction);
    TreeView1->setDropIndicatorShown(false);
    ve->addWidget(TreeView1, 1);
    // Three levels of a usual description read whole; longer ones are scrolled to.
    esquerda->setFixedWidth(290);
    main->addWidget(esquerda);

    auto* direita = new QWidget(ClientArea);
    auto* vd = new QVBoxLayout(direita);
    vd->setContentsMargins(0, 0, 0, 0);
    main->addWidget(direita, 1);

    // --- top ---
    {
        auto* h = new QHBoxLayout;
        h->addWidget(label(QStringLiteral("TAG"), direita));
        DBEdit_Tag = dbEdit(QStringLiteral("DBEdit_Tag"), QStringLiteral("NUMERO_TAG"), direita, 200);
        h->addWidget(DBEdit_Tag);
        h->addStretch();
        vd->addLayout(h);
    }

    PageControl1 = named(new TPageControl(direita), QStringLiteral("PageControl1"));
    // Wide enough for every page's tab to show at once.
    PageControl1->setMinimumWidth(1050);
    vd->addWidget(PageControl1, 1);
    const auto page = [this](const QString& name, const QString& caption) {
        return named(new TTabSheet(PageControl1, caption), name);
    };

    TabCaracteristicas = page(QStringLiteral("TabCaracteristicas"), QStringLiteral("Características"));
    TabItensVerificacao = page(QStringLiteral("TabItensVerificacao"), QStringLiteral("Itens Verificação"));
    TabComponentes = page(QStringLiteral("TabComponentes"), QStringLiteral("Componentes"));
    TabObservacao = page(QStringLiteral("TabObservacao"), QStringLiteral("Observação"));
    TabPreventiva = page(QStringLiteral("TabPreventiva"), QStringLiteral("Preventiva"));
    TabRecomendacoes = page(QStringLiteral("TabRecomendacoes"), QStringLiteral("Recomendações"));
    TabFerramenta = page(QStringLiteral("TabFerramenta"), QStringLiteral("Ferramenta"));
    TabLubrificante = page(QStringLiteral("TabLubrificante"), QStringLiteral("Lubrificante"));
    TabClassificacao = page(QStringLiteral("TabClassificacao"), QStringLiteral("Classificação"));
    TabProcesso = page(QStringLiteral("TabProcesso"), QStringLiteral("Processo"));
    TabAnexos = page(QStringLiteral("TabAnexos"), QStringLiteral("Anexos"));

    // "Características": the type above its characteristics.
    {
        auto* g = new QGridLayout;
        deTipo = dbEdit(QStringLiteral("deTipo"), QStringLiteral("CODIGO_TIPO"), TabCaracteristicas, 80);
        vdPesquisaTipo = pesquisa(QStringLiteral("vdPesquisaTipo"), TabCaracteristicas);
        DBText_Tipo =
            dbText(QStringLiteral("DBText_Tipo"), QStringLiteral("DESCRICAO_TIPO"), TabCaracteristicas);
        codeRow(g, 0, label(QStringLiteral("Tipo"), TabCaracteristicas), deTipo, vdPesquisaTipo, DBText_Tipo);
        auto* v = new QVBoxLayout(TabCaracteristicas);
        v->addLayout(g);
    }
    {
        auto* v = new QVBoxLayout(TabObservacao);
        DBMemo_Observacao = named(new TDBMemo(TabObservacao), QStringLiteral("DBMemo_Observacao"));
        DBMemo_Observacao->SetDataSource(fonte);
        DBMemo_Observacao->SetDataField(QStringLiteral("OBSERVACAO"));
        DBMemo_Observacao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        v->addWidget(DBMemo_Observacao);
    }
    {
        auto* g = new QGridLayout(TabRecomendacoes);
        QWidget* p = TabRecomendacoes;
        struct Rec {
            const char* caption;
            const char* name;
            const char* field;
            const char* desc;
        };
        const Rec recs[] = {
            {"Risco", "DBEdit_Risco", "CODIGO_RISCO", "DESCRICAO_RISCO"},
            {"Prioridade", "DBEdit_Prioridade", "CODIGO_PRIORIDADE", "DESCRICAO_PRIORIDADE"},
            {"EPI's", "DBEdit_Seguranca", "CODIGO_SEGURANCA", "DESCRICAO_SEGURANCA"},
            {"Providência", "DBEdit_Providencia", "CODIGO_PROVIDENCIA", "DESCRICAO_PROVIDENCIA"},
            {"POP", "DBEdit_Procedimento", "CODIGO_PROCEDIMENTO_PADRAO", "DESCRICAO_PROCEDIMENTO_PADRAO"}};
        TDBEdit** edits[] = {&DBEdit_Risco, &DBEdit_Prioridade, &DBEdit_Seguranca, &DBEdit_Providencia,
                             &DBEdit_Procedimento};
        for (int i = 0; i < 5; ++i) {
            const Rec& r = recs[i];
            *edits[i] = dbEdit(QLatin1String(r.name), QLatin1String(r.field), p, 80);
            vdPesquisaRecomendacao[i] = pesquisa(QStringLiteral("vdPesquisa%1").arg(i + 2), p);
            DBText_Recomendacao[i] =
                dbText(QStringLiteral("DBText_%1").arg(QLatin1String(r.field)), QLatin1String(r.desc), p);
            codeRow(g, i, label(QString::fromUtf8(r.caption), p), *edits[i], vdPesquisaRecomendacao[i],
                    DBText_Recomendacao[i]);
        }
        g->addWidget(label(QStringLiteral("Itens de Segurança"), p), 5, 0, Qt::AlignTop);
        DBMemo_ItensSeguranca = named(new TDBMemo(p), QStringLiteral("DBMemo_ItensSeguranca"));
        DBMemo_ItensSeguranca->SetDataSource(fonte);
        DBMemo_ItensSeguranca->SetDataField(QStringLiteral("ITENS_SEGURANCA"));
        DBMemo_ItensSeguranca->setToolTip(
            QStringLiteral("Para quebrar a linha basta usar as teclas CTRL+ENTER"));
        g->addWidget(DBMemo_ItensSeguranca, 5, 1);
        g->setRowStretch(5, 1);
    }

    criaListas();

    // Viewing an attachment stays possible on a written-off asset.
    b_Visualizar =
        speed(QStringLiteral("b_Visualizar"), QStringLiteral("Visualizar o Anexo"),
              QStringLiteral("Visualizar"), TabAnexos->findChild<QWidget*>(QStringLiteral("barraAnexos")));
    if (auto* bar = qobject_cast<QHBoxLayout*>(
            TabAnexos->findChild<QWidget*>(QStringLiteral("barraAnexos"))->layout()))
        bar->insertWidget(3, b_Visualizar);
    b_Visualizar->OnClick = [this](QObject*) { VisualizarAnexo(); };
    Visualizar1 = new QAction(QStringLiteral("&Visualizar"), this);
    lista(Anexos).Menu->addAction(Visualizar1);
    lista(Anexos).Grid->addAction(Visualizar1);
    connect(Visualizar1, &QAction::triggered, this, [this] { b_Visualizar->Click(); });

    F_Anexo = new TF_BemEquipamentoAnexo(*this);

    // --- handlers ---
    OnShow = [this](QObject*) { FormShow(); };
    B_Grava->OnClick = [this](QObject*) { B_GravaClick(); };
    connect(Sair1, &QAction::triggered, this, [this] { B_Sair->Click(); });
    // Set before the search button wraps it: it runs after the code check, and only for a code
    // typed.
    deTipo->OnExit = [this](QObject*) {
        if (!deTipo->Text().trimmed().isEmpty()) CarregaCaracteristicas();
    };
    DBEdit_Tag->OnExit = [this](QObject*) { CarregaCaracteristicas(); };
    setupSearches();
    // A click or a key asks before the selection moves; a call asks once it has moved, and a
    // "no" (or a save that failed) puts it back.
    TreeView1->OnChanging = [this](QTreeWidgetItem*) {
        bool pode = false;
        guarded([&] { pode = TreeView1Changing(); });
        return pode;
    };
    connect(TreeView1, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* atual, QTreeWidgetItem* anterior) {
                if (trocando_ || montando_ || !atual) return;
                bool pode = atual == TreeView1->Aprovado();
                if (!pode) guarded([&] { pode = TreeView1Changing(); });
                if (!pode) {
                    trocando_ = true;
                    TreeView1->setCurrentItem(anterior);
                    trocando_ = false;
                    return;
                }
                guarded([&] { TreeView1Change(atual); });
            });
    TreeView1->OnDragOver = [this](const QPoint& pos) { return TreeView1DragOver(pos); };
    TreeView1->OnDragDrop = [this](const QPoint& pos) { guarded([&] { TreeView1DragDrop(pos); }); };

    resize(1380, 600);
}

TF_BemEquipamento::~TF_BemEquipamento() {
    if (F_BemEquipamento == this) F_BemEquipamento = nullptr;
}

platform::db::DataSource& TF_BemEquipamento::equipamento() const {
    return owner_.Tipos->DTS_Equipamento;
}

ClientDataSet& TF_BemEquipamento::cdsEquipamento() const {
    return owner_.Tipos->CDS_Equipamento;
}

QString TF_BemEquipamento::ListaSql(Lista l) {
    const char* sql = "";
    switch (l) {
    case Caracteristicas:
        sql = "SELECT /*PRG# 7690*/ OIC.*, C.UNIDADE_MEDIDA, C.ID_CARACTERISTICA_GERAL,\n"
              "       CG.CODIGO_CARACTERISTICA_GERAL, CG.DESCRICAO\n"
              "  FROM VELDO_MAN.OBJETO_INDUSTRIA_CARACTERISTIC OIC\n"
              "  JOIN VELDO_MAN.CARACTERISTICA C ON C.SEQUENCIAL_CARACTERISTICA = "
              "OIC.SEQUENCIAL_CARACTERISTICA\n"
              "  JOIN VELDO_MAN.CARACTERISTICA_GERAL CG ON CG.ID_CARACTERISTICA_GERAL = "
              "C.ID_CARACTERISTICA_GERAL\n"
              " WHERE OIC.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA\n"
              " ORDER BY OIC.SEQUENCIAL_OBJETO_CARACT";
        break;
    case ItensVerificacao:
        sql =
            "SELECT /*PRG# 7690*/ VOB.SEQUENCIAL_VERIFICACAO_OBJETO, VOB.SEQUENCIAL_OBJETO_INDUSTRIA,\n"
            "       VOB.SEQUENCIAL_VERIFICACAO, VER.SEQUENCIAL_TIPO, VER.SEQUENCIAL_VERIFICACAO_GERAL,\n"
            "       TIP.CODIGO_TIPO, TIP.DESCRICAO DESCRICAO_TIPO, VERG.DESCRICAO, VERG.CODIGO_VERIFICACAO\n"
            "  FROM VELDO_MAN.VERIFICACAO_OBJETO VOB\n"
            "  JOIN VELDO_MAN.VERIFICACAO VER ON VER.SEQUENCIAL_VERIFICACAO = VOB.SEQUENCIAL_VERIFICACAO\n"
            "  JOIN VELDO_MAN.TIPO TIP ON TIP.SEQUENCIAL_TIPO = VER.SEQUENCIAL_TIPO\n"
            "  JOIN VELDO_MAN.VERIFICACAO_GERAL VERG\n"
            "    ON VERG.SEQUENCIAL_VERIFICACAO_GERAL = VER.SEQUENCIAL_VERIFICACAO_GERAL\n"
            " WHERE VOB.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA\n"
            " ORDER BY VERG.CODIGO_VERIFICACAO";
        break;
    case Componentes:
        sql = "SELECT /*PRG# 7690*/ COI.*, MAT.NOME\n"
              "  FROM VELDO_MAN.COMPONENTE_OBJETO_INDUSTRIA COI\n"
              "  LEFT JOIN VELDO_MAT.MATERIAL MAT ON MAT.CODIGO_MATERIAL = COI.CODIGO_MATERIAL\n"
              " WHERE COI.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA\n"
              " ORDER BY COI.SEQUENCIAL_COMPONENTE_OBJETO";
        break;
    case Preventiva:
        sql = "SELECT /*PRG# 7690*/ P.ID_PARAMETROS_PREVENTIVA, P.SEQUENCIAL_OBJETO_INDUSTRIA, P.DATA_BASE,\n"
              "       P.PERIODO, P.ALERTA, P.TIPO,\n"
              "       CASE WHEN P.TIPO = 'M' THEN 'MONITORAMENTO' ELSE 'PREVENTIVA' END DESCRICAO_TIPO,\n"
              "       P.PERIODO_MES\n"
              "  FROM VELDO_MAN.PARAMETROS_PREVENTIVA P\n"
              " WHERE P.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA\n"
              " ORDER BY P.ID_PARAMETROS_PREVENTIVA";
        break;
    case Ferramenta:
        sql =
            "SELECT /*PRG# 7690*/ FOB.*, FER.CODIGO_FERRAMENTA, FER.DESCRICAO\n"
            "  FROM VELDO_MAN.FERRAMENTA_OBJETO FOB\n"
            "  LEFT JOIN VELDO_MAN.FERRAMENTA FER ON FER.SEQUENCIAL_FERRAMENTA = FOB.SEQUENCIAL_FERRAMENTA\n"
            " WHERE FOB.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA\n"
            " ORDER BY FOB.SEQUENCIAL_FERRAMENTA_OBJETO";
        break;
    case Lubrificante:
        sql = "SELECT /*PRG# 7690*/ LUO.*, LUB.CODIGO_LUBRIFICANTE, LUB.CODIGO_MATERIAL,\n"
              "       PLU.CODIGO_PONTO_LUBRIFICACAO, PLU.DESCRICAO DESCRICAO_PONTO,\n"
              "       MA.NOME DESCRICAO_LUBRIFICANTE\n"
              "  FROM VELDO_MAN.LUBRIFICANTE_OBJETO LUO\n"
              "  LEFT JOIN VELDO_MAN.LUBRIFICANTE LUB ON LUB.SEQUENCIAL_LUBRIFICANTE = "
              "LUO.SEQUENCIAL_LUBRIFICANTE\n"
              "  LEFT JOIN VELDO_MAN.PONTO_LUBRIFICACAO PLU\n"
              "         ON PLU.SEQUENCIAL_PONTO_LUBRIFICACAO = LUO.SEQUENCIAL_PONTO_LUBRIFICACAO\n"
              "  LEFT JOIN VELDO_MAT.MATERIAL MA ON MA.CODIGO_MATERIAL = LUB.CODIGO_MATERIAL\n"
              " WHERE LUO.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA\n"
              " ORDER BY LUO.SEQUENCIAL_LUBRIFICANTE_OBJETO";
        break;
    case Classificacao:
        sql = "SELECT /*PRG# 7690*/ CE.*, TC.CODIGO_TIPO_CLASSIFICACAO, TC.DESCRICAO\n"
              "  FROM VELDO_MAN.CLASSIFICACAO_EQUIPAMENTO CE\n"
              "  LEFT JOIN VELDO_MAN.TIPO_CLASSIFICACAO TC\n"
              "         ON TC.SEQUENCIAL_TIPO_CLASSIFICACAO = CE.SEQUENCIAL_TIPO_CLASSIFICACAO\n"
              " WHERE CE.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA\n"
              " ORDER BY CE.SEQUENCIAL_CLASSIFICACAO";
        break;
    case Processo:
        sql = "SELECT /*PRG# 7690*/ POB.*, PP.NUMERO_PARAMETRO_PROCESSO, PP.DESCRICAO, "
              "PP.SEQUENCIAL_TIPO_PARAMETRO,\n"
              "       TP.CODIGO_TIPO_PARAMETRO, TP.DESCRICAO DESCRICAO_TIPO_PARAMETRO, "
              "PP.SEQUENCIAL_PROCESSO,\n"
              "       PRO.CODIGO_PROCESSO, PRO.DESCRICAO DESCRICAO_PROCESSO\n"
              "  FROM VELDO_MAN.PROCESSO_OBJETO POB\n"
              "  LEFT JOIN VELDO_MAN.PARAMETRO_PROCESSO PP\n"
              "         ON PP.SEQUENCIAL_PARAMETRO_PROCESSO = POB.SEQUENCIAL_PARAMETRO_PROCESSO\n"
              "  LEFT JOIN VELDO_MAN.TIPO_PARAMETRO TP ON TP.SEQUENCIAL_TIPO_PARAMETRO = "
              "PP.SEQUENCIAL_TIPO_PARAMETRO\n"
              "  LEFT JOIN VELDO_MAN.PROCESSO PRO ON PRO.SEQUENCIAL_PROCESSO = PP.SEQUENCIAL_PROCESSO\n"
              " WHERE POB.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA\n"
              " ORDER BY POB.SEQUENCIAL_PROCESSO_OBJETO";
        break;
    case Anexos:
        sql = "SELECT /*PRG# 7690*/ A.ID_ANEXO, A.SEQUENCIAL_OBJETO_INDUSTRIA, A.DATA_CRIACAO, "
              "A.USUARIO_CRIACAO,\n"
              "       A.NOME_ARQUIVO, SUBSTR(A.NOME_ARQUIVO, 1, 45) DESCRICAO_NOME, A.OBSERVACAO, A.ARQUIVO\n"
              "  FROM VELDO_MAN.ANEXO_EQUIPAMENTO A\n"
              " WHERE A.SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA\n"
              " ORDER BY A.ID_ANEXO";
        break;
    case NumListas:
        break;
    }
    return QString::fromUtf8(sql);
}

void TF_BemEquipamento::criaListas() {
    const std::pair<Lista, TTabSheet*> paginas[] = {{Ferramenta, TabFerramenta},
                                                    {Lubrificante, TabLubrificante},
                                                    {Classificacao, TabClassificacao},
                                                    {Processo, TabProcesso},
                                                    {Anexos, TabAnexos},
                                                    {Caracteristicas, TabCaracteristicas},
                                                    {ItensVerificacao, TabItensVerificacao},
                                                    {Componentes, TabComponentes},
                                                    {Preventiva, TabPreventiva}};
    for (const auto& [l, pagina] : paginas) {
        const DefLista& d = definicao(l);
        auto lst = std::make_unique<TListaEquipamento>(QLatin1String(d.nome), pagina);
        auto* v = qobject_cast<QVBoxLayout*>(pagina->layout());
        if (!v) v = new QVBoxLayout(pagina);
        auto* barra = named(new QWidget(pagina), QStringLiteral("barra") + lst->Nome);
        auto* bar = new QHBoxLayout(barra);
        bar->setContentsMargins(0, 0, 0, 0);
        const auto botao = [&](const char* name, const QString& hint, const char* glifo) -> TSpeedButton* {
            if (!*name) return nullptr;
            TSpeedButton* b = speed(QLatin1String(name), hint, hint, barra);
            b->setIcon(framework::glyph(QLatin1String(glifo)));
            bar->addWidget(b);
            return b;
        };
        lst->Inclui = botao(d.inclui, QStringLiteral("Inclui"), "Novo");
        lst->Modifica = botao(d.modifica, QStringLiteral("Modifica"), "Altera");
        lst->Exclui = botao(d.exclui, QStringLiteral("Exclui"), "Exclui");
        bar->addStretch();
        v->addWidget(barra);

        GridView* g = lst->Grid;
        for (const Coluna& c : d.colunas) {
            GridColumn& col = g->addColumn(QLatin1String(c.campo), QString::fromUtf8(c.titulo));
            col.SetReadOnly(!c.edita);
            // The caption whole, and a file name or a description readable: the row's own
            // description widest, those of what it refers to narrower, so that a list of six
            // columns still fits beside the tree.
            const QString campo = QLatin1String(c.campo);
            const bool propria = campo == QStringLiteral("DESCRICAO") || campo == QStringLiteral("NOME") ||
                                 campo == QStringLiteral("NOME_ARQUIVO");
            const int largura = propria                                            ? 250
                                : campo.startsWith(QStringLiteral("DESCRICAO"))    ? 200
                                : campo.startsWith(QStringLiteral("DATA_CRIACAO")) ? 150
                                                                                   : 90;
            col.SetWidth(std::max(largura, int(QString::fromUtf8(c.titulo).size()) * 8 + 24));
            col.SetHeaderAlignment(Qt::AlignCenter);
        }
        g->setGridStyleSheet(session::Global_Library->Default);
        v->addWidget(g, 1);

        // The list's popup menu drives its buttons, each only while it may be clicked.
        lst->Menu = new QMenu(g);
        const auto item = [&](const QString& caption, const QKeySequence& key, TSpeedButton* b) {
            auto* a = new QAction(caption, g);
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetShortcut);
            a->setVisible(b != nullptr);
            if (b) {
                QPointer<TSpeedButton> alvo(b);
                connect(a, &QAction::triggered, g, [alvo] {
                    if (alvo && alvo->isEnabled()) alvo->Click();
                });
            }
            g->addAction(a);
            lst->Menu->addAction(a);
            return a;
        };
        lst->Adiciona1 =
            item(QStringLiteral("&Adiciona"), QKeySequence(Qt::CTRL | Qt::Key_Insert), lst->Inclui);
        lst->Modifica1 =
            item(QStringLiteral("&Modifica"), QKeySequence(Qt::CTRL | Qt::Key_Return), lst->Modifica);
        lst->Exclui1 = item(QStringLiteral("&Exclui"), QKeySequence(Qt::CTRL | Qt::Key_Delete), lst->Exclui);
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        QMenu* menu = lst->Menu;
        connect(g, &QWidget::customContextMenuRequested, g,
                [menu, g](const QPoint& p) { menu->popup(g->viewport()->mapToGlobal(p)); });

        Listas[size_t(l)] = std::move(lst);
        configuraLista(l);
    }
}

void TF_BemEquipamento::configuraLista(Lista l) {
    const DefLista& d = definicao(l);
    TListaEquipamento& lst = lista(l);
    lst.Q.SetSQL(ListaSql(l));
    lst.DSP.UpdateTable = ListaSql(l).section(QStringLiteral("FROM "), 1, 1).section(u' ', 0, 0).trimmed();
    lst.CDS.SetProvider(&lst.DSP);
    lst.CDS.SetPacketRecords(-1);
    const QString chave = QLatin1String(d.chave);
    const QStringList exibicao = nomes(d.exibicao);
    const QString sequencia = QLatin1String(d.sequencia);
    lst.CDS.AfterInsert = [this, chave, sequencia, l](DataSet& ds) {
        const QVariant equipamento =
            cdsEquipamento().FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))->Value();
        ds.FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))->SetValue(equipamento);
        if (!sequencia.isEmpty()) ds.FieldByName(chave)->SetAsFloat(session::ProximoSequencial(sequencia));
        if (l == Preventiva) {
            ds.FieldByName(QStringLiteral("TIPO"))->SetAsString(QStringLiteral("P"));
            ds.FieldByName(QStringLiteral("PERIODO_MES"))->SetAsFloat(1);
        }
    };
    const std::vector<Codigo> codigos = d.codigos;
    lst.CDS.BeforePost = [this, codigos, l](DataSet& ds) {
        const QString recusa = l == Lubrificante ? ValidaLubrificante(ds)
                               : l == Preventiva ? ValidaPreventiva(ds)
                                                 : QString();
        if (!recusa.isEmpty()) {
            showMessage(MessageKind::Warning, titulo(), recusa);
            platform::db::Abort();
        }
        gravaEquipamentoAntes();
        for (const Codigo& c : codigos) {
            if (!*c.chave) continue;
            const QVariant codigo = ds.FieldByName(QLatin1String(c.campo))->Value();
            const QVariant achada =
                codigo.isNull() ? QVariant()
                                : session::RetornaCampo(QLatin1String(c.tabela), QLatin1String(c.chave),
                                                        QLatin1String(c.campo), QString(), codigo);
            ds.FieldByName(QLatin1String(c.chave))
                ->SetValue(achada.isNull() ? QVariant() : QVariant(achada.toDouble()));
        }
        if (l == Preventiva) {
            const bool preventiva = ds.FieldByName(QStringLiteral("TIPO"))->AsString() == QStringLiteral("P");
            ds.FieldByName(QStringLiteral("DESCRICAO_TIPO"))
                ->SetAsString(preventiva ? QStringLiteral("PREVENTIVA") : QStringLiteral("MONITORAMENTO"));
        }
        if (l == Processo) {
            // The type and process shown beside the parameter are those of the parameter chosen.
            Query q(&session::mainConnection());
            q.SetSQL(QStringLiteral(
                "SELECT /*PRG# 7690*/ TP.CODIGO_TIPO_PARAMETRO, TP.DESCRICAO DESCRICAO_TIPO_PARAMETRO,\n"
                "       PRO.CODIGO_PROCESSO, PRO.DESCRICAO DESCRICAO_PROCESSO\n"
                "  FROM VELDO_MAN.PARAMETRO_PROCESSO PP\n"
                "  JOIN VELDO_MAN.TIPO_PARAMETRO TP ON TP.SEQUENCIAL_TIPO_PARAMETRO = "
                "PP.SEQUENCIAL_TIPO_PARAMETRO\n"
                "  JOIN VELDO_MAN.PROCESSO PRO ON PRO.SEQUENCIAL_PROCESSO = PP.SEQUENCIAL_PROCESSO\n"
                " WHERE PP.NUMERO_PARAMETRO_PROCESSO = :NUMERO_PARAMETRO_PROCESSO"));
            q.ParamByName(QStringLiteral("NUMERO_PARAMETRO_PROCESSO"))
                .SetValue(ds.FieldByName(QStringLiteral("NUMERO_PARAMETRO_PROCESSO"))->Value());
            q.Open();
            for (const char* c : {"CODIGO_TIPO_PARAMETRO", "DESCRICAO_TIPO_PARAMETRO", "CODIGO_PROCESSO",
                                  "DESCRICAO_PROCESSO"})
                ds.FieldByName(QLatin1String(c))
                    ->SetValue(q.IsEmpty() ? QVariant() : q.FieldByName(QLatin1String(c))->Value());
        }
    };
    // A code typed shows its description at once; one that matches nothing shows none.
    lst.CDS.AfterOpen = [chave, exibicao, codigos](DataSet& ds) {
        platform::db::SetFlagKey(ds, {chave});
        platform::db::SetFlagField(ds, exibicao, {});
        for (const Codigo& c : codigos) {
            if (!*c.exibe) continue;
            ds.FieldByName(QLatin1String(c.campo))->OnChange = [c, &ds](platform::db::Field& f) {
                const QVariant texto =
                    f.IsNull() ? QVariant()
                               : session::RetornaCampo(QLatin1String(c.tabela), QLatin1String(c.descricao),
                                                       QLatin1String(c.campo), QString(), f.Value());
                ds.FieldByName(QLatin1String(c.exibe))->SetValue(texto);
            };
        }
    };
    for (const Codigo& c : codigos) {
        if (!*c.pesquisa) continue;
        GridColumn* col = nullptr;
        for (int i = 0; i < lst.Grid->columnCountAll(); ++i)
            if (lst.Grid->column(i).FieldName() == QLatin1String(c.campo)) col = &lst.Grid->column(i);
        if (col)
            col->OnButtonClick = [this, l, c] {
                PesquisaColuna(l, QLatin1String(c.campo), QString::fromUtf8(c.pesquisa));
            };
    }
    if (aplicaAoPostar(l)) lst.CDS.AfterPost = [this, &lst](DataSet&) { aplica(lst.CDS); };

    lst.Controle = new components::TvdDataControl(this);
    lst.Controle->setObjectName(QStringLiteral("vdData") + lst.Nome);
    lst.Controle->SetMainTable(&lst.CDS);
    if (lst.Exclui) lst.Controle->SetButtonDelete(lst.Exclui);
    switch (l) {
    case Ferramenta:
    case Classificacao:
    case Processo:
    case Componentes:
        // Run by the data control after its insert: the new row is typed in the grid.
        lst.Inclui->OnClick = [g = lst.Grid](QObject*) { g->setFocus(Qt::OtherFocusReason); };
        lst.Controle->SetButtonPostInsert(lst.Inclui);
        break;
    case Lubrificante:
        lst.Controle->SetFormDetail(QStringLiteral("TF_BemEquipamentoLubrificante"));
        lst.Controle->SetButtonInsert(lst.Inclui);
        lst.Controle->SetButtonEdit(lst.Modifica);
        lst.Controle->SetButtonPost(QStringLiteral("F_BemEquipamentoLubrificante.B_Grava"));
        lst.Controle->SetButtonPostInsert(QStringLiteral("F_BemEquipamentoLubrificante.B_Novo"));
        lst.Controle->SetFirstTabField(QStringLiteral("F_BemEquipamentoLubrificante.DBEdit_Lubrificante"));
        break;
    case Preventiva:
        lst.Controle->SetFormDetail(QStringLiteral("TF_BemEquipamentoPreventiva"));
        lst.Controle->SetButtonInsert(lst.Inclui);
        lst.Controle->SetButtonEdit(lst.Modifica);
        lst.Controle->SetButtonPost(QStringLiteral("F_BemEquipamentoPreventiva.B_Grava"));
        lst.Controle->SetButtonPostInsert(QStringLiteral("F_BemEquipamentoPreventiva.B_Novo"));
        lst.Controle->SetFirstTabField(QStringLiteral("F_BemEquipamentoPreventiva.rgTipo"));
        break;
    case Anexos:
        lst.Inclui->OnClick = [this](QObject*) {
            xInsert = true;
            showModal(F_Anexo);
        };
        lst.Modifica->OnClick = [this](QObject*) {
            xInsert = lista(Anexos).CDS.IsEmpty();
            showModal(F_Anexo);
        };
        break;
    case ItensVerificacao:
        lst.Modifica->OnClick = [this](QObject*) { AtualizaItensVerificacao(); };
        break;
    default:
        break;
    }
    if (l == Lubrificante || l == Preventiva || l == Anexos) {
        lst.Grid->SetEditing(false);
        lst.Grid->OnDblClick = [&lst](QObject*) {
            if (lst.Modifica->isEnabled()) lst.Modifica->Click();
        };
    }
    if (l == ItensVerificacao) lst.Grid->SetEditing(false);
}

QString TF_BemEquipamento::PesquisaSql(int button) {
    const auto prg = [](const char* codigo, const char* descricao, const char* alias, const char* tabela) {
        return QStringLiteral("SELECT /*PRG# 7690*/ %1 \"Código\", %2 \"%3\" FROM %4")
            .arg(QLatin1String(codigo), QLatin1String(descricao), QString::fromUtf8(alias),
                 QLatin1String(tabela));
    };
    switch (button) {
    case 1:
        return prg("R.CODIGO_TIPO", "R.DESCRICAO", "Descrição", "VELDO_MAN.TIPO R");
    case 2:
        return prg("R.CODIGO_RISCO", "R.DESCRICAO", "Risco", "VELDO_MAN.RISCO_SERVICO_OS R");
    case 3:
        return prg("R.Codigo_Prioridade", "R.DESCRICAO", "Prioridade", "VELDO_MAN.PRIORIDADE_SERVICO_OS R");
    case 4:
        return prg("R.Codigo_Seguranca", "R.DESCRICAO", "Descrição", "VELDO_MAN.SEGURANCA_OS R");
    case 5:
        return prg("R.CODIGO_PROVIDENCIA", "R.DESCRICAO", "Descrição", "VELDO_MAN.PROVIDENCIA_OS R");
    case 6:
        return prg("R.Codigo_Procedimento_Padrao", "R.DESCRICAO", "Descrição",
                   "VELDO_MAN.PROCEDIMENTO_PADRAO R");
    default:
        return {};
    }
}

void TF_BemEquipamento::PesquisaColuna(Lista l, const QString& campo, const QString& sql) {
    const QVariant codigo =
        components::F_PesquisaGlobal7->Open(sql, 2, 1, 3, components::pgWordSearch, QString());
    if (!codigo.isValid() || codigo.isNull()) return;
    ClientDataSet& cds = lista(l).CDS;
    if (!cds.InEditMode()) cds.Edit();
    // The column's change handler shows the description of the code picked.
    cds.FieldByName(campo)->SetAsFloat(codigo.toDouble());
    // A process row is complete with its parameter: it is stored at once.
    if (l == Processo) cds.Post();
}

void TF_BemEquipamento::setupSearches() {
    struct Pesquisa {
        components::TvdPesquisa* button;
        TEdit* edit;
        QLabel* desc;
        QString notFound;
    };
    const Pesquisa table[] = {
        {vdPesquisaTipo, deTipo, DBText_Tipo, QStringLiteral("Tipo Não Encontrado")},
        {vdPesquisaRecomendacao[0], DBEdit_Risco, DBText_Recomendacao[0],
         QStringLiteral("Risco Não Encontrado")},
        {vdPesquisaRecomendacao[1], DBEdit_Prioridade, DBText_Recomendacao[1],
         QStringLiteral("Prioridade Não Encontrada")},
        {vdPesquisaRecomendacao[2], DBEdit_Seguranca, DBText_Recomendacao[2],
         QStringLiteral("Código de Segurança Não Encontrado")},
        {vdPesquisaRecomendacao[3], DBEdit_Providencia, DBText_Recomendacao[3],
         QStringLiteral("Procedência Não Encontrada")},
        {vdPesquisaRecomendacao[4], DBEdit_Procedimento, DBText_Recomendacao[4],
         QStringLiteral("POP Não Encontrado")},
    };
    int n = 1;
    for (const Pesquisa& p : table) {
        components::TTarvossa* o = p.button->TarvossaOptions();
        o->SetConnection(&session::mainConnection());
        o->SetPacketRecords(-1);
        o->SetResult(1);
        o->SetResultDesc(2);
        o->SetDefault(2);
        o->SetSQL({PesquisaSql(n++)});
        o->SetReturn(p.edit);
        o->SetDescription(p.desc);
        o->SetMsgNotFound(p.notFound);
    }
    // The type's button rebuilds the characteristics as leaving its edit does.
    auto clique = vdPesquisaTipo->OnClick;
    vdPesquisaTipo->OnClick = [this, clique](QObject* s) {
        if (clique) clique(s);
        CarregaCaracteristicas();
    };
}

// --- behaviour ------------------------------------------------------------------------------

TF_BemEquipamento::TBemMostrado TF_BemEquipamento::bemMostrado() const {
    const ClientDataSet& bem = owner_.AssetCDS();
    const ClientDataSet& eq = cdsEquipamento();
    const QVariant id = eq.Active() && (!eq.IsEmpty() || eq.State() == DataSetState::Insert)
                            ? eq.FieldByName(QStringLiteral("ID_BEM"))->Value()
                            : QVariant();
    if (id.isNull() || bem.FieldByName(QStringLiteral("ID_BEM"))->AsFloat() == id.toDouble())
        return {bem.FieldByName(QStringLiteral("CODIGO_BEM"))->AsString(),
                bem.FieldByName(QStringLiteral("DESCRICAO"))->AsString(),
                !bem.FieldByName(QStringLiteral("DATA_BAIXA"))->IsNull(), true};
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT /*PRG# 7690*/ B.CODIGO_BEM, B.DESCRICAO, B.DATA_BAIXA\n"
                            "  FROM VELDO_FIS.BEM B\n"
                            " WHERE B.ID_BEM = :ID_BEM"));
    q.ParamByName(QStringLiteral("ID_BEM")).SetValue(id.toDouble());
    q.Open();
    return {q.FieldByName(QStringLiteral("CODIGO_BEM"))->AsString(),
            q.FieldByName(QStringLiteral("DESCRICAO"))->AsString(),
            !q.IsEmpty() && !q.FieldByName(QStringLiteral("DATA_BAIXA"))->IsNull(), false};
}

void TF_BemEquipamento::FormShow() {
    vInserindoEquipamento = cdsEquipamento().State() == DataSetState::Insert;
    MontaArvore();
    PageControl1->SetActivePageIndex(0);
    CarregaDados();
}

void TF_BemEquipamento::CarregaDados() {
    const TBemMostrado bem = bemMostrado();
    SetCaption(QStringLiteral("Equipamento: ") + bem.codigo + QStringLiteral(" - ") + bem.descricao);
    const QVariant chave =
        cdsEquipamento().FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))->Value();
    for (auto& lst : Listas) {
        lst->CDS.Close();
        lst->CDS.SetParam(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"),
                          chave.isNull() ? QVariant(-1.0) : chave);
        lst->CDS.Open();
    }
    // An equipment whose asset the list does not hold is only shown: its save would run the
    // rules of the asset the list is on.
    habilita(!bem.baixado && bem.naLista);
}

void TF_BemEquipamento::habilita(bool ativo) {
    QWidget* recomendacoes[] = {deTipo,           DBEdit_Risco,       DBEdit_Prioridade,
                                DBEdit_Seguranca, DBEdit_Providencia, DBEdit_Procedimento};
    session::HabilitaControles(this, ativo);
    Grava1->setEnabled(ativo);
    for (QWidget* w : recomendacoes)
        w->setEnabled(ativo);
    for (auto& lst : Listas) {
        for (QAction* a : {lst->Adiciona1, lst->Modifica1, lst->Exclui1})
            a->setEnabled(ativo);
        const bool editavel = ativo && lst->Grid != lista(Lubrificante).Grid &&
                              lst->Grid != lista(Preventiva).Grid && lst->Grid != lista(Anexos).Grid &&
                              lst->Grid != lista(ItensVerificacao).Grid;
        lst->Grid->SetEditing(editavel);
    }
    if (!ativo) {
        B_Sair->setEnabled(true);
        b_Visualizar->setEnabled(true);
    }
    // The kind of the equipment is shown in both cases; it stores nothing by itself.
    rgTipoBem->setEnabled(true);
}

void TF_BemEquipamento::gravaEquipamentoAntes() {
    ClientDataSet& eq = cdsEquipamento();
    if (!eq.InEditMode()) return;
    eq.Post();
    vInserindoEquipamento = false;
    eq.Edit();
}

void TF_BemEquipamento::aplica(ClientDataSet& cds) {
    // A refusal has been shown by the update-error dialog; the row stays for another try.
    if (cds.ApplyUpdates(0) > 0) {
        if (!cds.IsEmpty()) cds.Edit();
        platform::db::Abort();
    }
}

void TF_BemEquipamento::GravaEquipamento() {
    ClientDataSet& eq = cdsEquipamento();
    if (eq.InEditMode()) eq.Post();
    vInserindoEquipamento = false;
}

void TF_BemEquipamento::B_GravaClick() {
    // A refused post raises and leaves the form open on the row, for the user to correct.
    GravaEquipamento();
    endModal(this, mrOk);
}

void TF_BemEquipamento::postaListas() {
    for (size_t i = 0; i < Listas.size(); ++i) {
        ClientDataSet& cds = Listas[i]->CDS;
        if (!cds.InEditMode()) continue;
        // A row started and left without anything typed in it is no row the user meant to keep.
        bool vazia = cds.State() == DataSetState::Insert;
        for (const Coluna& c : definicao(Lista(i)).colunas)
            if (c.edita && !cds.FieldByName(QLatin1String(c.campo))->IsNull()) vazia = false;
        if (vazia)
            cds.Cancel();
        else
            cds.Post();
    }
}

void TF_BemEquipamento::closeEvent(QCloseEvent* e) {
    // A half-typed row is kept, as leaving the row would keep it.
    if (!guarded([this] { postaListas(); })) {
        e->ignore();
        return;
    }
    TCF_DetailGrid7::closeEvent(e);
}

void TF_BemEquipamento::CarregaCaracteristicas() {
    ClientDataSet& eq = cdsEquipamento();
    if (eq.FieldByName(QStringLiteral("CODIGO_TIPO"))->IsNull() || !lista(Caracteristicas).CDS.IsEmpty())
        return;
    if (showMessage(MessageKind::YesNo, titulo(),
                    QStringLiteral("Deseja alterar realmente as Características desse Equipamento ?")) !=
        MessageResult::Yes)
        return;
    gravaEquipamentoAntes();
    Query conta(&session::mainConnection());
    conta.SetSQL(QStringLiteral("SELECT /*PRG# 7690*/ COUNT(*) QTDE FROM VELDO_MAN.TIPO\n"
                                "WHERE CODIGO_TIPO = :CODIGO_TIPO"));
    conta.ParamByName(QStringLiteral("CODIGO_TIPO"))
        .SetValue(eq.FieldByName(QStringLiteral("CODIGO_TIPO"))->AsString());
    conta.Open();
    if (conta.Fields(0)->AsInteger() == 0) {
        showMessage(MessageKind::Error, titulo(), QStringLiteral("Tipo não existe!"));
        platform::db::Abort();
    }
    const QVariant chave = eq.FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))->Value();
    platform::db::Connection& c = session::mainConnection();
    c.StartTransaction();
    try {
        Query apaga(&c);
        apaga.SetSQL(QStringLiteral("DELETE /*PRG# 7690*/ FROM VELDO_MAN.OBJETO_INDUSTRIA_CARACTERISTIC\n"
                                    "WHERE SEQUENCIAL_OBJETO_INDUSTRIA = :SEQUENCIAL_OBJETO_INDUSTRIA"));
        apaga.ParamByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA")).SetValue(chave);
        apaga.ExecSQL();
        Query insere(&c);
        insere.SetSQL(QStringLiteral(
            "INSERT /*PRG# 7690*/ INTO VELDO_MAN.OBJETO_INDUSTRIA_CARACTERISTIC\n"
            "  (SEQUENCIAL_OBJETO_CARACT, SEQUENCIAL_CARACTERISTICA, SEQUENCIAL_OBJETO_INDUSTRIA)\n"
            "SELECT {NEXTVAL VELDO_MAN.SQ_OBJ_INDUSTRIA_CARACTERISTIC}, SEQUENCIAL_CARACTERISTICA,\n"
            "       :SEQUENCIAL_OBJETO_INDUSTRIA\n"
            "  FROM VELDO_MAN.CARACTERISTICA WHERE SEQUENCIAL_TIPO = :SEQUENCIAL_TIPO"));
        insere.ParamByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA")).SetValue(chave);
        insere.ParamByName(QStringLiteral("SEQUENCIAL_TIPO"))
            .SetValue(eq.FieldByName(QStringLiteral("SEQUENCIAL_TIPO"))->Value());
        insere.ExecSQL();
        c.Commit();
    } catch (...) {
        if (c.InTransaction()) c.Rollback();
        throw;
    }
    lista(Caracteristicas).CDS.Refresh();
}

void TF_BemEquipamento::AtualizaItensVerificacao() {
    if (showMessage(MessageKind::YesNo, titulo(),
                    QStringLiteral("Deseja atualizar os itens de verificação desse equipamento ?")) !=
        MessageResult::Yes)
        return;
    gravaEquipamentoAntes();
    ClientDataSet& eq = cdsEquipamento();
    Query conta(&session::mainConnection());
    conta.SetSQL(QStringLiteral("SELECT /*PRG# 7690*/ COUNT(*) QTDE FROM VELDO_MAN.TIPO\n"
                                "WHERE CODIGO_TIPO = :CODIGO_TIPO"));
    conta.ParamByName(QStringLiteral("CODIGO_TIPO"))
        .SetValue(eq.FieldByName(QStringLiteral("CODIGO_TIPO"))->AsString());
    conta.Open();
    if (conta.Fields(0)->AsInteger() == 0) {
        showMessage(MessageKind::Error, titulo(), QStringLiteral("Tipo não existe!"));
        platform::db::Abort();
    }
    Query insere(&session::mainConnection());
    insere.SetSQL(QStringLiteral(
        "INSERT /*PRG# 7690*/ INTO VELDO_MAN.VERIFICACAO_OBJETO\n"
        "  (SEQUENCIAL_VERIFICACAO_OBJETO, SEQUENCIAL_OBJETO_INDUSTRIA, SEQUENCIAL_VERIFICACAO)\n"
        "SELECT {NEXTVAL VELDO_MAN.SQ_VERIFICACAO_OBJETO}, :SEQUENCIAL_OBJETO_INDUSTRIA, "
        "V.SEQUENCIAL_VERIFICACAO\n"
        "  FROM VELDO_MAN.VERIFICACAO V\n"
        " WHERE V.SEQUENCIAL_TIPO = :SEQUENCIAL_TIPO\n"
        "   AND V.SEQUENCIAL_VERIFICACAO NOT IN (SELECT O.SEQUENCIAL_VERIFICACAO FROM "
        "VELDO_MAN.VERIFICACAO_OBJETO O\n"
        "                                         WHERE O.SEQUENCIAL_OBJETO_INDUSTRIA = "
        ":SEQUENCIAL_OBJETO_INDUSTRIA)"));
    insere.ParamByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))
        .SetValue(eq.FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))->Value());
    insere.ParamByName(QStringLiteral("SEQUENCIAL_TIPO"))
        .SetValue(eq.FieldByName(QStringLiteral("SEQUENCIAL_TIPO"))->Value());
    insere.ExecSQL();
    lista(ItensVerificacao).CDS.Refresh();
}

void TF_BemEquipamento::AbreNoDesktop(const QString& path, std::function<void(int status)> resultado) {
    // The opener tells by its exit status why it could not open a file; the window goes on while
    // it works.
    auto* p = new QProcess(QCoreApplication::instance());
    QObject::connect(p, &QProcess::finished, p, [p, resultado](int codigo, QProcess::ExitStatus como) {
        p->deleteLater();
        guarded([&] { resultado(como == QProcess::NormalExit ? codigo : -1); });
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, path, resultado](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        p->deleteLater();
        // Without xdg-open, whatever else the desktop offers.
        guarded([&] { resultado(QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? 0 : -1); });
    });
    p->start(QStringLiteral("xdg-open"), {path});
}

std::function<void(const QString& path, std::function<void(int status)> resultado)>&
TF_BemEquipamento::AbreArquivo() {
    static std::function<void(const QString&, std::function<void(int)>)> abre = AbreNoDesktop;
    return abre;
}

QString TF_BemEquipamento::MensagemAbertura(int status, const QString& path) {
    switch (status) {
    case 0:
        return {};
    case 2: // the file is not there
        return QStringLiteral("O arquivo \"") + QDir::toNativeSeparators(path) +
               QStringLiteral("\" não foi encontrado.");
    case 4: // the application the desktop associates with the type failed to open it
        return QStringLiteral("A associação do nome de arquivo está incompleta ou inválida.");
    default: // 3: no application for the type; any failure that tells no more
        return QStringLiteral("Nenhuma aplicação associada com a determinada extensão de arquivo.");
    }
}

void TF_BemEquipamento::VisualizarAnexo() {
    const ClientDataSet& anexos = lista(Anexos).CDS;
    if (!anexos.Active() || anexos.IsEmpty()) return;
    const QString caminho =
        session::EscreveArquivoTemporario(anexos.FieldByName(QStringLiteral("NOME_ARQUIVO"))->AsString(),
                                          anexos.FieldByName(QStringLiteral("ARQUIVO"))->AsBytes());
    AbreArquivo()(caminho, [caminho](int status) {
        const QString texto = MensagemAbertura(status, caminho);
        if (!texto.isEmpty()) showMessage(MessageKind::Error, titulo(), texto);
    });
}

// --- the hierarchy tree -----------------------------------------------------------------------

TTreeView::TTreeView(QWidget* parent) : QTreeWidget(parent) {}

void TTreeView::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    QTreeWidgetItem* alvo = itemAt(pos);
    // The expand button of an item opens or closes it without selecting it.
    const QRect r = alvo ? visualItemRect(alvo) : QRect();
    const bool botao =
        alvo && alvo->childCount() > 0 && pos.x() < r.left() && pos.x() >= r.left() - indentation();
    if (alvo && !botao && alvo != currentItem() && OnChanging && !OnChanging(alvo)) {
        e->accept();
        return;
    }
    aprovado_ = botao ? nullptr : alvo;
    QTreeWidget::mousePressEvent(e);
    aprovado_ = nullptr;
}

QModelIndex TTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
    const QModelIndex alvo = QTreeWidget::moveCursor(cursorAction, modifiers);
    QTreeWidgetItem* item = itemFromIndex(alvo);
    if (item && item != currentItem() && OnChanging) {
        if (!OnChanging(item)) return currentIndex();
        aprovado_ = item;
    }
    return alvo;
}

void TTreeView::keyPressEvent(QKeyEvent* e) {
    QTreeWidget::keyPressEvent(e);
    aprovado_ = nullptr;
}

bool TTreeView::aceita(const QDropEvent* e) const {
    // Only an item of this tree is dropped on it.
    return currentItem() && e->mimeData() && e->mimeData()->hasFormat(mimeTypes().value(0)) &&
           (!e->source() || e->source() == this);
}

void TTreeView::dragEnterEvent(QDragEnterEvent* e) {
    if (aceita(e))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TTreeView::dragMoveEvent(QDragMoveEvent* e) {
    if (aceita(e) && (!OnDragOver || OnDragOver(e->position().toPoint()))) {
        e->setDropAction(Qt::MoveAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void TTreeView::dropEvent(QDropEvent* e) {
    if (!aceita(e)) {
        e->ignore();
        return;
    }
    // The item is moved by the form once the database has moved it, never by the drag itself; and
    // the form's questions wait until the drag has ended.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    const QPoint pos = e->position().toPoint();
    QMetaObject::invokeMethod(
        this,
        [this, pos] {
            if (OnDragDrop) OnDragDrop(pos);
        },
        Qt::QueuedConnection);
}

QString TF_BemEquipamento::TreeMenuSql() {
    // One walk down the parent links. The level counts from the root's children (1), and the
    // root itself is of level 1 too: the level is the node's picture. A row already on the path of the walk
    // is returned once more, marked, and not walked again: stored data that makes an equipment its own
    // ancestor ends the walk instead of repeating it for ever. The filter by write-off keeps the
    // equipment being edited and the items above it (their keys in :caminho_atual, "/k1/k2/") in
    // any case: the form always finds its own equipment in the tree, under the parents it has.
    return QStringLiteral(
        "WITH {RECURSIVE} ARVORE (NIVEL, SEQUENCIAL_OBJETO_INDUSTRIA, SEQUENCIAL_OBJETO_PAI, CAMINHO, CICLO) "
        "AS (\n"
        "  SELECT 1, OI.SEQUENCIAL_OBJETO_INDUSTRIA, OI.SEQUENCIAL_OBJETO_PAI,\n"
        "         CAST('/' || OI.SEQUENCIAL_OBJETO_INDUSTRIA || '/' AS VARCHAR(4000)), 0\n"
        "    FROM VELDO_MAN.OBJETO_INDUSTRIA OI\n"
        "   WHERE OI.SEQUENCIAL_OBJETO_INDUSTRIA = :sequencial_objeto_industria\n"
        "  UNION ALL\n"
        "  SELECT A.NIVEL + 1, F.SEQUENCIAL_OBJETO_INDUSTRIA, F.SEQUENCIAL_OBJETO_PAI,\n"
        "         CAST(A.CAMINHO || F.SEQUENCIAL_OBJETO_INDUSTRIA || '/' AS VARCHAR(4000)),\n"
        "         CASE WHEN A.CAMINHO LIKE '%/' || F.SEQUENCIAL_OBJETO_INDUSTRIA || '/%' THEN 1 ELSE 0 END\n"
        "    FROM ARVORE A\n"
        "    JOIN VELDO_MAN.OBJETO_INDUSTRIA F ON F.SEQUENCIAL_OBJETO_PAI = A.SEQUENCIAL_OBJETO_INDUSTRIA\n"
        "   WHERE A.CICLO = 0\n"
        ")\n"
        "SELECT /*PRG# 7690*/ CASE WHEN A.NIVEL = 1 THEN 1 ELSE A.NIVEL - 1 END NIVEL,\n"
        "       A.SEQUENCIAL_OBJETO_INDUSTRIA,\n"
        "       CASE WHEN A.NIVEL = 1 THEN 0 ELSE COALESCE(A.SEQUENCIAL_OBJETO_PAI, 0) END "
        "SEQUENCIAL_OBJETO_PAI,\n"
        "       OI.TIPO, OI.DESCRICAO, OI.ID_BEM, B.DATA_BAIXA, A.CICLO\n"
        "  FROM ARVORE A\n"
        "  JOIN VELDO_MAN.OBJETO_INDUSTRIA OI ON OI.SEQUENCIAL_OBJETO_INDUSTRIA = "
        "A.SEQUENCIAL_OBJETO_INDUSTRIA\n"
        "  JOIN VELDO_FIS.BEM B ON B.ID_BEM = OI.ID_BEM\n"
        " WHERE OI.SEQUENCIAL_MODELO IS NOT NULL\n"
        "   AND ((:pBaixados = 1 AND B.DATA_BAIXA IS NOT NULL) OR (:pBaixados = 0 AND B.DATA_BAIXA IS NULL)\n"
        "        OR :pAmbos = 1\n"
        "        OR :caminho_atual LIKE '%/' || A.SEQUENCIAL_OBJETO_INDUSTRIA || '/%')\n"
        " ORDER BY 1, 3, A.SEQUENCIAL_OBJETO_INDUSTRIA, OI.TIPO");
}

const TOption* TF_BemEquipamento::opcao(const QTreeWidgetItem* node) const {
    if (!node) return nullptr;
    return reinterpret_cast<const TOption*>(node->data(0, Qt::UserRole).value<quintptr>());
}

TAlvoQueda TF_BemEquipamento::AlvoQueda(const QPoint& pos, QTreeWidgetItem** item) const {
    QTreeWidgetItem* node = TreeView1->itemAt(pos);
    if (!node) {
        // Past the column, still on an item's row: right of its text.
        QTreeWidgetItem* linha = TreeView1->itemAt(QPoint(0, pos.y()));
        if (item) *item = linha;
        return linha ? TAlvoQueda::Fora : TAlvoQueda::Vazio;
    }
    if (item) *item = node;
    // The row goes on right of the text; only the picture, the text and the indent before them
    // are the item.
    const QRect r = TreeView1->visualItemRect(node);
    const int fim = r.left() + TreeView1->iconSize().width() +
                    TreeView1->fontMetrics().horizontalAdvance(node->text(0)) +
                    3 * TreeView1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    return pos.x() <= fim ? TAlvoQueda::Item : TAlvoQueda::Fora;
}

bool TF_BemEquipamento::TreeView1DragOver(const QPoint& pos) const {
    QTreeWidgetItem* destino = nullptr;
    const TAlvoQueda alvo = AlvoQueda(pos, &destino);
    return TreeView1->currentItem() && alvo != TAlvoQueda::Fora && destino != TreeView1->currentItem();
}

void TF_BemEquipamento::TreeView1DragDrop(const QPoint& pos) {
    QTreeWidgetItem* arrastado = TreeView1->currentItem();
    QTreeWidgetItem* destino = nullptr;
    if (!arrastado || AlvoQueda(pos, &destino) == TAlvoQueda::Fora || destino == arrastado) return;
    const TOption* o = opcao(arrastado);
    const TOption* d = opcao(destino);
    if (!o) return;
    if (d && o->vAtivo == 1 && d->vAtivo == 0) {
        showMessage(
            MessageKind::Warning, QStringLiteral("Atenção"),
            o->vSequencialObjetoPai != 0
                ? QStringLiteral("SubConjuntos Ativos não podem ser movidos para um Item Desativado")
                : QStringLiteral("Equipamentos Ativos não podem ser movidos para um Item Desativado"));
        return;
    }
    // Under one of its own sub-assemblies the item would be its own ancestor.
    for (QTreeWidgetItem* n = destino; n; n = n->parent())
        if (n == arrastado) {
            showMessage(MessageKind::Warning, QStringLiteral("Atenção"),
                        QStringLiteral("Um item não pode ser movido para um de seus SubConjuntos"));
            return;
        }
    // The row is read again below: what is pending on it is settled first, as when another node
    // is chosen.
    if (!TreeView1Changing()) return;
    ClientDataSet& eq = cdsEquipamento();
    if (eq.InEditMode()) eq.Cancel();
    const double idBem = o->vIdBem;
    // Whatever the outcome, the row shown is the one stored, being edited again.
    const auto reabre = [this, &eq, idBem] {
        owner_.Tipos->AbreEquipamento(idBem);
        if (!eq.IsEmpty()) eq.Edit();
    };
    owner_.Tipos->AbreEquipamento(idBem);
    bool moveu = false;
    try {
        moveu = moveEquipamento(o->vSequencialObjetoIndustria, d ? d->vSequencialObjetoIndustria : 0);
    } catch (...) {
        reabre();
        throw;
    }
    if (moveu) moveNo(arrastado, destino);
    reabre();
}

bool TF_BemEquipamento::moveEquipamento(double origem, double destino) {
    platform::db::Connection& c = session::mainConnection();
    if (cdsEquipamento().FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_PAI"))->IsNull()) {
        Query filhos(&c);
        filhos.SetSQL(QStringLiteral("SELECT /*PRG# 7690*/ COUNT(*) FILHOS \n"
                                     "FROM VELDO_MAN.OBJETO_INDUSTRIA O \n"
                                     " WHERE O.SEQUENCIAL_OBJETO_PAI = :SEQUENCIAL_OBJETO_PAI"));
        filhos.ParamByName(QStringLiteral("SEQUENCIAL_OBJETO_PAI")).SetValue(origem);
        filhos.Open();
        if (filhos.Fields(0)->AsInteger() > 0) {
            showMessage(MessageKind::Error, QStringLiteral("Erro"),
                        QStringLiteral("Operação não permitida. Este Equipamento possui SubConjunto!"));
            return false;
        }
    }
    if (showMessage(MessageKind::YesNo, QStringLiteral("Confirmação"),
                    QStringLiteral("Deseja mover este item?")) != MessageResult::Yes)
        return false;
    c.StartTransaction();
    try {
        Query move(&c);
        move.SetSQL(QStringLiteral("UPDATE /*PRG#7690*/ veldo_man.objeto_industria \n"
                                   "   SET sequencial_objeto_pai = decode(:destino,0,null,:destino) \n"
                                   " WHERE sequencial_objeto_industria = :origem      "));
        move.ParamByName(QStringLiteral("destino")).SetValue(destino);
        move.ParamByName(QStringLiteral("origem")).SetValue(origem);
        move.ExecSQL();
        c.Commit();
    } catch (...) {
        if (c.InTransaction()) c.Rollback();
        throw;
    }
    return true;
}

void TF_BemEquipamento::moveNo(QTreeWidgetItem* node, QTreeWidgetItem* destino) {
    trocando_ = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{trocando_};
    QTreeWidgetItem* pai = node->parent();
    if (pai)
        pai->removeChild(node);
    else
        TreeView1->takeTopLevelItem(TreeView1->indexOfTopLevelItem(node));
    if (destino) {
        destino->addChild(node);
        destino->setExpanded(true);
    } else {
        TreeView1->addTopLevelItem(node);
    }
    node->setExpanded(true);
    auto* o = const_cast<TOption*>(opcao(node));
    o->vSequencialObjetoPai = destino ? opcao(destino)->vSequencialObjetoIndustria : 0;
    // The level, and so the picture, of the item and everything below it: the top and its
    // children are of level 1, each level further down one more.
    std::function<void(QTreeWidgetItem*, int)> nivela = [&](QTreeWidgetItem* n, int profundidade) {
        auto* op = const_cast<TOption*>(opcao(n));
        op->vTipo = std::max(1, profundidade);
        const size_t imagem = std::min(size_t(op->vTipo), ImageList1.size() - 1);
        n->setIcon(0, ImageList1[imagem]);
        for (int i = 0; i < n->childCount(); ++i)
            nivela(n->child(i), profundidade + 1);
    };
    int profundidade = 0;
    for (QTreeWidgetItem* n = node->parent(); n; n = n->parent())
        ++profundidade;
    nivela(node, profundidade);
    TreeView1->setCurrentItem(node);
    TreeView1->resizeColumnToContents(0);
    TreeView1->scrollToItem(node);
}

QTreeWidgetItem* TF_BemEquipamento::AdicionaNo(const TOption& o, QTreeWidgetItem* pai) {
    opcoes_.push_back(std::make_unique<TOption>(o));
    auto* node = pai ? new QTreeWidgetItem(pai) : new QTreeWidgetItem(TreeView1);
    node->setText(0, o.vDescricao);
    node->setToolTip(0, o.vDescricao);
    if (o.vTipo >= 0 && o.vTipo < double(ImageList1.size())) node->setIcon(0, ImageList1[size_t(o.vTipo)]);
    node->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(opcoes_.back().get())));
    CurrentNode = node;
    const double atual =
        cdsEquipamento().FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))->AsFloat();
    if (o.vSequencialObjetoIndustria == atual) {
        TreeView1->setCurrentItem(node);
        node->setExpanded(true);
    }
    return node;
}

void TF_BemEquipamento::MontaArvore() {
    montando_ = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{montando_};
    TreeView1->clear();
    opcoes_.clear();
    ciclos_.clear();
    CurrentNode = nullptr;
    platform::db::Connection& c = session::mainConnection();
    {
        Query repara(&c);
        repara.SetSQL(QStringLiteral("UPDATE /*PRG# 7690*/ veldo_man.objeto_industria\n"
                                     "SET sequencial_objeto_pai = NULL\n"
                                     "WHERE sequencial_objeto_pai = sequencial_objeto_industria"));
        repara.ExecSQL();
    }
    // The root: up the parent links until an equipment without a parent, or until a key comes back.
    const ClientDataSet& eq = cdsEquipamento();
    double raiz = -1;
    // The current equipment and the ones above it, as the walk up met them.
    QList<double> caminhoAtual;
    if (!eq.IsEmpty() || eq.State() == DataSetState::Insert) {
        Query sobe(&c);
        sobe.SetSQL(
            QStringLiteral("SELECT /*PRG# 7690*/ sequencial_objeto_pai , sequencial_objeto_industria\n"
                           "FROM veldo_man.objeto_industria\n"
                           "WHERE sequencial_objeto_industria = :sequencial_objeto_industria"));
        QVariant chave = eq.FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))->Value();
        QSet<double> vistos;
        while (!chave.isNull()) {
            sobe.Close();
            sobe.ParamByName(QStringLiteral("sequencial_objeto_industria")).SetValue(chave);
            sobe.Open();
            if (sobe.IsEmpty()) break;
            const double lido = sobe.FieldByName(QStringLiteral("sequencial_objeto_industria"))->AsFloat();
            if (vistos.contains(lido)) {
                ciclos_ << lido;
                break;
            }
            vistos.insert(lido);
            caminhoAtual << lido;
            raiz = lido;
            chave = sobe.FieldByName(QStringLiteral("sequencial_objeto_pai"))->Value();
            if (!chave.isNull() && chave.toDouble() == 0) break;
        }
    }
    if (raiz < 0) return;

    const auto* lista = assets::F_Bem;
    const bool ativos = lista && lista->CheckBox1->Checked();
    const bool baixados = lista && lista->CheckBox2->Checked();
    Query q(&c);
    q.SetSQL(TreeMenuSql());
    q.ParamByName(QStringLiteral("sequencial_objeto_industria")).SetValue(raiz);
    q.ParamByName(QStringLiteral("pBaixados")).SetValue(ativos ? 0.0 : (baixados ? 1.0 : 0.0));
    q.ParamByName(QStringLiteral("pAmbos")).SetValue(ativos && baixados ? 1.0 : 0.0);
    QString caminho = QStringLiteral("/");
    for (double k : caminhoAtual)
        caminho += QString::number(k, 'f', 0) + u'/';
    q.ParamByName(QStringLiteral("caminho_atual")).SetValue(caminho);
    q.Open();
    QHash<double, QTreeWidgetItem*> nos;
    for (; !q.Eof(); q.Next()) {
        const double chave = q.FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_INDUSTRIA"))->AsFloat();
        if (q.FieldByName(QStringLiteral("CICLO"))->AsInteger() == 1) {
            if (!ciclos_.contains(chave)) ciclos_ << chave;
            continue;
        }
        TOption o;
        o.vSequencialObjetoIndustria = chave;
        o.vSequencialObjetoPai = q.FieldByName(QStringLiteral("SEQUENCIAL_OBJETO_PAI"))->AsFloat();
        o.vTipo = q.FieldByName(QStringLiteral("NIVEL"))->AsFloat();
        o.vDescricao = q.FieldByName(QStringLiteral("DESCRICAO"))->AsString();
        o.vIdBem = q.FieldByName(QStringLiteral("ID_BEM"))->AsFloat();
        o.vAtivo = q.FieldByName(QStringLiteral("DATA_BAIXA"))->IsNull() ? 1 : 0;
        QTreeWidgetItem* pai = nos.value(o.vSequencialObjetoPai, nullptr);
        // A row whose parent was left out (filtered by its write-off) is left out with it.
        if (o.vSequencialObjetoPai != 0 && !pai) continue;
        if (o.vSequencialObjetoPai == 0 && nos.contains(chave)) continue;
        nos.insert(chave, AdicionaNo(o, o.vSequencialObjetoPai == 0 ? nullptr : pai));
    }
    if (QTreeWidgetItem* atual = TreeView1->currentItem()) {
        for (QTreeWidgetItem* n = atual; n; n = n->parent())
            n->setExpanded(true);
        TreeView1->expandItem(atual);
    }
    TreeView1->resizeColumnToContents(0);
    if (!ciclos_.isEmpty()) {
        QStringList chaves;
        for (double k : ciclos_)
            chaves << QString::number(k, 'f', 0);
        showMessage(
            MessageKind::Warning, titulo(),
            QStringLiteral("A hierarquia deste equipamento tem um ciclo: o equipamento %1 é ascendente "
                           "de si mesmo. Ele é mostrado uma só vez; corrija o pai no cadastro.")
                .arg(chaves.join(QStringLiteral(", "))));
    }
}

bool TF_BemEquipamento::TreeView1Changing() {
    if (vInserindoEquipamento) return true;
    ClientDataSet& eq = cdsEquipamento();
    if (!eq.InEditMode() || !eq.Modified()) return true;
    switch (showMessage(MessageKind::YesNoCancel, QStringLiteral("Confirmação"),
                        QStringLiteral("Dados Alterados! Deseja Gravar?"))) {
    case MessageResult::Yes:
        GravaEquipamento();
        return true;
    case MessageResult::No:
        eq.Cancel();
        return true;
    default:
        return false;
    }
}

void TF_BemEquipamento::TreeView1Change(QTreeWidgetItem* node) {
    if (vInserindoEquipamento) return;
    const TOption* o = opcao(node);
    if (!o) return;
    ClientDataSet& eq = cdsEquipamento();
    if (eq.InEditMode()) eq.Cancel();
    owner_.Tipos->AbreEquipamento(o->vIdBem);
    if (!eq.IsEmpty()) eq.Edit();
    // The asset list follows, so that the asset saved with the equipment row, and whose rules
    // the save runs, is its own; the detail form puts it back on its asset when this form closes.
    // This form edits no column of the asset, and every save of the equipment row saved it
    // first: what is left unsent on the row left is nothing the user typed here.
    ClientDataSet& bem = owner_.AssetCDS();
    if (bem.FieldByName(QStringLiteral("ID_BEM"))->AsFloat() != o->vIdBem) {
        const bool editava = bem.State() == DataSetState::Edit;
        if (bem.InEditMode()) bem.Cancel();
        bem.Locate(QStringLiteral("ID_BEM"), o->vIdBem);
        if (editava) bem.Edit();
    }
    CarregaDados();
}

// --- registration ---------------------------------------------------------------------------

void RegistraBemEquipamento() {
    RegistraBemEquipamentoLubrificante();
    RegistraBemEquipamentoPreventiva();
    assets::SetEquipmentFormFactory(
        [](assets::TF_BemDetalhe& owner) -> QWidget* { return new TF_BemEquipamento(owner); });
}

} // namespace equipment
