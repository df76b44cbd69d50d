#include "vehicles/AbaConjunto.h"

#include "assets/ConsultasBem.h"
#include "assets/ControlesDetalhe.h"
#include "components/C_PesquisaGlobal7.h"
#include "framework/C_Global_Form7.h"
#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"
#include "vehicles/RegrasVeiculo.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace vehicles {

using namespace platform::ui;
using assets::controles::label;
using assets::controles::named;
using assets::controles::speed;
using platform::db::DataSet;
using platform::db::DataSetState;

namespace {

QString titulo() {
    return QCoreApplication::applicationName();
}

GridView* grade(QWidget* parent, const QString& name, platform::db::DataSource* fonte) {
    auto* g = named(new GridView(parent), name);
    g->setDataSource(fonte);
    g->SetEditing(false);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    if (session::Global_Library) g->setGridStyleSheet(session::Global_Library->Default);
    return g;
}

} // namespace

TAbaConjunto::TAbaConjunto(platform::db::DataSource& veiculo, std::function<double()> idBem, QWidget* parent)
    : QWidget(parent), qryConjunto(&session::mainConnection(), QStringLiteral("qryConjunto")),
      dspConjunto(&qryConjunto, QStringLiteral("dspConjunto")), cdsConjunto(QStringLiteral("cdsConjunto")),
      dsConjunto(&cdsConjunto),
      Q_HistoricoConjunto(&session::mainConnection(), QStringLiteral("Q_HistoricoConjunto")),
      DSP_HistoricoConjunto(&Q_HistoricoConjunto, QStringLiteral("DSP_HistoricoConjunto")),
      CDS_HistoricoConjunto(QStringLiteral("CDS_HistoricoConjunto")),
      DS_HistoricoConjunto(&CDS_HistoricoConjunto), veiculo_(veiculo), idBem_(std::move(idBem)) {
    setObjectName(QStringLiteral("AbaConjunto"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    PageControl2 = named(new TPageControl(this), QStringLiteral("PageControl2"));
    v->addWidget(PageControl2);
    TabAtual = named(new TTabSheet(PageControl2, QStringLiteral("Atual")), QStringLiteral("TabAtual"));
    TabHistorico =
        named(new TTabSheet(PageControl2, QStringLiteral("Histórico")), QStringLiteral("TabHistorico"));

    // --- "Atual" ---
    {
        QWidget* p = TabAtual;
        auto* l = new QVBoxLayout(p);
        auto* painel = new QGridLayout;
        edtMotorista = assets::controles::dbEdit(QStringLiteral("edtMotorista"),
                                                 QStringLiteral("ID_ENTIDADE_MOTORISTA"), p, &veiculo_, 80);
        BTN_Motorista =
            speed(QStringLiteral("BTN_Motorista"), QStringLiteral("Pesquisa"), QStringLiteral("..."), p);
        txtMotorista = named(label(QString(), p), QStringLiteral("txtMotorista"));
        txtMotorista->setMinimumWidth(260);
        assets::controles::codeRow(painel, 0, label(QStringLiteral("Motorista"), p), edtMotorista,
                                   BTN_Motorista, txtMotorista);
        edtCategoriaMetaBonus = assets::controles::dbEdit(
            QStringLiteral("edtCategoriaMetaBonus"), QStringLiteral("ID_CATEGORIA_META"), p, &veiculo_, 80);
        BTN_CategoriaMeta =
            speed(QStringLiteral("BTN_CategoriaMeta"), QStringLiteral("Pesquisa"), QStringLiteral("..."), p);
        txtCategoriaMeta = named(label(QString(), p), QStringLiteral("txtCategoriaMeta"));
        txtCategoriaMeta->setMinimumWidth(260);
        assets::controles::codeRow(painel, 1, label(QStringLiteral("Categoria Meta Bônus"), p),
                                   edtCategoriaMetaBonus, BTN_CategoriaMeta, txtCategoriaMeta);
        l->addLayout(painel);
        auto* bar = new QHBoxLayout;
        btnNovoVeiculo = speed(QStringLiteral("btnNovoVeiculo"), QStringLiteral("Inclui"), QString(), p);
        btnExcluirVeiculo =
            speed(QStringLiteral("btnExcluirVeiculo"), QStringLiteral("Exclui"), QString(), p);
        btnNovoVeiculo->SetGlyph(framework::glyph(QStringLiteral("Novo")).pixmap(20, 20));
        btnExcluirVeiculo->SetGlyph(framework::glyph(QStringLiteral("Exclui")).pixmap(20, 20));
        bar->addWidget(btnNovoVeiculo);
        bar->addWidget(btnExcluirVeiculo);
        bar->addStretch();
        l->addLayout(bar);
        cxGridConjunto = grade(p, QStringLiteral("cxGridConjunto"), &dsConjunto);
        cxGridConjunto->addColumn(QStringLiteral("ID_EQUIPAMENTO_VINCULADO"), QStringLiteral("Chave"))
            .SetWidth(70);
        cxGridConjunto
            ->addColumn(QStringLiteral("CODIGO_EQUIPAMENTO_VINCULADO"), QStringLiteral("Cód. Equipamento"))
            .SetWidth(110);
        cxGridConjunto->addColumn(QStringLiteral("DESC_EQUIPAMENTO_VINCULADO"), QStringLiteral("Descrição"))
            .SetWidth(260);
        cxGridConjunto->addColumn(QStringLiteral("PLACA_EQUIPAMENTO_VINCULADO"), QStringLiteral("Placa"));
        l->addWidget(cxGridConjunto, 1);

        PopupMenu3 = new QMenu(this);
        PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
        Adiciona3 = PopupMenu3->addAction(QStringLiteral("&Adiciona"));
        Adiciona3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
        Exclui3 = PopupMenu3->addAction(QStringLiteral("&Exclui"));
        Exclui3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
        for (QAction* a : {Adiciona3, Exclui3}) {
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            cxGridConjunto->addAction(a);
        }
        cxGridConjunto->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(cxGridConjunto, &QWidget::customContextMenuRequested, this,
                         [this](const QPoint& at) { PopupMenu3->popup(cxGridConjunto->mapToGlobal(at)); });
        QObject::connect(Adiciona3, &QAction::triggered, this,
                         [this] { guarded([this] { btnNovoVeiculoClick(); }); });
        QObject::connect(Exclui3, &QAction::triggered, this,
                         [this] { guarded([this] { btnExcluirVeiculoClick(); }); });
    }

    // --- "Histórico" ---
    {
        QWidget* p = TabHistorico;
        auto* l = new QVBoxLayout(p);
        auto* periodo = new QHBoxLayout;
        edtPeriodoInicial = named(new TcxDateEdit(p), QStringLiteral("edtPeriodoInicial"));
        edtPeriodoFinal = named(new TcxDateEdit(p), QStringLiteral("edtPeriodoFinal"));
        for (TcxDateEdit* e : {edtPeriodoInicial, edtPeriodoFinal}) {
            e->setFixedWidth(100);
            e->OnExit = [this](QObject*) { edtPeriodoExit(); };
        }
        periodo->addWidget(label(QStringLiteral("Período"), p));
        periodo->addWidget(edtPeriodoInicial);
        periodo->addWidget(label(QStringLiteral("a"), p));
        periodo->addWidget(edtPeriodoFinal);
        periodo->addStretch();
        l->addLayout(periodo);
        cxGridHistorico = grade(p, QStringLiteral("cxGridHistorico"), &DS_HistoricoConjunto);
        const struct {
            const char* campo;
            const char* caption;
            int largura;
        } colunas[] = {
            {"DATA", "Data", 130},
            {"OPERACAO", "Operação", 70},
            {"CODIGO_MOTORISTA", "Código", 60},
            {"NOME_MOTORISTA", "Nome Motorista", 160},
            {"ID_CATEGORIA_META", "Categoria Meta", 90},
            {"DESCRICAO_META", "Descrição Categoria Meta", 150},
            {"CODIGO_EQUIPAMENTO_CONJUNTO", "Código Equipamento", 110},
            {"DESCRICAO_EQUIPAMENTO", "Descrição", 180},
            {"USUARIO", "Usuário Alteração", 110},
            {"ORIGEM", "Origem Alteração", 90},
            {"OBSERVACAO", "Observação", 160},
        };
        for (const auto& c : colunas)
            cxGridHistorico->addColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.caption))
                .SetWidth(c.largura);
        for (int i = 0; i < cxGridHistorico->columnCountAll(); ++i)
            if (cxGridHistorico->column(i).FieldName() == u"ORIGEM")
                cxGridHistorico->column(i).SetVisible(false);
        l->addWidget(cxGridHistorico, 1);
    }

    // --- data ---
    qryConjunto.SetSQL(
        QStringLiteral("SELECT EV.*\n"
                       "      ,SUBSTR(VELDO_FRO.DESCRICAO_EQUIPAMENTO(EQ.CODIGO_EQUIPAMENTO),1,30) "
                       "DESC_EQUIPAMENTO_VINCULADO\n"
                       "      ,EQ.NUMERO_PLACA PLACA_EQUIPAMENTO_VINCULADO\n"
                       "  FROM VELDO_FRO.EQUIPAMENTO_VINCULADO EV\n"
                       "      ,VELDO_FRO.EQUIPAMENTO           EQ\n"
                       " WHERE EV.CODIGO_EQUIPAMENTO_VINCULADO = EQ.CODIGO_EQUIPAMENTO\n"
                       "   AND EV.CODIGO_EQUIPAMENTO           = :CODIGO_EQUIPAMENTO"));
    qryConjunto.ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO")).SetDataType(platform::db::FieldType::Float);
    dspConjunto.UpdateTable = QStringLiteral("VELDO_FRO.EQUIPAMENTO_VINCULADO");
    cdsConjunto.SetProvider(&dspConjunto);
    cdsConjunto.SetPacketRecords(-1);
    cdsConjunto.AfterOpen = [](DataSet& ds) {
        platform::db::SetFlagKey(
            ds, {QStringLiteral("CODIGO_EQUIPAMENTO_VINCULADO"), QStringLiteral("CODIGO_EQUIPAMENTO")});
        platform::db::SetFlagField(
            ds, {QStringLiteral("DESC_EQUIPAMENTO_VINCULADO"), QStringLiteral("PLACA_EQUIPAMENTO_VINCULADO")},
            {});
    };
    cdsConjunto.BeforeInsert = [this](DataSet&) {
        if (const auto recusa = LimiteConjunto(cdsConjunto.RecordCount())) {
            showMessage(MessageKind::Information, titulo(), *recusa);
            platform::db::Abort();
        }
    };
    cdsConjunto.AfterInsert = [this](DataSet& ds) {
        ds.FieldByName(QStringLiteral("ID_EQUIPAMENTO_VINCULADO"))
            ->SetAsFloat(session::ProximoSequencial(QStringLiteral("VELDO_FRO.SQ_EQUIPAMENTO_VINCULADO")));
        ds.FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->SetAsFloat(codigoEquipamento_);
    };
    cdsConjunto.BeforePost = [this](DataSet& ds) {
        gravaVeiculo();
        const double vinculado = ds.FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO_VINCULADO"))->AsFloat();
        if (vinculado == 0) return;
        // The search left out what may not be coupled; another session may have coupled it since.
        if (const auto recusa =
                VinculoConjunto(codigoEquipamento_, vinculado,
                                ds.FieldByName(QStringLiteral("ID_EQUIPAMENTO_VINCULADO"))->AsFloat())) {
            showMessage(MessageKind::Warning, titulo(), *recusa);
            platform::db::Abort();
        }
        ds.FieldByName(QStringLiteral("DESC_EQUIPAMENTO_VINCULADO"))
            ->SetValue(session::RetornaCampo(
                QStringLiteral("VELDO_FRO.EQUIPAMENTO"),
                QStringLiteral("SUBSTR(VELDO_FRO.DESCRICAO_EQUIPAMENTO(CODIGO_EQUIPAMENTO),1,30)"),
                QStringLiteral("CODIGO_EQUIPAMENTO"), QString(), vinculado));
        ds.FieldByName(QStringLiteral("PLACA_EQUIPAMENTO_VINCULADO"))
            ->SetValue(session::RetornaCampo(QStringLiteral("VELDO_FRO.EQUIPAMENTO"),
                                             QStringLiteral("NUMERO_PLACA"),
                                             QStringLiteral("CODIGO_EQUIPAMENTO"), QString(), vinculado));
    };
    // A refusal was shown by the update-error dialog; the row stays for another try.
    cdsConjunto.AfterPost = [this](DataSet&) {
        if (cdsConjunto.ApplyUpdates(-1) > 0) platform::db::Abort();
    };
    cdsConjunto.BeforeDelete = [this](DataSet&) { gravaVeiculo(); };
    cdsConjunto.AfterDelete = [this](DataSet&) { cdsConjunto.ApplyUpdates(-1); };

    vdConjunto = new components::TvdDataControl(this);
    vdConjunto->setObjectName(QStringLiteral("vdConjunto"));
    vdConjunto->SetMainTable(&cdsConjunto);
    btnNovoVeiculo->OnClick = [this](QObject*) { btnNovoVeiculoClick(); };
    vdConjunto->SetButtonPostInsert(btnNovoVeiculo);
    btnExcluirVeiculo->OnClick = [this](QObject*) { btnExcluirVeiculoClick(); };

    Q_HistoricoConjunto.SetSQL(HistoricoConjuntoSql());
    Q_HistoricoConjunto.ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO"))
        .SetDataType(platform::db::FieldType::Float);
    for (const char* p : {"DATA_INICIAL", "DATA_FINAL"})
        Q_HistoricoConjunto.ParamByName(QString::fromLatin1(p))
            .SetDataType(platform::db::FieldType::DateTime);
    CDS_HistoricoConjunto.SetProvider(&DSP_HistoricoConjunto);
    CDS_HistoricoConjunto.SetPacketRecords(-1);
    CDS_HistoricoConjunto.SetReadOnly(true);

    edtMotorista->OnExit = [this](QObject*) { edtMotoristaExit(); };
    edtMotorista->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3) BTN_MotoristaClick();
    };
    BTN_Motorista->OnClick = [this](QObject*) { BTN_MotoristaClick(); };
    edtCategoriaMetaBonus->OnExit = [this](QObject*) { edtCategoriaMetaBonusExit(); };
    edtCategoriaMetaBonus->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3) BTN_CategoriaMetaClick();
    };
    BTN_CategoriaMeta->OnClick = [this](QObject*) { BTN_CategoriaMetaClick(); };
    PageControl2->OnChange = [this](QObject*) { PageControl2Change(); };
}

