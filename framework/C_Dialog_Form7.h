#pragma once
// A dialog closed by OK or Cancel.
#include "framework/C_Global_Form7.h"

namespace framework {

class TCF_Dialog_Form7 : public TCF_Global_Form7 {
public:
    explicit TCF_Dialog_Form7(QWidget* parent = nullptr);
    TSpeedButton* B_OK;
    TSpeedButton* B_Cancela;
};

} // namespace framework
