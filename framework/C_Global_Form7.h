#pragma once
// The root of every window of the module: the white toolbar of flat captioned buttons across
// the top, Enter moving to the next control, and the provider-flag helpers.
#include "platform/db/DataSet.h"
#include "platform/ui/Controls.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QVBoxLayout>
#include <QWidget>
#include <map>

class QProgressDialog;

namespace platform::ui {
class GridView;
}

namespace framework {

// Asks where a file is saved (a suggested path and the file-type filter); empty when the user
// gave up. The forms' default is the system's save dialog; tests answer it themselves.
using SaveFileAsk = std::function<QString(QWidget* parent, const QString& suggested, const QString& filter)>;
SaveFileAsk defaultSaveFileAsk();

using platform::ui::TNotifyEvent;
using platform::ui::TPanel;
using platform::ui::TSpeedButton;

class TCF_Global_Form7 : public QWidget {
public:
    explicit TCF_Global_Form7(QWidget* parent = nullptr);
    ~TCF_Global_Form7() override;

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& c) { setWindowTitle(c); }

    TPanel* Panel_ToolBar;
    TPanel* Panel_TopToolBar;
    QWidget* ToolBar1;
    QFrame* Template_Separator1;
    QWidget* Panel_Separator_1;
    QFrame* Bevel_Panel;
    // Where descendants place their own controls, below the toolbar.
    QWidget* ClientArea;

    // A toolbar button: flat, navy bold caption under its glyph, with its tooltip.
    TSpeedButton* AddToolButton(const QString& name, const QString& caption, const QString& hint,
                                const QIcon& glyph);
    QFrame* AddToolSeparator(const QString& name);
    // A context-menu item with its shortcut, live whether or not the menu is open.
    QAction* AddMenuItem(QMenu* menu, const QString& name, const QString& caption,
                         const QKeySequence& shortcut, std::function<void()> action = {});
    // Gives a menu's shortcuts to one control: they act while it, or a control inside it, has the
    // focus, so that several grids of one form each own their Ctrl+Insert. A right click on the
    // control opens the menu. A grid's menu gets "Exportar…" for that grid, if it has none yet.
    void ScopeMenu(QMenu* menu, QWidget* owner);

    // "Exportar…" in a menu: the grid the menu belongs to (ScopeMenu), else the grid it was opened
    // over, else the one with the focus, else the form's own (ExportedGrid).
    QAction* AddExportItem(QMenu* menu, const QString& name);
    // Opens the export dialog on a grid; with none, says there is nothing to export.
    void ExportaGrade(platform::ui::GridView* grid);
    // The grid the toolbar's export writes: the form's first visible grid, unless a base knows
    // better.
    virtual platform::ui::GridView* ExportedGrid() const;
    // Where the export dialog's "…" asks for the file, and a hook told at each step of the
    // export's progress window; tests answer and cancel through them.
    SaveFileAsk SDExportar = defaultSaveFileAsk();
    std::function<void(QProgressDialog&)> OnExportProgress;

    void SetFlagKey(platform::db::DataSet& ds, const QStringList& keys) {
        platform::db::SetFlagKey(ds, keys);
    }
    void SetFlagField(platform::db::DataSet& ds, const QStringList& fields,
                      platform::db::TProviderFlags flags) {
        platform::db::SetFlagField(ds, fields, flags);
    }

    // The context menu's "Localizar" and "Limpar Filtro", hidden until a filter panel is hooked.
    void AddFilterItems(QMenu* menu, QAction*& localizar, QAction*& limparFiltro);
    // Copies the click handlers of the first filter panel's buttons to those items, once; whether
    // the form holds a filter panel.
    bool HookFilterPanel();

    // Runs when the form is shown (and again where a descendant asks).
    TNotifyEvent OnShow;
    TNotifyEvent OnClose;

    // The form sees every key first: Enter moves to the next control, as Tab would.
    bool eventFilter(QObject* watched, QEvent* e) override;

    // Where every form keeps the size a user left it at, under its objectName.
    static QSettings windowSettings();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // The menu the form's context menu shows (each base names its own).
    QMenu* contextMenu_ = nullptr;
    // The grid a menu's "Exportar…" writes.
    platform::ui::GridView* gridForMenu(QMenu* menu) const;

private:
    QHBoxLayout* toolLayout_;
    QAction* localizar_ = nullptr;
    QAction* limparFiltro_ = nullptr;
    TNotifyEvent filterSearch_;
    TNotifyEvent filterClear_;
    bool centred_ = false;
    QSize openedAt_; // the size it was opened at, before a user's size replaced it
    QSize hiddenAt_;
    QSize shownAt_; // and what it was shown at, the user's size in place
    bool shownMaximised_ = false;
    std::map<QMenu*, QPointer<QWidget>> menuOwners_; // menus given to one grid by ScopeMenu
    QPointer<QWidget> contextAt_;                    // what the form's context menu was last opened over

    QString sizeKey() const;
    void restoreSize();
    void storeSize();
};

// The glyphs of the toolbar buttons, one per action the bases know.
QIcon glyph(const QString& action);

} // namespace framework
