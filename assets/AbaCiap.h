#pragma once
// The tab "CIAP" of the asset detail form: the asset's CIAP base, instalment count and original
// value, and its ledger of instalments.
#include "assets/AbaBemDetalhe.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Grid.h"

#include <QMenu>

namespace assets {

class TAbaCiap : public TAbaBemDetalhe {
public:
    TAbaCiap(TF_BemDetalhe& form, platform::ui::TTabSheet* tabCiap);

    void Abre(const QVariant& idBem) override;
    void AposMostrar() override;
    bool PodeSair() override;
    void Fecha() override;

    // Fills the instalment being inserted with the number and month that come next.
    void BuscaProximaParcela();
    // The ledger read again for the asset shown.
    void ReabreParcelas();
    // Writes a value being typed in the grid into its instalment, which is stored at once; false
    // when a check or the database refused it (the message has been shown).
    bool GravaValorDigitado();
    // Closes an editor the grid has open without writing what it holds.
    void DescartaEditorDaGrade();

    void DBComboBox1Change();
    void DBEdit20Exit();
    void bGerarParcelasClick();
    void B_AdicionaCIAPClick();
    void B_ModificaCIAPClick();
    void B_ExcluiCIAPClick();

    platform::ui::GridView* DBTVContaCorrenteCiap;
    platform::ui::TPanel* PanelValorCiap;
    platform::ui::TDBEdit* DBEdit20;        // VALOR_BASE_CIAP
    platform::ui::TDBComboBox* DBComboBox1; // NUMERO_PARCELA_CIAP
    platform::ui::TPanel* pnlValorOriginalCiap;
    platform::ui::TDBEdit* dbeValorOriginalCiap; // VALOR_ORIGINAL_CIAP
    platform::ui::TButton* bGerarParcelas;
    platform::ui::TSpeedButton* B_AdicionaCIAP;
    platform::ui::TSpeedButton* B_ModificaCIAP;
    platform::ui::TSpeedButton* B_ExcluiCIAP;
    QMenu* PopupMenu2;

    platform::db::Query Q_Ciap;
    platform::db::Provider DSP_Ciap;
    platform::db::ClientDataSet CDS_Ciap;
    platform::db::DataSource DTS_Ciap;

private:
    QVariant bem(const char* campo) const;
    bool daNota() const;
    // Shows the instalment dialog modally and frees it once it is closed.
    void mostraDialogo(bool alterando);
    void CDS_CiapBeforeInsert();
    void CDS_CiapNewRecord();
    void CDS_CiapBeforePost();
    void CDS_CiapAfterPost();
    void CDS_CiapBeforeDelete();
    void CDS_CiapAfterDelete();

    // What the instalment being sent was, for the copy on the invoice item once it is stored.
    bool nova_ = false;
    QVariant numeroExcluido_;
};

} // namespace assets
