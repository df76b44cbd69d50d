#include "framework/C_Single_Form.h"

namespace framework {

TCF_Single_Form7::TCF_Single_Form7(QWidget* parent) : TCF_Global_Form7(parent) {
    setWindowTitle(QStringLiteral("<coloque um título aqui>"));
    B_Sair = AddToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fechar a janela"), glyph(QStringLiteral("Sair")));
    B_Sair->OnClick = [this](QObject*) { close(); };
    Main_PopupMenu = new QMenu(this);
    Main_PopupMenu->setObjectName(QStringLiteral("Main_PopupMenu"));
    Localizar = AddMenuItem(Main_PopupMenu, QStringLiteral("Localizar"), QStringLiteral("Localizar"),
                            QKeySequence(Qt::Key_F9), [this] {
                                if (localizarClick_) localizarClick_(this);
                            });
    LimparFiltro = AddMenuItem(Main_PopupMenu, QStringLiteral("LimparFiltro"),
                               QStringLiteral("Limpar Filtro"), QKeySequence(Qt::Key_F10), [this] {
                                   if (limparClick_) limparClick_(this);
                               });
    Main_PopupMenu->addSeparator();
    Sair1 = AddMenuItem(Main_PopupMenu, QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                        QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { B_Sair->Click(); });
    contextMenu_ = Main_PopupMenu;
    Localizar->setVisible(false);
    LimparFiltro->setVisible(false);
}

bool TCF_Single_Form7::LocalizaFiltro() {
    TFilterPanel* panel = findFilterPanel(this);
    localizarClick_ = panel && panel->Button ? panel->Button->OnClick : TNotifyEvent();
    limparClick_ = panel && panel->BtnClear ? panel->BtnClear->OnClick : TNotifyEvent();
    Localizar->setVisible(panel != nullptr);
    LimparFiltro->setVisible(panel != nullptr);
    Localizar->setEnabled(panel != nullptr);
    LimparFiltro->setEnabled(panel != nullptr);
    return panel != nullptr;
}

} // namespace framework