TAbaConjunto::~TAbaConjunto() {
    cdsConjunto.AfterOpen = nullptr;
    cdsConjunto.Close();
    CDS_HistoricoConjunto.Close();
}

platform::db::ClientDataSet& TAbaConjunto::veiculo() const {
    return dynamic_cast<platform::db::ClientDataSet&>(*veiculo_.dataSet());
}

void TAbaConjunto::gravaVeiculo() {
    platform::db::ClientDataSet& v = veiculo();
    if (!v.InEditMode()) return;
    v.Post();
    v.Edit();
}

void TAbaConjunto::Abre(double codigoEquipamento, const QDate& hoje) {
    codigoEquipamento_ = codigoEquipamento;
    edtPeriodoInicial->SetDate(hoje.addDays(-180));
    edtPeriodoFinal->SetDate(hoje);
    cdsConjunto.Close();
    cdsConjunto.SetParam(QStringLiteral("CODIGO_EQUIPAMENTO"), codigoEquipamento);
    cdsConjunto.Open();
    CDS_HistoricoConjunto.Close();
}

void TAbaConjunto::MostraMotoristaECategoria() {
    const platform::db::ClientDataSet& v = veiculo();
    if (!v.FieldByName(QStringLiteral("ID_ENTIDADE_MOTORISTA"))->IsNull()) {
        const auto m = MotoristaPorCodigo(edtMotorista->Text());
        txtMotorista->setText(m ? m->Nome : QString());
    }
    if (!v.FieldByName(QStringLiteral("ID_CATEGORIA_META"))->IsNull()) {
        const auto c = CategoriaMetaPorCodigo(edtCategoriaMetaBonus->Text());
        txtCategoriaMeta->setText(c ? c->Descricao : QString());
    }
}

