#include "framework/C_Single_Form.h"

namespace framework {

TCF_Single_Form7::TCF_Single_Form7(QWidget* parent) : TCF_Global_Form7(parent) {
    setWindowTitle(QStringLiteral("<coloque um título aqui>"));
    B_Sair = AddToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fechar a janela"), glyph(QStringLiteral("Sair")));
    B_Sair->OnClick = [this](QObject*) { close(); };
    Main_PopupMenu = new QMenu(this);
    Main_PopupMenu->setObjectName(QStringLiteral("Main_PopupMenu"));
    AddFilterItems(Main_PopupMenu, Localizar, LimparFiltro);
    Main_PopupMenu->addSeparator();
    Sair1 = AddMenuItem(Main_PopupMenu, QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                        QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { B_Sair->Click(); });
    contextMenu_ = Main_PopupMenu;
}

bool TCF_Single_Form7::LocalizaFiltro() {
    return HookFilterPanel();
}

} // namespace framework
