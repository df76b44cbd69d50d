#pragma once
// The detail base: editing one record and its child grids.
#include "framework/C_Global_Form7.h"

namespace framework {

class TCF_DetailGrid7 : public TCF_Global_Form7 {
public:
    explicit TCF_DetailGrid7(QWidget* parent = nullptr);

    TSpeedButton* B_Novo;
    TSpeedButton* B_Grava;
    QFrame* Template_Separator2;
    TSpeedButton* B_Sair;

    QMenu* Detail_PopupMenu;
    QAction* Novo1;
    QAction* Grava1;
    QAction* Exporta1;
    QAction* Sair1;
    // For the descendant's child grids.
    QMenu* Child_PopupMenu;
    QAction* Adiciona1;
    QAction* Modifica1;
    QAction* Exclui1;
    QAction* Exporta2;
};

} // namespace framework
