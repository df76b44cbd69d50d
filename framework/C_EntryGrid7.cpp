#include "framework/C_EntryGrid7.h"

#include "framework/UReconcilie.h"
#include "platform/ui/Grid.h"
#include "session/U_Global_Library.h"

#include <QCoreApplication>

namespace framework {

using namespace platform::db;
using namespace platform::ui;

Prohibitions readProhibitions() {
    Query q(&session::mainConnection());
    q.SetSQL(QStringLiteral("SELECT NVL({FN veldo.pkg_veldo.get_NO_INSERT},0) NO_INSERT, "
                            "NVL({FN veldo.pkg_veldo.get_NO_UPDATE},0) NO_UPDATE, "
                            "NVL({FN veldo.pkg_veldo.get_NO_DELETE},0) NO_DELETE from DUAL"));
    q.Open();
    return {q.FieldByName(QStringLiteral("NO_INSERT"))->AsFloat() == 1,
            q.FieldByName(QStringLiteral("NO_UPDATE"))->AsFloat() == 1,
            q.FieldByName(QStringLiteral("NO_DELETE"))->AsFloat() == 1};
}

TCF_EntryGrid7::TCF_EntryGrid7(QWidget* parent)
    : TCF_Global_Form7(parent), Main_QRY(&session::mainConnection(), QStringLiteral("Main_QRY")),
      Main_DSP(&Main_QRY, QStringLiteral("Main_DSP")), Main_CDS(QStringLiteral("Main_CDS")),
      Main_DTS(&Main_CDS) {
    B_Novo = AddToolButton(QStringLiteral("B_Novo"), QStringLiteral("&Novo"),
                           QStringLiteral("Cria um novo registro"), glyph(QStringLiteral("Novo")));
    B_Altera = AddToolButton(QStringLiteral("B_Altera"), QStringLiteral("&Altera"),
                             QStringLiteral("Altera o registro corrente"), glyph(QStringLiteral("Altera")));
    B_Exclui = AddToolButton(QStringLiteral("B_Exclui"), QStringLiteral("&Exclui"),
                             QStringLiteral("Exclui o registro corrente"), glyph(QStringLiteral("Exclui")));
    Template_Separator2 = AddToolSeparator(QStringLiteral("Template_Separator2"));
    B_Localiza = AddToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localiza"),
                               QStringLiteral("Localiza um registro"), glyph(QStringLiteral("Localiza")));
    B_Print =
        AddToolButton(QStringLiteral("B_Print"), QStringLiteral("&Imprime"),
                      QStringLiteral("Imprime relatório de conferência"), glyph(QStringLiteral("Imprime")));
    B_Exporta = AddToolButton(QStringLiteral("B_Exporta"), QStringLiteral("E&xporta"),
                              QStringLiteral("Exporta a lista para uma planilha (XLSX ou CSV)"),
                              glyph(QStringLiteral("Exporta")));
    Template_Separator3 = AddToolSeparator(QStringLiteral("Template_Separator3"));
    B_Sair = AddToolButton(QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                           QStringLiteral("Fechar a janela"), glyph(QStringLiteral("Sair")));
    B_Print->OnClick = [this](QObject*) { B_PrintClick(); };
    B_Exporta->OnClick = [this](QObject*) { ExportaGrade(ExportedGrid()); };
    B_Sair->OnClick = [this](QObject*) { close(); };

