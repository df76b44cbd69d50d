#include "framework/C_Global_Form7.h"

#include <QAbstractScrollArea>

#include "framework/ExportaGrade.h"
#include "framework/FilterPanel.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Modal.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QStyle>

namespace framework {

using namespace platform::ui;

namespace {

// Simple drawn glyphs, so no picture files are needed; a disabled button greys them itself.
QIcon drawn(const std::function<void(QPainter&)>& paint) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return QIcon(pm);
}

} // namespace

QIcon glyph(const QString& action) {
    const QColor navy(0, 0, 128);
    if (action == u"Novo")
        return drawn([&](QPainter& p) {
            p.setPen(QPen(navy, 1));
            p.setBrush(Qt::white);
            p.drawRect(4, 2, 11, 15);
            p.setPen(QPen(QColor(0, 128, 0), 3));
            p.drawLine(13, 12, 19, 12);
            p.drawLine(16, 9, 16, 15);
        });
    if (action == u"Altera")
        return drawn([&](QPainter& p) {
            p.setPen(QPen(navy, 3));
            p.drawLine(4, 16, 16, 4);
            p.setPen(QPen(QColor(200, 120, 0), 2));
            p.drawLine(3, 17, 5, 15);
        });
    if (action == u"Exclui" || action == u"Cancela")
        return drawn([&](QPainter& p) {
            p.setPen(QPen(QColor(190, 0, 0), 3));
            p.drawLine(4, 4, 16, 16);
            p.drawLine(16, 4, 4, 16);
        });
    if (action == u"Localiza")
        return drawn([&](QPainter& p) {
            p.setPen(QPen(navy, 2));
            p.drawEllipse(3, 3, 10, 10);
            p.drawLine(12, 12, 18, 18);
        });
    if (action == u"Imprime")
        return drawn([&](QPainter& p) {
            p.setPen(QPen(navy, 1));
            p.setBrush(QColor(210, 210, 210));
            p.drawRect(2, 8, 16, 7);
            p.setBrush(Qt::white);
            p.drawRect(5, 2, 10, 6);
            p.drawRect(5, 13, 10, 5);
        });
    if (action == u"Grava")
        return drawn([&](QPainter& p) {
            p.setPen(QPen(navy, 1));
            p.setBrush(navy);
            p.drawRect(3, 3, 14, 14);
            p.setBrush(Qt::white);
            p.drawRect(6, 3, 8, 5);
        });
    if (action == u"Exporta")
        return drawn([&](QPainter& p) {
            // A sheet with its cells, and a green arrow leaving it.
            p.setPen(QPen(navy, 1));
            p.setBrush(Qt::white);
            p.drawRect(2, 2, 11, 15);
            p.setPen(QPen(QColor(120, 120, 160), 1));
            for (const int y : {6, 10, 14})
                p.drawLine(3, y, 12, y);
            p.drawLine(7, 3, 7, 16);
            p.setPen(QPen(QColor(0, 128, 0), 2));
            p.drawLine(10, 11, 18, 11);
            p.drawLine(15, 8, 18, 11);
            p.drawLine(15, 14, 18, 11);
        });
    if (action == u"OK")
        return drawn([&](QPainter& p) {
            p.setPen(QPen(QColor(0, 128, 0), 3));
            p.drawLine(3, 10, 8, 15);
            p.drawLine(8, 15, 17, 4);
        });
    // Sair: a door with its arrow.
    return drawn([&](QPainter& p) {
        p.setPen(QPen(navy, 1));
        p.setBrush(QColor(160, 110, 60));
        p.drawRect(4, 2, 9, 16);
        p.setPen(QPen(QColor(190, 0, 0), 2));
        p.drawLine(11, 10, 18, 10);
        p.drawLine(15, 7, 18, 10);
        p.drawLine(15, 13, 18, 10);
    });
}

