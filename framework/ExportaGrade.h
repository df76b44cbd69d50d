#pragma once
// "Exportar…": the dialog that writes what a grid shows to an XLSX or CSV file, with a progress
// window whose Cancelar leaves no file behind.
#include "framework/C_Dialog_Form7.h"
#include "platform/ui/GridExport.h"

#include <QString>
#include <functional>

class QLineEdit;
class QProgressDialog;
class QRadioButton;
class QToolButton;
class QLabel;

namespace platform::ui {
class GridView;
}

namespace framework {

class TF_ExportaGrade : public TCF_Dialog_Form7 {
public:
    // title names the list in the window and the sheet.
    TF_ExportaGrade(platform::ui::GridView& grid, const QString& title, QWidget* parent = nullptr);

    QLabel* L_Origem;
    QRadioButton* RB_Xlsx;
    QRadioButton* RB_Csv;
    QLineEdit* E_Arquivo;
    QToolButton* B_Procura;

    SaveFileAsk SDArquivo = defaultSaveFileAsk();
    // Told after each step the progress window counted (it has taken its events by then).
    std::function<void(QProgressDialog&)> OnProgress;

    platform::ui::ExportFormat format() const;
    // Writes the file the dialog names; closes it when the file is written. A question, a refused
    // folder or a cancelled export keeps it open with what was typed.
    void Exporta();
    void ProcuraArquivo();
    platform::ui::GridView& grid() const { return grid_; }
    // The last export's outcome.
    const platform::ui::ExportOutcome& outcome() const { return outcome_; }

private:
    platform::ui::GridView& grid_;
    QString title_;
    platform::ui::ExportOutcome outcome_;
    void formatChanged();
};

} // namespace framework
