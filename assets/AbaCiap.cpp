#include "assets/AbaCiap.h"

#include "assets/ControlesDetalhe.h"
#include "assets/RegrasCiap.h"
#include "assets/U_BemDetalhe.h"
#include "session/U_Global_Library.h"

#include <QVBoxLayout>

namespace assets {

using namespace platform::ui;
using namespace controles;
using platform::db::DataSet;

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
    v->addWidget(DBTVContaCorrenteCiap, 1);
    PopupMenu2 = new QMenu(&form);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    form.AddMenuItem(PopupMenu2, QStringLiteral("Adiciona2"), QStringLiteral("Adiciona"),
                     QKeySequence(Qt::CTRL | Qt::Key_Insert));
    form.AddMenuItem(PopupMenu2, QStringLiteral("Modifica2"), QStringLiteral("Modifica"),
                     QKeySequence(Qt::CTRL | Qt::Key_Return));
    form.AddMenuItem(PopupMenu2, QStringLiteral("Exclui2"), QStringLiteral("Exclui"),
                     QKeySequence(Qt::CTRL | Qt::Key_Delete));
    form.ScopeMenu(PopupMenu2, DBTVContaCorrenteCiap);

    Q_Ciap.SetSQL(
        QStringLiteral("SELECT /*PRG# 7687*/ C.ID_CONTA_CORRENTE_CIAP, C.ID_BEM, C.NUMERO_PARCELA, C.ANO,\n"
                       "       C.MES, C.VALOR, C.ATIVO, C.DATA_REFERENCIA,\n"
                       "       CASE WHEN C.ATIVO = 1 THEN 'Ativa' ELSE 'Cancelada' END SITUACAO\n"
                       "  FROM VELDO_FIS.CONTA_CORRENTE_CIAP C\n"
                       " WHERE C.ID_BEM = :ID_BEM\n"
                       " ORDER BY C.NUMERO_PARCELA"));
    DSP_Ciap.UpdateTable = QStringLiteral("VELDO_FIS.CONTA_CORRENTE_CIAP");
    CDS_Ciap.SetProvider(&DSP_Ciap);
    CDS_Ciap.SetPacketRecords(-1);
    CDS_Ciap.AfterOpen = [](DataSet& ds) {
        platform::db::SetFlagKey(ds, {QStringLiteral("ID_CONTA_CORRENTE_CIAP")});
        platform::db::SetFlagField(ds, {QStringLiteral("SITUACAO")}, {});
    };
}

void TAbaCiap::Abre(const QVariant& idBem) {
    CDS_Ciap.Close();
    CDS_Ciap.SetParam(QStringLiteral("ID_BEM"), idBem);
    CDS_Ciap.Open();
}

void TAbaCiap::AposMostrar() {
    // The CIAP values of an asset from a purchase invoice are the invoice's.
    if (!Form.baixado() && Form.AssetCDS().FieldByName(QStringLiteral("ORIGEM"))->AsString() == u"N")
        PanelValorCiap->setEnabled(false);
}

bool TAbaCiap::PodeSair() {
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
