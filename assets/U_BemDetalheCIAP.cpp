#include "assets/U_BemDetalheCIAP.h"

#include "assets/AbaCiap.h"
#include "assets/ControlesDetalhe.h"
#include "assets/RegrasCiap.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>

namespace assets {

using namespace platform::ui;
using controles::label;
using controles::named;
using platform::db::DataSetState;

TF_BemDetalheCIAP* F_BemDetalheCIAP = nullptr;

TF_BemDetalheCIAP::TF_BemDetalheCIAP(TAbaCiap& aba, QWidget* parent) : TCF_DetailGrid7(parent), aba_(aba) {
    setObjectName(QStringLiteral("F_BemDetalheCIAP"));
    SetCaption(QStringLiteral("Detalhes do Bem CIAP"));
    F_BemDetalheCIAP = this;

    platform::db::DataSource* fonte = &aba_.DTS_Ciap;
    const auto numerico = [&](const QString& nome, const QString& campo, int casas, int largura) {
        auto* e = named(new TDBNumEdit(ClientArea), nome);
        e->SetDecimals(casas);
        e->SetDataSource(fonte);
        e->SetDataField(campo);
        e->setFixedWidth(largura);
        return e;
    };
    auto* g = new QGridLayout(ClientArea);
    g->setContentsMargins(10, 10, 10, 10);
    edtParcela = numerico(QStringLiteral("edtParcela"), QStringLiteral("NUMERO_PARCELA"), 0, 70);
    edtParcela->SetShowSeparator(true);
    edtAno = controles::dbEdit(QStringLiteral("edtAno"), QStringLiteral("ANO"), ClientArea, fonte, 60);
    edtAno->setMaxLength(4);
    edtMes = numerico(QStringLiteral("edtMes"), QStringLiteral("MES"), 0, 40);
    edtValor = numerico(QStringLiteral("edtValor"), QStringLiteral("VALOR"), 2, 110);
    cxRGSituacao =
        named(new TcxDBRadioGroup(QStringLiteral("Situação"), ClientArea), QStringLiteral("cxRGSituacao"));
    cxRGSituacao->SetItems({{QStringLiteral("Ativa"), 1}, {QStringLiteral("Cancelada"), 0}});
    cxRGSituacao->SetColumns(2);
    cxRGSituacao->SetDataSource(fonte);
    cxRGSituacao->SetDataField(QStringLiteral("ATIVO"));

    g->addWidget(label(QStringLiteral("Parcela"), ClientArea), 0, 0);
    g->addWidget(edtParcela, 0, 1, Qt::AlignLeft);
    g->addWidget(label(QStringLiteral("Ano"), ClientArea), 1, 0);
    g->addWidget(edtAno, 1, 1, Qt::AlignLeft);
    g->addWidget(label(QStringLiteral("Mês"), ClientArea), 2, 0);
    g->addWidget(edtMes, 2, 1, Qt::AlignLeft);
    g->addWidget(label(QStringLiteral("Valor"), ClientArea), 3, 0);
    g->addWidget(edtValor, 3, 1, Qt::AlignLeft);
    g->addWidget(cxRGSituacao, 4, 0, 1, 2);
    g->setRowStretch(5, 1);
    g->setColumnStretch(1, 1);

    B_Grava->OnClick = [this](QObject*) { B_GravaClick(); };
    B_Novo->OnClick = [this](QObject*) { B_NovoClick(); };
    edtAno->OnKeyPress = [this](QObject*, QChar& key) { edtAnoKeyPress(key); };
    connect(Sair1, &QAction::triggered, this, [this] { B_Sair->Click(); });

    resize(300, 260);
}

TF_BemDetalheCIAP::~TF_BemDetalheCIAP() {
    if (F_BemDetalheCIAP == this) F_BemDetalheCIAP = nullptr;
}

void TF_BemDetalheCIAP::ApenasValor() {
    B_Novo->setVisible(false);
    Novo1->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(edtParcela), static_cast<QWidget*>(edtAno),
                       static_cast<QWidget*>(edtMes), static_cast<QWidget*>(cxRGSituacao)})
        w->setEnabled(false);
}

bool TF_BemDetalheCIAP::validaCampos() {
    platform::db::ClientDataSet& cds = aba_.CDS_Ciap;
    // What is being typed counts, as the user sees it.
    cds.UpdateRecord();
    const auto campo = [&](const char* nome) { return cds.FieldByName(QString::fromLatin1(nome))->Value(); };
    const TResultado r = ValidaCamposParcelaCiap(
        {QVariant(), campo("NUMERO_PARCELA"), campo("ANO"), campo("MES"), campo("VALOR")});
    if (!r) return true;
    showMessage(r->Tipo, QCoreApplication::applicationName(), r->Mensagem);
    for (QWidget* w : {static_cast<QWidget*>(edtParcela), static_cast<QWidget*>(edtAno),
                       static_cast<QWidget*>(edtMes), static_cast<QWidget*>(edtValor)}) {
        const auto* c = dynamic_cast<const TDataControl*>(w);
        if (c && c->DataField() == r->Campo && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
        }
    }
    return false;
}

void TF_BemDetalheCIAP::B_GravaClick() {
    // What the dialog shows is what is stored or refused, never a value the grid held.
    aba_.DescartaEditorDaGrade();
    if (!validaCampos()) return;
    aba_.CDS_Ciap.Post();
    aba_.ReabreParcelas();
    endModal(this, mrOk);
}

void TF_BemDetalheCIAP::B_NovoClick() {
    aba_.DescartaEditorDaGrade();
    if (!validaCampos()) return;
    // The instalment is stored before the next one starts, with every check of a save.
    aba_.CDS_Ciap.Post();
    aba_.CDS_Ciap.Insert();
    edtValor->setFocus(Qt::OtherFocusReason);
}

void TF_BemDetalheCIAP::edtAnoKeyPress(QChar& Key) {
    const ushort c = Key.unicode();
    if (!(c >= u'0' && c <= u'9') && c != 8 && c != 13 && c != 15) Key = QChar();
}

void TF_BemDetalheCIAP::closeEvent(QCloseEvent* e) {
    // Leaving by Sair or the close box drops the instalment not stored, a refused one included.
    if (modalResult(this) != mrOk) {
        platform::db::ClientDataSet& cds = aba_.CDS_Ciap;
        cds.Cancel();
        if (cds.ChangeCount() > 0) cds.CancelUpdates();
        guarded([this] { aba_.ReabreParcelas(); });
    }
    TCF_DetailGrid7::closeEvent(e);
}

} // namespace assets
