#pragma once
// The list base: a list of records with new / change / delete / print, its data chain on the main
// connection, the session's prohibitions and the button states that follow them.
#include "framework/C_Global_Form7.h"
#include "framework/FilterPanel.h"
#include "framework/PrintGrid.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"

namespace framework {

class TCF_EntryGrid7 : public TCF_Global_Form7 {
public:
    explicit TCF_EntryGrid7(QWidget* parent = nullptr);
    ~TCF_EntryGrid7() override;

    TSpeedButton* B_Novo;
    TSpeedButton* B_Altera;
    TSpeedButton* B_Exclui;
    QFrame* Template_Separator2;
    TSpeedButton* B_Localiza;
    TSpeedButton* B_Print;
    TSpeedButton* B_Exporta;
    QFrame* Template_Separator3;
    TSpeedButton* B_Sair;

    QMenu* Main_PopupMenu;
    QAction* Novo1;
    QAction* Altera1;
    QAction* Exclui1;
    QAction* Localizar;
    QAction* LimparFiltro;
    QAction* Imprime1;
    QAction* Exporta1;
    QAction* Sair1;

    platform::db::Query Main_QRY;
    platform::db::Provider Main_DSP;
    platform::db::ClientDataSet Main_CDS;
    platform::db::DataSource Main_DTS;
    framework::PrintGrid PrintGrid;

    // The session's prohibitions, read on every show.
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;

    // Hooks the filter panel's buttons to the context menu; the descendant calls it once its
    // controls exist (the first filter panel among them is taken).
    void FormCreate();
    // Prohibitions, rows, buttons.
    void FormShow();
    // Recomputes which buttons and menu items are enabled.
    void AtualizaBotoes();
    void B_PrintClick();
    // The list the report prints is the one the toolbar exports.
    platform::ui::GridView* ExportedGrid() const override;
    // Every refused row of Main_CDS goes to the update-error dialog.
    platform::db::ReconcileAction Main_CDSReconcileError(platform::db::ClientDataSet& ds,
                                                         const platform::db::DatabaseError& e,
                                                         platform::db::UpdateKind k);
};

// Reads the session's three prohibitions (1 = forbidden) on a temporary query.
struct Prohibitions {
    bool insert = false, update = false, remove = false;
};
Prohibitions readProhibitions();

} // namespace framework
