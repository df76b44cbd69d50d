#pragma once
// A preventive-maintenance or monitoring parameter of the equipment: its kind, base date, period
// and alert. Bound to the equipment form's preventive list (DTS_Preventiva), whose data control
// shows it to add or change a row.
#include "framework/C_DetailGrid7.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DateEdit.h"

namespace equipment {

class TF_BemEquipamentoPreventiva : public framework::TCF_DetailGrid7 {
public:
    // Bound to the preventive list of the open equipment form (F_BemEquipamento), which must exist.
    explicit TF_BemEquipamentoPreventiva(QWidget* parent = nullptr);

    platform::ui::TcxDBRadioGroup* rgTipo;      // TIPO
    platform::ui::TcxDBDateEdit* cxDBDateEdit1; // DATA_BASE
    platform::ui::TDBEdit* DBEdit_Periodo;      // PERIODO
    platform::ui::TDBEdit* DBEdit_PeriodoMes;   // PERIODO_MES
    platform::ui::TDBEdit* DBEdit_Alerta;       // ALERTA
};

// What a preventive row may not hold (a month period outside 1 to 12, a negative period or
// alert); empty when the row is sound.
QString ValidaPreventiva(const platform::db::DataSet& ds);

void RegistraBemEquipamentoPreventiva();

} // namespace equipment
