#include "assets/AbaCiap.h"

#include "assets/ControlesDetalhe.h"
#include "assets/RegrasCiap.h"
#include "assets/U_BemDetalhe.h"
#include "assets/U_BemDetalheCIAP.h"
#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"
#include "session/U_VELDO7.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace assets {

using namespace platform::ui;
using namespace controles;
using platform::db::DataSet;
using platform::db::DataSetState;

namespace {

QString appTitle() {
    return QCoreApplication::applicationName();
}

} // namespace

TAbaCiap::TAbaCiap(TF_BemDetalhe& form, TTabSheet* tabCiap)
    : TAbaBemDetalhe(form), Q_Ciap(&session::mainConnection(), QStringLiteral("Q_Ciap")),
      DSP_Ciap(&Q_Ciap, QStringLiteral("DSP_Ciap")), CDS_Ciap(QStringLiteral("CDS_Ciap")),
      DTS_Ciap(&CDS_Ciap) {
    platform::db::DataSource* bem = &form.AssetDTS();
    auto* v = new QVBoxLayout(tabCiap);
    auto* top = new QHBoxLayout;
    PanelValorCiap = named(new TPanel(tabCiap), QStringLiteral("PanelValorCiap"));
    auto* pv = new QHBoxLayout(PanelValorCiap);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->addWidget(label(QStringLiteral("Valor Base CIAP"), PanelValorCiap));
    DBEdit20 =
        dbEdit(QStringLiteral("DBEdit20"), QStringLiteral("VALOR_BASE_CIAP"), PanelValorCiap, bem, 110);
    pv->addWidget(DBEdit20);
    pv->addWidget(label(QStringLiteral("Número Parcela(s)"), PanelValorCiap));
    DBComboBox1 =
        named(new TDBComboBox(PanelValorCiap, TComboBox::csDropDownList), QStringLiteral("DBComboBox1"));
    QStringList parcelas{QString()};
    for (int i = 1; i <= 48; ++i)
        parcelas << QString::number(i);
    DBComboBox1->SetItems(parcelas);
    DBComboBox1->SetDropDownCount(13);
    DBComboBox1->SetDataSource(bem);
    DBComboBox1->SetDataField(QStringLiteral("NUMERO_PARCELA_CIAP"));
    pv->addWidget(DBComboBox1);
    top->addWidget(PanelValorCiap);
    pnlValorOriginalCiap = named(new TPanel(tabCiap), QStringLiteral("pnlValorOriginalCiap"));
    auto* po = new QHBoxLayout(pnlValorOriginalCiap);
    po->setContentsMargins(0, 0, 0, 0);
    po->addWidget(label(QStringLiteral("Valor Original CIAP"), pnlValorOriginalCiap));
    dbeValorOriginalCiap = dbEdit(QStringLiteral("dbeValorOriginalCiap"),
                                  QStringLiteral("VALOR_ORIGINAL_CIAP"), pnlValorOriginalCiap, bem, 110);
    po->addWidget(dbeValorOriginalCiap);
    top->addWidget(pnlValorOriginalCiap);
    bGerarParcelas =
        named(new TButton(QStringLiteral("Gerar Parcelas"), tabCiap), QStringLiteral("bGerarParcelas"));
    top->addWidget(bGerarParcelas);
    top->addStretch();
    v->addLayout(top);
    auto* bar = new QHBoxLayout;
    B_AdicionaCIAP = speed(QStringLiteral("B_AdicionaCIAP"), QStringLiteral("Incluir Parcela"),
                           QStringLiteral("Incluir Parcela"), tabCiap);
    B_ModificaCIAP = speed(QStringLiteral("B_ModificaCIAP"), QStringLiteral("Modificar Parcela"),
                           QStringLiteral("Modificar Parcela"), tabCiap);
    B_ExcluiCIAP = speed(QStringLiteral("B_ExcluiCIAP"), QStringLiteral("Excluir Parcela"),
                         QStringLiteral("Excluir Parcela"), tabCiap);
    B_AdicionaCIAP->setIcon(framework::glyph(QStringLiteral("Novo")));
    B_ModificaCIAP->setIcon(framework::glyph(QStringLiteral("Altera")));
    B_ExcluiCIAP->setIcon(framework::glyph(QStringLiteral("Exclui")));
    for (auto* b : {B_AdicionaCIAP, B_ModificaCIAP, B_ExcluiCIAP})
        bar->addWidget(b);
    bar->addStretch();
    v->addLayout(bar);
    DBTVContaCorrenteCiap = named(new GridView(tabCiap), QStringLiteral("DBTVContaCorrenteCiap"));
    DBTVContaCorrenteCiap->setDataSource(&DTS_Ciap);
    DBTVContaCorrenteCiap->addColumn(QStringLiteral("NUMERO_PARCELA"), QStringLiteral("Parcela"));
    DBTVContaCorrenteCiap->addColumn(QStringLiteral("ANO"), QStringLiteral("Ano"));
    DBTVContaCorrenteCiap->addColumn(QStringLiteral("MES"), QStringLiteral("Mês"));
    DBTVContaCorrenteCiap->addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"));
    DBTVContaCorrenteCiap->addColumn(QStringLiteral("SITUACAO"), QStringLiteral("Situação"));
    DBTVContaCorrenteCiap->setGridStyleSheet(session::Global_Library->Default);
    for (int i = 0; i < DBTVContaCorrenteCiap->columnCountAll(); ++i) {
        GridColumn& c = DBTVContaCorrenteCiap->column(i);
        c.SetHeaderAlignment(Qt::AlignCenter);
        // Number, month and situation are the plan's; only the dialog changes them.
        c.SetReadOnly(c.FieldName() != u"VALOR");
    }
    DBTVContaCorrenteCiap->SetFooterVisible(true);
    DBTVContaCorrenteCiap->addFooterSummary(DBTVContaCorrenteCiap->column(3), SummaryKind::Sum,
                                            QStringLiteral(",0.000"));
    v->addWidget(DBTVContaCorrenteCiap, 1);
    PopupMenu2 = new QMenu(&form);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // The items act even while the buttons are disabled, as they always did.
    form.AddMenuItem(PopupMenu2, QStringLiteral("Adiciona2"), QStringLiteral("Adiciona"),
                     QKeySequence(Qt::CTRL | Qt::Key_Insert), [this] { B_AdicionaCIAPClick(); });
    form.AddMenuItem(PopupMenu2, QStringLiteral("Modifica2"), QStringLiteral("Modifica"),
                     QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { B_ModificaCIAPClick(); });
    form.AddMenuItem(PopupMenu2, QStringLiteral("Exclui2"), QStringLiteral("Exclui"),
                     QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { B_ExcluiCIAPClick(); });
    form.ScopeMenu(PopupMenu2, DBTVContaCorrenteCiap);

    Q_Ciap.SetSQL(
        QStringLiteral("SELECT /*PRG# 7687*/ C.ID_CONTA_CORRENTE_CIAP, C.ID_BEM, C.NUMERO_PARCELA, C.ANO,\n"
                       "       C.MES, C.VALOR, C.ATIVO, C.DATA_REFERENCIA,\n"
                       "       CASE WHEN C.ATIVO = 1 THEN 'Ativa' ELSE 'Cancelada' END SITUACAO\n"
                       "  FROM VELDO_FIS.CONTA_CORRENTE_CIAP C\n"
                       " WHERE C.ID_BEM = :ID_BEM\n"
                       " ORDER BY C.DATA_REFERENCIA, C.NUMERO_PARCELA"));
    DSP_Ciap.UpdateTable = QStringLiteral("VELDO_FIS.CONTA_CORRENTE_CIAP");
    CDS_Ciap.SetProvider(&DSP_Ciap);
    CDS_Ciap.SetPacketRecords(-1);
    CDS_Ciap.AfterOpen = [](DataSet& ds) {
        platform::db::SetFlagKey(ds, {QStringLiteral("ID_CONTA_CORRENTE_CIAP")});
        platform::db::SetFlagField(ds, {QStringLiteral("SITUACAO")}, {});
        ds.FieldByName(QStringLiteral("VALOR"))->SetDisplayFormat(QStringLiteral(",0.000"));
    };
    CDS_Ciap.BeforeInsert = [this](DataSet&) { CDS_CiapBeforeInsert(); };
    CDS_Ciap.OnNewRecord = [this](DataSet&) { CDS_CiapNewRecord(); };
    CDS_Ciap.BeforePost = [this](DataSet&) { CDS_CiapBeforePost(); };
    CDS_Ciap.AfterPost = [this](DataSet&) { CDS_CiapAfterPost(); };
    CDS_Ciap.BeforeDelete = [this](DataSet&) { CDS_CiapBeforeDelete(); };
    // A written-off asset's ledger is only shown, whatever way in is tried.
    CDS_Ciap.BeforeEdit = [this](DataSet&) {
        if (Form.baixado()) platform::db::Abort();
    };
    CDS_Ciap.AfterDelete = [this](DataSet&) { CDS_CiapAfterDelete(); };

    DBComboBox1->OnChange = [this](QObject*) { DBComboBox1Change(); };
    DBComboBox1->OnClick = [this](QObject*) { DBComboBox1Change(); };
    DBComboBox1->OnEnter = [this](QObject*) { DBComboBox1Change(); };
    DBComboBox1->OnExit = [this](QObject*) { DBComboBox1Change(); };
    DBEdit20->OnExit = [this](QObject*) { DBEdit20Exit(); };
    dbeValorOriginalCiap->OnExit = [this](QObject*) { DBEdit20Exit(); };
    bGerarParcelas->OnClick = [this](QObject*) { bGerarParcelasClick(); };
    B_AdicionaCIAP->OnClick = [this](QObject*) { B_AdicionaCIAPClick(); };
    B_ModificaCIAP->OnClick = [this](QObject*) { B_ModificaCIAPClick(); };
    B_ExcluiCIAP->OnClick = [this](QObject*) { B_ExcluiCIAPClick(); };
    DBTVContaCorrenteCiap->OnDblClick = [this](QObject*) { B_ModificaCIAPClick(); };
}

