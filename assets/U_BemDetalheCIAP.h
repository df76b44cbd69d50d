#pragma once
// One CIAP instalment of the asset shown in the detail form, added or changed: its controls edit
// the current row of the tab's ledger in place.
#include "framework/C_DetailGrid7.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/NumEdit.h"

namespace assets {

class TAbaCiap;

class TF_BemDetalheCIAP : public framework::TCF_DetailGrid7 {
public:
    TF_BemDetalheCIAP(TAbaCiap& aba, QWidget* parent = nullptr);
    ~TF_BemDetalheCIAP() override;

    platform::ui::TDBNumEdit* edtParcela;        // NUMERO_PARCELA
    platform::ui::TDBEdit* edtAno;               // ANO
    platform::ui::TDBNumEdit* edtMes;            // MES
    platform::ui::TDBNumEdit* edtValor;          // VALOR
    platform::ui::TcxDBRadioGroup* cxRGSituacao; // ATIVO

    // Changing a stored instalment: only its value is open, and no other instalment follows.
    void ApenasValor();
    // The fields' checks; false when one failed (its message shown, the user back on the field).
    bool validaCampos();

    void B_GravaClick();
    void B_NovoClick();
    void edtAnoKeyPress(QChar& Key);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    TAbaCiap& aba_;
};

// The open instalment dialog, for as long as it lives.
extern TF_BemDetalheCIAP* F_BemDetalheCIAP;

} // namespace assets
