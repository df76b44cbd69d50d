#include "vehicles/AbaMetaConsumo.h"

#include "assets/ControlesDetalhe.h"
#include "framework/C_Global_Form7.h"
#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"
#include "vehicles/RegrasVeiculo.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace vehicles {

using namespace platform::ui;
using assets::controles::named;
using assets::controles::speed;
using platform::db::DataSet;
using platform::db::DataSetState;

TAbaMetaConsumo::TAbaMetaConsumo(platform::db::DataSource& veiculo, QWidget* parent)
    : QWidget(parent), qryMetaConsumo(&session::mainConnection(), QStringLiteral("qryMetaConsumo")),
      dspMetaConsumo(&qryMetaConsumo, QStringLiteral("dspMetaConsumo")),
      cdsMetaConsumo(QStringLiteral("cdsMetaConsumo")), dsMetaConsumo(&cdsMetaConsumo), veiculo_(veiculo) {
    setObjectName(QStringLiteral("AbaMetaConsumo"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    btnInserirMeta = speed(QStringLiteral("btnInserirMeta"), QStringLiteral("Inclui"), QString(), this);
    btnExcluirMeta = speed(QStringLiteral("btnExcluirMeta"), QStringLiteral("Exclui"), QString(), this);
    btnInserirMeta->SetGlyph(framework::glyph(QStringLiteral("Novo")).pixmap(20, 20));
    btnExcluirMeta->SetGlyph(framework::glyph(QStringLiteral("Exclui")).pixmap(20, 20));
    bar->addWidget(btnInserirMeta);
    bar->addWidget(btnExcluirMeta);
    bar->addStretch();
    v->addLayout(bar);
    cxGridMetaConsumo = named(new GridView(this), QStringLiteral("cxGridMetaConsumo"));
    cxGridMetaConsumo->setDataSource(&dsMetaConsumo);
    cxGridMetaConsumo->addColumn(QStringLiteral("DATA"), QStringLiteral("Data")).SetWidth(110);
    cxGridMetaConsumo->addColumn(QStringLiteral("CONSUMO"), QStringLiteral("Meta Litros / KM")).SetWidth(140);
    cxGridMetaConsumo->horizontalHeader()->setStretchLastSection(true);
    if (session::Global_Library) cxGridMetaConsumo->setGridStyleSheet(session::Global_Library->Default);
    v->addWidget(cxGridMetaConsumo, 1);

    qryMetaConsumo.SetSQL(QStringLiteral("SELECT M.*\n"
                                         "  FROM VELDO_FRO.META_COMBUSTIVEL M\n"
                                         " WHERE M.CODIGO_EQUIPAMENTO = :CODIGO_EQUIPAMENTO\n"
                                         " ORDER BY M.DATA DESC, M.ID_META_COMBUSTIVEL DESC"));
    qryMetaConsumo.ParamByName(QStringLiteral("CODIGO_EQUIPAMENTO"))
        .SetDataType(platform::db::FieldType::Float);
    dspMetaConsumo.UpdateTable = QStringLiteral("VELDO_FRO.META_COMBUSTIVEL");
    cdsMetaConsumo.SetProvider(&dspMetaConsumo);
    cdsMetaConsumo.SetPacketRecords(-1);
    cdsMetaConsumo.AfterOpen = [](DataSet& ds) {
        platform::db::SetFlagKey(ds, {QStringLiteral("ID_META_COMBUSTIVEL")});
        platform::db::Field* consumo = ds.FieldByName(QStringLiteral("CONSUMO"));
        consumo->SetDisplayFormat(QStringLiteral("#,###,##0.00"));
        consumo->OnValidate = [](platform::db::Field& f) {
            if (const auto recusa = ConsumoMeta(f.Value())) {
                showMessage(MessageKind::Warning, QCoreApplication::applicationName(), *recusa);
                platform::db::Abort();
            }
        };
    };
    cdsMetaConsumo.BeforeInsert = [this](DataSet&) {
        // Whoever may not change the goals adds none either, whatever control asked.
        if (!vUsuarioPermissaoMeta) platform::db::Abort();
    };
    cdsMetaConsumo.BeforeEdit = cdsMetaConsumo.BeforeInsert;
    cdsMetaConsumo.AfterInsert = [this](DataSet& ds) {
        ds.FieldByName(QStringLiteral("ID_META_COMBUSTIVEL"))
            ->SetAsFloat(session::ProximoSequencial(QStringLiteral("VELDO_FRO.SQ_META_COMBUSTIVEL")));
        ds.FieldByName(QStringLiteral("CODIGO_EQUIPAMENTO"))->SetAsFloat(codigoEquipamento_);
        ds.FieldByName(QStringLiteral("DATA"))
            ->SetAsDateTime(QDateTime(session::DataServidor().date(), QTime(0, 0)));
    };
    cdsMetaConsumo.BeforePost = [this](DataSet& ds) {
        auto& linha = dynamic_cast<platform::db::ClientDataSet&>(*veiculo_.dataSet());
        if (linha.InEditMode()) {
            linha.Post();
            linha.Edit();
        }
        // Checked again here: the list may have moved on since the buttons were set.
        const double id = ds.FieldByName(QStringLiteral("ID_META_COMBUSTIVEL"))->AsFloat();
        if (!vUsuarioPermissaoMeta ||
            (ds.State() == DataSetState::Edit && !MetaMaisNova(codigoEquipamento_, id))) {
            showMessage(
                MessageKind::Warning, QCoreApplication::applicationName(),
                QStringLiteral("Somente a meta mais recente pode ser alterada, por usuário autorizado."));
            platform::db::Abort();
        }
        if (const auto recusa =
                DataMeta(codigoEquipamento_, ds.FieldByName(QStringLiteral("DATA"))->AsDateTime(), id)) {
            showMessage(MessageKind::Warning, QCoreApplication::applicationName(), *recusa);
            platform::db::Abort();
        }
    };
    cdsMetaConsumo.AfterPost = [this](DataSet&) {
        if (cdsMetaConsumo.ApplyUpdates(-1) > 0) platform::db::Abort();
        // Sorted again, the newest goal current.
        relendo_ = true;
        cdsMetaConsumo.Close();
        cdsMetaConsumo.Open();
        relendo_ = false;
        HabilitaMeta();
    };
    cdsMetaConsumo.AfterDelete = [this](DataSet&) { cdsMetaConsumo.ApplyUpdates(-1); };
    cdsMetaConsumo.AfterScroll = [this](DataSet&) {
        if (!relendo_) HabilitaMeta();
    };

    btnInserirMeta->OnClick = [this](QObject*) { btnInserirMetaClick(); };
    btnExcluirMeta->OnClick = [this](QObject*) { btnExcluirMetaClick(); };
}

TAbaMetaConsumo::~TAbaMetaConsumo() {
    cdsMetaConsumo.AfterScroll = nullptr;
    cdsMetaConsumo.AfterOpen = nullptr;
    cdsMetaConsumo.Close();
}

void TAbaMetaConsumo::Abre(double codigoEquipamento) {
    codigoEquipamento_ = codigoEquipamento;
    relendo_ = true;
    cdsMetaConsumo.Close();
    cdsMetaConsumo.SetParam(QStringLiteral("CODIGO_EQUIPAMENTO"), codigoEquipamento);
    cdsMetaConsumo.Open();
    relendo_ = false;
}

void TAbaMetaConsumo::SetPermissao(bool permitido) {
    vUsuarioPermissaoMeta = permitido;
    HabilitaMeta();
}

void TAbaMetaConsumo::HabilitaMeta() {
    const double id = cdsMetaConsumo.Active() && !cdsMetaConsumo.IsEmpty()
                          ? cdsMetaConsumo.FieldByName(QStringLiteral("ID_META_COMBUSTIVEL"))->AsFloat()
                          : 0;
    const bool permitido = vUsuarioPermissaoMeta && MetaMaisNova(codigoEquipamento_, id);
    btnInserirMeta->setEnabled(permitido);
    btnExcluirMeta->setEnabled(permitido);
    cxGridMetaConsumo->SetEditing(permitido);
    cxGridMetaConsumo->setEditTriggers(
        permitido ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                  : QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < cxGridMetaConsumo->columnCountAll(); ++i)
        cxGridMetaConsumo->column(i).SetReadOnly(!permitido);
}

void TAbaMetaConsumo::btnInserirMetaClick() {
    cdsMetaConsumo.Insert();
}

void TAbaMetaConsumo::btnExcluirMetaClick() {
    if (cdsMetaConsumo.IsEmpty()) return;
    if (showMessage(MessageKind::YesNo, QCoreApplication::applicationName(),
                    QStringLiteral("Deseja excluir a Meta ? ")) != MessageResult::Yes)
        return;
    if (!vUsuarioPermissaoMeta ||
        !MetaMaisNova(codigoEquipamento_,
                      cdsMetaConsumo.FieldByName(QStringLiteral("ID_META_COMBUSTIVEL"))->AsFloat()))
        return;
    cdsMetaConsumo.Delete();
}

} // namespace vehicles