TCF_Global_Form7::TCF_Global_Form7(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel_ToolBar = new TPanel(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setFrameShape(QFrame::NoFrame);
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);
    auto* bar = new QVBoxLayout(Panel_ToolBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    Panel_TopToolBar = new TPanel(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    Panel_TopToolBar->setFrameShape(QFrame::NoFrame);
    bar->addWidget(Panel_TopToolBar);
    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    toolLayout_ = new QHBoxLayout(ToolBar1);
    toolLayout_->setContentsMargins(2, 0, 2, 2);
    toolLayout_->setSpacing(0);
    Template_Separator1 = AddToolSeparator(QStringLiteral("Template_Separator1"));
    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedWidth(4);
    toolLayout_->addWidget(Panel_Separator_1);
    toolLayout_->addStretch(1);
    bar->addWidget(ToolBar1);
    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    bar->addWidget(Bevel_Panel);
    outer->addWidget(Panel_ToolBar);

    ClientArea = new QWidget(this);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    outer->addWidget(ClientArea, 1);

    // Key preview: the form sees the keys of all its controls before they do.
    qApp->installEventFilter(this);
}

TCF_Global_Form7::~TCF_Global_Form7() {
    qApp->removeEventFilter(this);
}

TSpeedButton* TCF_Global_Form7::AddToolButton(const QString& name, const QString& caption,
                                              const QString& hint, const QIcon& icon) {
    auto* b = new TSpeedButton(ToolBar1);
    b->setObjectName(name);
    b->SetCaption(caption);
    b->SetHint(hint);
    b->SetGlyph(icon.pixmap(20, 20), icon.pixmap(20, 20, QIcon::Disabled));
    b->SetNavyBoldCaption(true);
    b->setMinimumWidth(70);
    // Before the stretch that keeps the buttons to the left.
    toolLayout_->insertWidget(toolLayout_->count() - 1, b);
    return b;
}

QFrame* TCF_Global_Form7::AddToolSeparator(const QString& name) {
    auto* s = new QFrame(ToolBar1);
    s->setObjectName(name);
    s->setFrameShape(QFrame::VLine);
    s->setFrameShadow(QFrame::Sunken);
    toolLayout_->insertWidget(std::max(0, toolLayout_->count() - 1), s);
    return s;
}

QAction* TCF_Global_Form7::AddMenuItem(QMenu* menu, const QString& name, const QString& caption,
                                       const QKeySequence& shortcut, std::function<void()> action) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(a);
    addAction(a); // the shortcut works with the menu closed
    if (action) connect(a, &QAction::triggered, this, [action] { guarded(action); });
    return a;
}

void TCF_Global_Form7::ScopeMenu(QMenu* menu, QWidget* owner) {
    if (dynamic_cast<GridView*>(owner)) {
        menuOwners_[menu] = owner;
        bool hasExport = false;
        for (const QAction* a : menu->actions())
            hasExport = hasExport || a->property("exportsGrid").toBool();
        if (!hasExport) {
            menu->addSeparator();
            AddExportItem(menu, menu->objectName() + QStringLiteral("_Exporta"));
        }
    }
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        removeAction(a);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        owner->addAction(a);
    }
    owner->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(owner, &QWidget::customContextMenuRequested, menu, [menu, owner](const QPoint& p) {
        auto* area = qobject_cast<QAbstractScrollArea*>(owner);
        menu->popup((area ? area->viewport() : owner)->mapToGlobal(p));
    });
}

namespace {

GridView* gridAround(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* g = dynamic_cast<GridView*>(w)) return g;
    return nullptr;
}

} // namespace

QAction* TCF_Global_Form7::AddExportItem(QMenu* menu, const QString& name) {
    QAction* a = AddMenuItem(menu, name, QStringLiteral("Exportar…"), QKeySequence(),
                             [this, menu] { ExportaGrade(gridForMenu(menu)); });
    a->setProperty("exportsGrid", true);
    // Exporting reads: it works on a read-only grid too.
    SetReadsOnly(a);
    return a;
}

GridView* TCF_Global_Form7::gridForMenu(QMenu* menu) const {
    const auto owned = menuOwners_.find(menu);
    if (owned != menuOwners_.end()) return dynamic_cast<GridView*>(owned->second.data());
    if (menu == contextMenu_)
        if (GridView* g = gridAround(contextAt_)) return g;
    if (QWidget* f = focusWidget(); f && f->window() == this)
        if (GridView* g = gridAround(f)) return g;
    return ExportedGrid();
}

GridView* TCF_Global_Form7::ExportedGrid() const {
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* g = dynamic_cast<GridView*>(w); g && g->window() == this && g->isVisible()) return g;
    return nullptr;
}

void TCF_Global_Form7::ExportaGrade(GridView* grid) {
    if (!grid || !grid->dataSet() || !grid->dataSet()->Active()) {
        showMessage(MessageKind::Information, Caption(),
                    QStringLiteral("Não há lista aberta para exportar."));
        return;
    }
    TF_ExportaGrade dialog(*grid, Caption(), this);
    dialog.SDArquivo = SDExportar;
    dialog.OnProgress = OnExportProgress;
    showModal(&dialog);
}

TFilterPanel* findFilterPanel(QWidget* form) {
    // findChildren walks in creation order, depth first: the first panel created wins. The
    // panel class has no meta-object of its own, so it is told apart by its C++ type.
    for (QObject* o : form->findChildren<QObject*>())
        if (auto* p = dynamic_cast<TFilterPanel*>(o)) return p;
    return nullptr;
}

