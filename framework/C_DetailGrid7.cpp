#include "framework/C_DetailGrid7.h"

namespace framework {

TCF_DetailGrid7::TCF_DetailGrid7(QWidget* parent) : TCF_Global_Form7(parent) {
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    B_Novo = AddToolButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                           QStringLiteral("Gravar e inserir um registro"), glyph(QStringLiteral("Novo")));
    B_Grava = AddToolButton(QStringLiteral("B_Grava"), QStringLiteral("&Grava"),
                            QStringLiteral("Gravar e fechar a tela"), glyph(QStringLiteral("Grava")));
    Template_Separator2 = AddToolSeparator(QStringLiteral("Template_Separator2"));
    B_Sair = AddToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fechar a janela"), glyph(QStringLiteral("Sair")));
    // New runs the form's own show handler again, preparing it for another record.
    B_Novo->OnClick = [this](QObject*) {
        if (OnShow) OnShow(this);
    };
    B_Sair->OnClick = [this](QObject*) { close(); };

    Detail_PopupMenu = new QMenu(this);
    Detail_PopupMenu->setObjectName(QStringLiteral("Detail_PopupMenu"));
    Novo1 = AddMenuItem(Detail_PopupMenu, QStringLiteral("Novo1"), QStringLiteral("&Novo"),
                        QKeySequence(Qt::Key_Insert), [this] { B_Novo->Click(); });
    Grava1 = AddMenuItem(Detail_PopupMenu, QStringLiteral("Grava1"), QStringLiteral("&Grava"),
                         QKeySequence(Qt::CTRL | Qt::Key_S), [this] { B_Grava->Click(); });
    Detail_PopupMenu->addSeparator();
    Exporta1 = AddExportItem(Detail_PopupMenu, QStringLiteral("Exporta1"));
    Detail_PopupMenu->addSeparator();
    Sair1 = AddMenuItem(Detail_PopupMenu, QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                        QKeySequence(Qt::CTRL | Qt::Key_F4));
    contextMenu_ = Detail_PopupMenu;

    Child_PopupMenu = new QMenu(this);
    Child_PopupMenu->setObjectName(QStringLiteral("Child_PopupMenu"));
    Adiciona1 = AddMenuItem(Child_PopupMenu, QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"),
                            QKeySequence(Qt::CTRL | Qt::Key_Insert));
    Modifica1 = AddMenuItem(Child_PopupMenu, QStringLiteral("Modifica1"), QStringLiteral("&Modifica"),
                            QKeySequence(Qt::CTRL | Qt::Key_Return));
    Exclui1 = AddMenuItem(Child_PopupMenu, QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                          QKeySequence(Qt::CTRL | Qt::Key_Delete));
    Child_PopupMenu->addSeparator();
    Exporta2 = AddExportItem(Child_PopupMenu, QStringLiteral("Exporta2"));
}

} // namespace framework