    Main_PopupMenu = new QMenu(this);
    Main_PopupMenu->setObjectName(QStringLiteral("Main_PopupMenu"));
    Novo1 = AddMenuItem(Main_PopupMenu, QStringLiteral("Novo1"), QStringLiteral("&Novo"),
                        QKeySequence(Qt::Key_Insert), [this] { B_Novo->Click(); });
    Altera1 = AddMenuItem(Main_PopupMenu, QStringLiteral("Altera1"), QStringLiteral("&Altera"),
                          QKeySequence(Qt::ALT | Qt::Key_Return), [this] { B_Altera->Click(); });
    Exclui1 = AddMenuItem(Main_PopupMenu, QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                          QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { B_Exclui->Click(); });
    Main_PopupMenu->addSeparator();
    AddFilterItems(Main_PopupMenu, Localizar, LimparFiltro);
    Main_PopupMenu->addSeparator();
    Imprime1 = AddMenuItem(Main_PopupMenu, QStringLiteral("Imprime1"), QStringLiteral("&Imprime"),
                           QKeySequence(Qt::CTRL | Qt::Key_P), [this] { B_Print->Click(); });
    Exporta1 = AddExportItem(Main_PopupMenu, QStringLiteral("Exporta1"));
    Main_PopupMenu->addSeparator();
    Sair1 = AddMenuItem(Main_PopupMenu, QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                        QKeySequence(Qt::CTRL | Qt::Key_F4), [this] { B_Sair->Click(); });
    contextMenu_ = Main_PopupMenu;

    Main_CDS.SetProvider(&Main_DSP);
    Main_CDS.AfterOpen = [this](DataSet&) { AtualizaBotoes(); };
    Main_CDS.AfterPost = [this](DataSet&) { AtualizaBotoes(); };
    Main_CDS.AfterDelete = [this](DataSet&) { AtualizaBotoes(); };
    // A closed list (the filter panel's clear) has nothing to change, delete or print.
    Main_CDS.AfterClose = [this](DataSet&) { AtualizaBotoes(); };
    Main_CDS.OnReconcileError = [this](ClientDataSet& ds, const DatabaseError& e, UpdateKind k) {
        return Main_CDSReconcileError(ds, e, k);
    };
    PrintGrid.Title = windowTitle();
    OnShow = [this](QObject*) { FormShow(); };
}

TCF_EntryGrid7::~TCF_EntryGrid7() {
    // FormDestroy: pending changes are dropped with the rows.
    Main_CDS.Close();
}

void TCF_EntryGrid7::FormCreate() {
    HookFilterPanel();
}

void TCF_EntryGrid7::FormShow() {
    // A list is worked from its grid: the keyboard starts there, not in the first box above it,
    // where an arrow key would change what the list shows without the user seeing it.
    // Its columns fit the window, so that the last of them and the total beneath stay in view.
    if (GridView* g = ExportedGrid()) {
        g->setFocus(Qt::OtherFocusReason);
        g->SetColumnAutoWidth(true);
    }
    // Let the form paint before the queries run.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const Prohibitions p = readProhibitions();
    NO_Insert = p.insert;
    NO_Update = p.update;
    NO_Delete = p.remove;
    Main_CDS.Open();
    AtualizaBotoes();
}

void TCF_EntryGrid7::AtualizaBotoes() {
    B_Novo->setEnabled(!NO_Insert);
    const bool rows = Main_CDS.Active() && !Main_CDS.IsEmpty();
    for (TSpeedButton* b : {B_Altera, B_Print, B_Exporta})
        if (!b->isHidden()) b->setEnabled(rows);
    if (!B_Exclui->isHidden()) B_Exclui->setEnabled(rows && !NO_Delete);
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    Imprime1->setEnabled(B_Print->isEnabled());
    Exporta1->setEnabled(B_Exporta->isEnabled());
}

void TCF_EntryGrid7::B_PrintClick() {
    PrintGrid.Title = windowTitle();
    PrintGrid.Preview(this);
}

GridView* TCF_EntryGrid7::ExportedGrid() const {
    if (auto* g = dynamic_cast<GridView*>(PrintGrid.Link)) return g;
    return TCF_Global_Form7::ExportedGrid();
}

ReconcileAction TCF_EntryGrid7::Main_CDSReconcileError(ClientDataSet& ds, const DatabaseError& e,
                                                       UpdateKind k) {
    return TrataErroReconciliacao(ds, k, e);
}

} // namespace framework
