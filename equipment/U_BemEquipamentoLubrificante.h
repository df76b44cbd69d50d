#pragma once
// A lubricant of the equipment: which lubricant, at which point, how much, and when it is changed
// and inspected. Bound to the equipment form's list of lubricants (DTS_Lubrificante), whose data
// control shows it to add or change a row.
#include "components/vdPesquisa.h"
#include "framework/C_DetailGrid7.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DateEdit.h"

namespace equipment {

class TF_BemEquipamentoLubrificante : public framework::TCF_DetailGrid7 {
public:
    // Bound to the lubricants of the open equipment form (F_BemEquipamento), which must exist.
    explicit TF_BemEquipamentoLubrificante(QWidget* parent = nullptr);

    platform::ui::TDBEdit* DBEdit_Lubrificante; // CODIGO_LUBRIFICANTE
    components::TvdPesquisa* vdPesquisaLubrificante;
    platform::ui::TDBText* DBText_Lubrificante;
    platform::ui::TDBEdit* DBEdit_Ponto; // CODIGO_PONTO_LUBRIFICACAO
    components::TvdPesquisa* vdPesquisaPonto;
    platform::ui::TDBText* DBText_Ponto;
    platform::ui::TDBEdit* DBEdit_Quantidade;            // QUANTIDADE
    platform::ui::TcxDBDateEdit* cxDBDateEdit_BaseTroca; // DATA_BASE_TROCA
    platform::ui::TcxDBDateEdit* cxDBDateEdit_UltimaTroca;
    platform::ui::TDBEdit* DBEdit_PeriodoTroca;
    platform::ui::TcxDBDateEdit* cxDBDateEdit_BaseVistoria;
    platform::ui::TcxDBDateEdit* cxDBDateEdit_UltimaVistoria;
    platform::ui::TDBEdit* DBEdit_PeriodoVistoria;
    platform::ui::TDBEdit* DBEdit_Alerta;

    static QString PesquisaSql(int button);
};

// What a lubricant row may not hold (a negative amount, period or alert; a last change or
// inspection before its base date); empty when the row is sound.
QString ValidaLubrificante(const platform::db::DataSet& ds);

void RegistraBemEquipamentoLubrificante();

} // namespace equipment