void TAbaCiap::Abre(const QVariant& idBem) {
    CDS_Ciap.Close();
    CDS_Ciap.SetParam(QStringLiteral("ID_BEM"), idBem);
    CDS_Ciap.Open();
}

QVariant TAbaCiap::bem(const char* campo) const {
    return Form.AssetCDS().FieldByName(QString::fromLatin1(campo))->Value();
}

bool TAbaCiap::daNota() const {
    return Form.AssetCDS().FieldByName(QStringLiteral("ORIGEM"))->AsString() == u"N";
}

void TAbaCiap::AposMostrar() {
    // A written-off asset's ledger is only shown: no value is typed in the grid either.
    DBTVContaCorrenteCiap->SetEditing(!Form.baixado());
    if (!Form.baixado()) {
        // The CIAP values of an asset from a purchase invoice are the invoice's; those of any
        // other asset are locked once its plan exists. The panel is set either way: the form
        // showed another asset before this one.
        const bool livre = !daNota() && CDS_Ciap.IsEmpty();
        PanelValorCiap->setEnabled(livre);
        SetColor(DBEdit20, livre ? clWindow() : clMenu());
        SetColor(DBComboBox1, livre ? clWindow() : clMenu());
        if (livre) {
            pnlValorOriginalCiap->setEnabled(true);
            SetColor(dbeValorOriginalCiap, clMenu());
        }
    }
    DBComboBox1Change();
}