void TCF_Global_Form7::AddFilterItems(QMenu* menu, QAction*& localizar, QAction*& limparFiltro) {
    localizar_ = localizar = AddMenuItem(menu, QStringLiteral("Localizar"), QStringLiteral("Localizar"),
                                         QKeySequence(Qt::Key_F9), [this] {
                                             if (filterSearch_) filterSearch_(this);
                                         });
    limparFiltro_ = limparFiltro =
        AddMenuItem(menu, QStringLiteral("LimparFiltro"), QStringLiteral("Limpar Filtro"),
                    QKeySequence(Qt::Key_F10), [this] {
                        if (filterClear_) filterClear_(this);
                    });
    localizar->setVisible(false);
    limparFiltro->setVisible(false);
}

bool TCF_Global_Form7::HookFilterPanel() {
    TFilterPanel* panel = findFilterPanel(this);
    filterSearch_ = panel && panel->Button ? panel->Button->OnClick : TNotifyEvent();
    filterClear_ = panel && panel->BtnClear ? panel->BtnClear->OnClick : TNotifyEvent();
    for (QAction* a : {localizar_, limparFiltro_}) {
        if (!a) continue;
        a->setVisible(panel != nullptr);
        a->setEnabled(panel != nullptr);
    }
    return panel != nullptr;
}

bool TCF_Global_Form7::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this || !isVisible()) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) || k->modifiers() & ~Qt::KeypadModifier)
        return false;
    focusNextChild();
    return true;
}

void TCF_Global_Form7::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Resized while hidden, a window is being opened at another size (a search dialog takes the
    // width its search button asks for): that is its opening size now. One shown again after
    // being minimised (spontaneously) keeps the size it has.
    if (!e->spontaneous() && (!centred_ || size() != hiddenAt_)) restoreSize();
    if (!centred_) {
        centred_ = true;
        if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
    fire(OnShow, this);
}

void TCF_Global_Form7::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // Minimising hides a window spontaneously; only a window put away keeps its size.
    if (e->spontaneous()) return;
    hiddenAt_ = size();
    storeSize();
}

QString TCF_Global_Form7::sizeKey() const {
    return objectName().isEmpty() ? QString() : QStringLiteral("janelas/%1/").arg(objectName());
}

void TCF_Global_Form7::restoreSize() {
    // A window opens at its designed size (or the one its caller gave it), grown to what its
    // contents ask for. The size a user left it at replaces that size, as long as it is opened
    // at that size again.
    openedAt_ = size().expandedTo(sizeHint());
    QSize wanted = openedAt_;
    bool maximised = false;
    if (const QString key = sizeKey(); !key.isEmpty()) {
        const QSettings s = windowSettings();
        const QSize kept = s.value(key + QStringLiteral("tamanho")).toSize();
        if (kept.isValid() && s.value(key + QStringLiteral("aberta")).toSize() == openedAt_) {
            // Left on a larger screen than this one, it comes back as large as this one allows.
            const QScreen* screen = this->screen();
            wanted = screen ? kept.boundedTo(screen->availableGeometry().size()) : kept;
            maximised = s.value(key + QStringLiteral("maximizada"), false).toBool();
        }
    }
    resize(wanted.expandedTo(minimumSize()));
    if (maximised) setWindowState(windowState() | Qt::WindowMaximized);
    shownAt_ = size();
    shownMaximised_ = maximised;
}

void TCF_Global_Form7::storeSize() {
    const QString key = sizeKey();
    const bool maximised = isMaximized();
    // Left as it was shown, a window keeps what is stored: shown smaller on a smaller screen (or
    // drawn off screen), it must not shrink the size the user chose.
    const QSize now = maximised ? normalGeometry().size() : size();
    if (key.isEmpty() || !openedAt_.isValid() || (now == shownAt_ && maximised == shownMaximised_)) return;
    QSettings s = windowSettings();
    s.setValue(key + QStringLiteral("aberta"), openedAt_);
    s.setValue(key + QStringLiteral("tamanho"), now);
    s.setValue(key + QStringLiteral("maximizada"), maximised);
}

QSettings TCF_Global_Form7::windowSettings() {
    return QSettings(QStringLiteral("VELDO"), QStringLiteral("Patrimônio"));
}

void TCF_Global_Form7::closeEvent(QCloseEvent* e) {
    if (OnClose && !guarded([&] { OnClose(this); })) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void TCF_Global_Form7::contextMenuEvent(QContextMenuEvent* e) {
    contextAt_ = childAt(mapFromGlobal(e->globalPos()));
    if (contextMenu_) contextMenu_->exec(e->globalPos());
}

} // namespace framework
