#include "framework/C_Dialog_Form7.h"

#include "platform/ui/Modal.h"

namespace framework {

TCF_Dialog_Form7::TCF_Dialog_Form7(QWidget* parent) : TCF_Global_Form7(parent) {
    B_OK = AddToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"), QStringLiteral("Confirma a operação"),
                         glyph(QStringLiteral("OK")));
    B_Cancela = AddToolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"),
                              QStringLiteral("Cancelar a operação"), glyph(QStringLiteral("Cancela")));
    B_OK->OnClick = [this](QObject*) { platform::ui::endModal(this, platform::ui::mrOk); };
    B_Cancela->OnClick = [this](QObject*) { platform::ui::endModal(this, platform::ui::mrCancel); };
}

} // namespace framework