namespace {

// Sets an asset field only when its value changes, so that merely showing an asset does not
// make the close box ask about changes; nothing is written outside edit and insert mode.
void poe(platform::db::ClientDataSet& bem, const char* campo, const QVariant& valor) {
    platform::db::Field* f = bem.FieldByName(QString::fromLatin1(campo));
    // An empty amount reads as zero here, as the checks read it.
    const bool limpa = valor.isNull() || !valor.isValid();
    if (limpa ? f->IsNull() : f->AsFloat() == valor.toDouble()) return;
    if (bem.State() != DataSetState::Edit && bem.State() != DataSetState::Insert) return;
    f->SetValue(valor);
}

} // namespace

void TAbaCiap::DBComboBox1Change() {
    // A written-off asset is read-only: showing it changes none of its values.
    if (Form.baixado()) return;
    platform::db::ClientDataSet& a = Form.AssetCDS();
    const bool compra = a.FieldByName(QStringLiteral("ORIGEM"))->AsString() == u"C";
    if (PanelValorCiap->isEnabled() || compra) {
        if (a.FieldByName(QStringLiteral("NUMERO_PARCELA_CIAP"))->AsFloat() == 48) {
            pnlValorOriginalCiap->setEnabled(false);
            SetColor(dbeValorOriginalCiap, clMenu());
            poe(a, "VALOR_ORIGINAL_CIAP", bem("VALOR_BASE_CIAP"));
        } else {
            pnlValorOriginalCiap->setEnabled(true);
            SetColor(dbeValorOriginalCiap, clWindow());
            if (a.FieldByName(QStringLiteral("VALOR_BASE_CIAP"))->AsFloat() ==
                a.FieldByName(QStringLiteral("VALOR_ORIGINAL_CIAP"))->AsFloat())
                poe(a, "VALOR_ORIGINAL_CIAP", 0.0);
        }
    } else if (daNota()) {
        pnlValorOriginalCiap->setEnabled(false);
        SetColor(dbeValorOriginalCiap, clMenu());
    }
}

