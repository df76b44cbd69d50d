#pragma once
// What the list bases need of a filter panel: its search and clear buttons, whose click handlers
// the context menu's "Localizar" and "Limpar Filtro" take over when the form is created.
#include "platform/ui/Controls.h"

namespace framework {

class TFilterPanel : public platform::ui::TPanel {
public:
    using TPanel::TPanel;
    platform::ui::TSpeedButton* Button = nullptr;   // search
    platform::ui::TSpeedButton* BtnClear = nullptr; // clear
};

// The first filter panel among the form's components, in creation order; null when none.
TFilterPanel* findFilterPanel(QWidget* form);

} // namespace framework
