#pragma once
// One revaluation of the asset shown in the detail form: its date, description, value and
// remaining life, with the figures of the asset it was taken against. A revaluation the
// depreciation run already posted is only shown.
#include "framework/C_DetailGrid7.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DateEdit.h"

namespace assets {

class TF_BemDetalheReavaliacao : public framework::TCF_DetailGrid7 {
public:
    // Bound to the revaluations of the open detail form (F_BemDetalhe), which must exist.
    explicit TF_BemDetalheReavaliacao(QWidget* parent = nullptr);

    platform::ui::TcxDBDateEdit* cxDBDateEdit1; // DATA_REAVALIACAO
    platform::ui::TDBMemo* DBMemo1;             // DESCRICAO
    platform::ui::TDBEdit* DBEdit1;             // VALOR_REAVALIACAO
    platform::ui::TDBEdit* DBEdit2;             // TEMPO_REMANESCENTE
    platform::ui::TDBEdit* edtAcumulada;        // VALOR_DEPRECIACAO_ACUMULADA
    platform::ui::TGroupBox* GroupBox1;         // "Depreciação Reavaliação"
    platform::ui::TDBEdit* DBEdit3;             // VALOR_DEPRECIACAO_REAVALIACAO
    platform::ui::TDBEdit* DBEdit4;             // TAXA_REMANESCENTE
    platform::ui::TGroupBox* GroupBox2;         // "Depreciação Bem"
    platform::ui::TDBEdit* DBEdit5;             // VALOR_BASE_DEPRECIACAO_BEM
    platform::ui::TDBEdit* DBEdit6;             // TAXA_DEPRECIACAO_BEM
    platform::ui::TDBEdit* DBEdit7;             // VALOR_RESIDUAL_BEM
    platform::ui::TDBEdit* DBEdit8;             // TAXA_DEPRECIACAO_BEM_NOVO
    platform::ui::TDBEdit* DBEdit9;             // VIDA_UTIL_BEM
    platform::ui::TDBEdit* DBEdit10;            // VALOR_RESIDUAL_REAVALIACAOANT

    void FormShow();
    // The revaluation's base and rates from what was typed in "Valor" and "Tempo Remanescente".
    void CalcularValoresDepreciacao();

private:
    platform::db::DataSource& fonte_;
};

// Makes the revaluation data control able to create this dialog by its class name.
void RegistraBemDetalheReavaliacao();

} // namespace assets