void TAbaCiap::DBEdit20Exit() {
    if (Form.baixado()) return;
    platform::db::ClientDataSet& a = Form.AssetCDS();
    const double base = a.FieldByName(QStringLiteral("VALOR_BASE_CIAP"))->AsFloat();
    if (base != 0 && a.FieldByName(QStringLiteral("NUMERO_PARCELA_CIAP"))->AsFloat() == 0)
        poe(a, "NUMERO_PARCELA_CIAP", 48.0);
    else if (base == 0)
        poe(a, "NUMERO_PARCELA_CIAP", QVariant());
}

void TAbaCiap::ReabreParcelas() {
    Abre(bem("ID_BEM"));
}

void TAbaCiap::bGerarParcelasClick() {
    if (bem("VALOR_BASE_CIAP").toDouble() <= 0) {
        showMessage(MessageKind::Error, appTitle(),
                    QStringLiteral("Valor Base CIAP não pode ser menor ou igual a Zero!"));
        return;
    }
    if (showMessage(
            MessageKind::YesNo, appTitle(),
            QStringLiteral("Esta operação irá excluir as parcelas atuais e gerar novas parcelas! Deseja "
                           "continuar?")) != MessageResult::Yes)
        return;
    platform::db::ClientDataSet& a = Form.AssetCDS();
    if (!Form.editando()) a.Edit();
    Form.SalvaBem();
    // Whatever the database did with the plan, the user goes on editing the asset and sees the
    // ledger as it is stored.
    auto volta = qScopeGuard([&] {
        if (!Form.editando()) a.Edit();
        ReabreParcelas();
    });
    const QVariant base = bem("VALOR_BASE_CIAP");
    const QVariant parcelas = bem("NUMERO_PARCELA_CIAP");
    if (base.toDouble() != 0)
        GeraParcelasCiap(bem("ID_BEM"), a.FieldByName(QStringLiteral("DATA_AQUISICAO"))->AsDateTime(), base,
                         parcelas);
    a.Edit();
    ReabreParcelas();
    if (daNota()) GeraParcelasItemEntradaCiap(bem("SEQUENCIAL_ITEM_ENTRADA"), parcelas, base);
}