void TAbaConjunto::Entra() {
    PageControl2->SetActivePage(TabAtual);
}

void TAbaConjunto::btnNovoVeiculoClick() {
    const QVariant codigo = components::F_PesquisaGlobal7->Open(VinculaveisSql(idBem_()), 1, 2, 3,
                                                                components::pgWordSearch, QString());
    if (!codigo.isValid() || codigo.isNull()) {
        if (cdsConjunto.InEditMode()) cdsConjunto.Cancel();
        return;
    }
    if (!cdsConjunto.InEditMode()) cdsConjunto.Insert();
    cdsConjunto.FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO_VINCULADO"))->SetAsFloat(codigo.toDouble());
    try {
        cdsConjunto.Post();
    } catch (...) {
        // A refused coupling leaves nothing behind.
        if (cdsConjunto.State() == DataSetState::Insert) cdsConjunto.Cancel();
        throw;
    }
}

void TAbaConjunto::btnExcluirVeiculoClick() {
    if (cdsConjunto.IsEmpty()) return;
    if (showMessage(MessageKind::YesNo, titulo(), QStringLiteral("Deseja excluir o Veículo? ")) !=
        MessageResult::Yes)
        return;
    cdsConjunto.Delete();
}

void TAbaConjunto::BTN_MotoristaClick() {
    const QVariant codigo =
        components::F_PesquisaGlobal7->Open(MotoristasSql(), 1, 2, 2, components::pgWordSearch, QString());
    if (!codigo.isValid() || codigo.isNull()) return;
    edtMotorista->SetText(codigo.toString());
    edtMotoristaExit();
}

