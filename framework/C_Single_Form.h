#pragma once
// A single read-mostly grid with a filter.
#include "framework/C_Global_Form7.h"
#include "framework/FilterPanel.h"

namespace framework {

class TCF_Single_Form7 : public TCF_Global_Form7 {
public:
    explicit TCF_Single_Form7(QWidget* parent = nullptr);

    TSpeedButton* B_Sair;
    QMenu* Main_PopupMenu;
    QAction* Localizar;
    QAction* LimparFiltro;
    QAction* Sair1;

    // Hooks the first filter panel's buttons to Localizar and Limpar Filtro; whether it found one.
    bool LocalizaFiltro();
};

} // namespace framework