void TAbaCiap::BuscaProximaParcela() {
    const TProximaParcelaCiap p = ProximaParcelaCiap(bem("ID_BEM"));
    CDS_Ciap.FieldByName(QStringLiteral("NUMERO_PARCELA"))->SetAsFloat(p.Numero);
    CDS_Ciap.FieldByName(QStringLiteral("ANO"))->SetAsFloat(p.Ano);
    CDS_Ciap.FieldByName(QStringLiteral("MES"))->SetAsFloat(p.Mes);
    CDS_Ciap.FieldByName(QStringLiteral("ATIVO"))->SetAsFloat(1);
}

void TAbaCiap::CDS_CiapBeforeInsert() {
    // Nothing is added to a written-off asset's ledger, nor is the asset stored for it.
    if (Form.baixado()) platform::db::Abort();
    // The instalment refers to the asset, which must be stored first.
    platform::db::ClientDataSet& a = Form.AssetCDS();
    if (!Form.editando()) a.Edit();
    Form.SalvaBemEEdita();
    if (const TResultado r =
            ValidaInclusaoParcelaCiap(bem("ID_BEM"), bem("VALOR_BASE_CIAP"), bem("NUMERO_PARCELA_CIAP"))) {
        Form.MostraRecusa(*r);
        platform::db::Abort();
    }
}

void TAbaCiap::CDS_CiapNewRecord() {
    CDS_Ciap.FieldByName(QStringLiteral("ID_CONTA_CORRENTE_CIAP"))
        ->SetAsFloat(session::ProximoSequencial(QStringLiteral("VELDO_FIS.SQ_CONTA_CORRENTE_CIAP")));
    CDS_Ciap.FieldByName(QStringLiteral("ID_BEM"))->SetValue(bem("ID_BEM"));
    BuscaProximaParcela();
}

void TAbaCiap::CDS_CiapBeforePost() {
    // A row the database refused before is still new, though it is edited again.
    nova_ = CDS_Ciap.State() == DataSetState::Insert ||
            CDS_Ciap.updateStatus() == platform::db::UpdateStatus::Inserted;
    const auto campo = [this](const char* nome) {
        return CDS_Ciap.FieldByName(QString::fromLatin1(nome))->Value();
    };
    const TParcelaCiap parcela{bem("ID_BEM"), campo("NUMERO_PARCELA"), campo("ANO"), campo("MES"),
                               campo("VALOR")};
    if (const TResultado r = ValidaGravacaoParcelaCiap(parcela, bem("VALOR_BASE_CIAP"), nova_)) {
        Form.MostraRecusa(*r);
        platform::db::Abort();
    }
}

void TAbaCiap::CDS_CiapAfterPost() {
    const QVariant numero = CDS_Ciap.FieldByName(QStringLiteral("NUMERO_PARCELA"))->Value();
    const QVariant valor = CDS_Ciap.FieldByName(QStringLiteral("VALOR"))->Value();
    if (CDS_Ciap.ApplyUpdates(0) > 0) {
        // The update-error dialog has shown the refusal; what was typed stays to be sent again.
        CDS_Ciap.Edit();
        platform::db::Abort();
    }
    if (daNota())
        EspelhaParcelaCiap(nova_ ? TMudancaParcela::Nova : TMudancaParcela::Alterada,
                           bem("SEQUENCIAL_ITEM_ENTRADA"), numero, valor);
}

void TAbaCiap::CDS_CiapBeforeDelete() {
    if (Form.baixado()) platform::db::Abort();
    numeroExcluido_ = CDS_Ciap.FieldByName(QStringLiteral("NUMERO_PARCELA"))->Value();
}