void TAbaConjunto::edtMotoristaExit() {
    platform::db::ClientDataSet& v = veiculo();
    platform::db::Field* campo = v.FieldByName(QStringLiteral("ID_ENTIDADE_MOTORISTA"));
    // Only told: an inactive driver is refused when the vehicle is saved, where a look-up that
    // fails here is also made again.
    bool inativo = false;
    try {
        inativo = campo->AsFloat() != 0 && assets::MotoristaInativo(campo->Value());
    } catch (const platform::db::DatabaseError&) {
    }
    if (inativo)
        showMessage(MessageKind::Error, titulo(),
                    QStringLiteral("Atenção! Esse Motorista encontra-se inativado no Sistema. Verificar o "
                                   "Cadastro de Entidades! "));
    if (edtMotorista->Text().trimmed().isEmpty()) {
        txtMotorista->clear();
        if (!campo->IsNull()) {
            if (!v.InEditMode()) v.Edit();
            campo->Clear();
        }
        return;
    }
    const auto motorista = MotoristaPorCodigo(edtMotorista->Text());
    if (!motorista) {
        showMessage(MessageKind::Warning, titulo(), QStringLiteral("Motorista não encontrado, verifique"));
        edtMotorista->setFocus();
        platform::db::Abort();
    }
    txtMotorista->setText(motorista->Nome);
    if (!v.InEditMode()) v.Edit();
    campo->SetValue(motorista->Codigo);
}