void TAbaCiap::CDS_CiapAfterDelete() {
    if (CDS_Ciap.ApplyUpdates(0) > 0) {
        // Still stored: the ledger shows it again.
        CDS_Ciap.CancelUpdates();
        platform::db::Abort();
    }
    if (daNota() && bem("VALOR_BASE_CIAP").toDouble() != 0)
        EspelhaParcelaCiap(TMudancaParcela::Excluida, bem("SEQUENCIAL_ITEM_ENTRADA"), numeroExcluido_, {});
}

bool TAbaCiap::GravaValorDigitado() {
    if (CDS_Ciap.State() != DataSetState::Edit && CDS_Ciap.State() != DataSetState::Insert) return true;
    return guarded([this] { CDS_Ciap.CheckBrowseMode(); });
}

void TAbaCiap::DescartaEditorDaGrade() {
    // An editor the grid opened holds the value it was opened with; left open, it would write
    // that value over the dialog's as the instalment is posted.
    const int linha = DBTVContaCorrenteCiap->currentIndex().row();
    for (int c = 0; c < DBTVContaCorrenteCiap->model()->columnCount(); ++c)
        DBTVContaCorrenteCiap->closePersistentEditor(DBTVContaCorrenteCiap->model()->index(linha, c));
}

void TAbaCiap::mostraDialogo(bool alterando) {
    // While the dialog edits the instalment, the grid opens no editor of its own (a double click
    // that asked for the dialog would otherwise open one behind it).
    DescartaEditorDaGrade();
    const bool editavel = DBTVContaCorrenteCiap->Editing();
    DBTVContaCorrenteCiap->SetEditing(false);
    const auto restaura = qScopeGuard([this, editavel] { DBTVContaCorrenteCiap->SetEditing(editavel); });
    F_BemDetalheCIAP = new TF_BemDetalheCIAP(*this, &Form);
    const auto libera = qScopeGuard([] { delete F_BemDetalheCIAP; });
    if (alterando) F_BemDetalheCIAP->ApenasValor();
    showModal(F_BemDetalheCIAP);
}

void TAbaCiap::B_AdicionaCIAPClick() {
    // The menu's shortcuts act while the buttons are disabled; a written-off asset stays as it is.
    if (Form.baixado()) return;
    CDS_Ciap.Insert();
    mostraDialogo(false);
}

void TAbaCiap::B_ModificaCIAPClick() {
    if (Form.baixado()) return;
    if (!GravaValorDigitado()) return;
    // An empty ledger has nothing to change; adding is its own action.
    if (CDS_Ciap.IsEmpty()) return;
    CDS_Ciap.Edit();
    mostraDialogo(true);
}

void TAbaCiap::B_ExcluiCIAPClick() {
    if (Form.baixado()) return;
    if (CDS_Ciap.IsEmpty()) {
        showMessage(MessageKind::Warning, appTitle(),
                    QStringLiteral("Atenção: Nenhuma parcela selecionada!"));
        return;
    }
    if (showMessage(MessageKind::YesNo, appTitle(), QStringLiteral("Deseja excluir registro?")) !=
        MessageResult::Yes)
        return;
    CDS_Ciap.Delete();
}

bool TAbaCiap::PodeSair() {
    if (!GravaValorDigitado()) return false;
    const platform::db::ClientDataSet& bem = Form.AssetCDS();
    const TResultado r = ValidaParcelasCiap(bem.FieldByName(QStringLiteral("ID_BEM"))->Value(),
                                            bem.FieldByName(QStringLiteral("NUMERO_PARCELA_CIAP"))->Value(),
                                            bem.FieldByName(QStringLiteral("VALOR_BASE_CIAP"))->Value());
    if (r) Form.MostraRecusa(*r);
    return !r;
}

void TAbaCiap::Fecha() {
    CDS_Ciap.Close();
}

} // namespace assets