void TAbaConjunto::BTN_CategoriaMetaClick() {
    const QVariant codigo = components::F_PesquisaGlobal7->Open(CategoriasMetaSql(), 1, 2, 2,
                                                                components::pgWordSearch, QString());
    if (!codigo.isValid() || codigo.isNull()) return;
    edtCategoriaMetaBonus->SetText(codigo.toString());
    edtCategoriaMetaBonusExit();
}

void TAbaConjunto::edtCategoriaMetaBonusExit() {
    platform::db::ClientDataSet& v = veiculo();
    platform::db::Field* campo = v.FieldByName(QStringLiteral("ID_CATEGORIA_META"));
    if (edtCategoriaMetaBonus->Text().trimmed().isEmpty()) {
        txtCategoriaMeta->clear();
        if (!campo->IsNull()) {
            if (!v.InEditMode()) v.Edit();
            campo->Clear();
        }
        return;
    }
    const auto categoria = CategoriaMetaPorCodigo(edtCategoriaMetaBonus->Text());
    if (!categoria) {
        showMessage(MessageKind::Warning, titulo(),
                    QStringLiteral("Categoria Meta Bonus não encontrada verifique"));
        edtCategoriaMetaBonus->setFocus();
        platform::db::Abort();
    }
    txtCategoriaMeta->setText(categoria->Descricao);
    if (!v.InEditMode()) v.Edit();
    campo->SetValue(categoria->Id);
}

void TAbaConjunto::edtPeriodoExit() {
    if (edtPeriodoInicial->Date().isValid() && edtPeriodoFinal->Date().isValid()) ReabreHistorico();
}

void TAbaConjunto::PageControl2Change() {
    if (PageControl2->ActivePage() == TabHistorico) ReabreHistorico();
}

void TAbaConjunto::ReabreHistorico() {
    CDS_HistoricoConjunto.Close();
    CDS_HistoricoConjunto.SetParam(QStringLiteral("CODIGO_EQUIPAMENTO"), codigoEquipamento_);
    CDS_HistoricoConjunto.SetParam(QStringLiteral("DATA_INICIAL"),
                                   QDateTime(edtPeriodoInicial->Date(), QTime(0, 0)));
    CDS_HistoricoConjunto.SetParam(QStringLiteral("DATA_FINAL"),
                                   QDateTime(edtPeriodoFinal->Date(), QTime(0, 0)));
    CDS_HistoricoConjunto.Open();
}

} // namespace vehicles
