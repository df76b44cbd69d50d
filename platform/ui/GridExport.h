#pragma once
// A grid's rows written to a spreadsheet file as the grid shows them: its visible columns in the
// order the user left them, their captions, the data set's current filter and order. XLSX keeps
// numbers as numbers and dates as dates under the column's display format; CSV is what a
// Brazilian spreadsheet opens without asking (UTF-8 with BOM, ';' between fields, decimal comma).
// The file is written under a temporary name beside the chosen one and renamed at the end, so a
// cancelled or failed export leaves whatever was under the chosen name as it was.
#include <QString>
#include <functional>

namespace platform::ui {

class GridView;

enum class ExportFormat { Xlsx, Csv };

struct ExportOutcome {
    bool written = false;
    bool cancelled = false;
    // Why nothing was written, in words for the user; empty when written or cancelled.
    QString error;
    int rows = 0;
};

// Told before the first row and every few hundred rows after; false stops the export.
using ExportProgress = std::function<bool(int rowsDone, int rowsTotal)>;

// Reads every packet the grid's data set still holds back before writing.
ExportOutcome exportGrid(GridView& view, const QString& fileName, ExportFormat format,
                         const ExportProgress& progress = {}, const QString& sheetName = {});

// The spreadsheet number format that shows a value as the grid's numeric mask does (",0.00" is
// "#,##0.00"); Excel applies its own locale's separators, as the grid applies Brazil's.
QString excelNumberFormat(const QString& mask);
// The same for a date mask ("dd/mm/yyyy hh:nn" is "dd/mm/yyyy hh:mm").
QString excelDateFormat(const QString& mask);
// A number as the CSV carries it: the mask's decimals, decimal comma, no grouping or text.
QString csvNumber(const QString& mask, double value);
// A field quoted when it holds the separator, a quote or a line break (quotes doubled); a text
// that starts with =, +, -, @, a tab or a carriage return gets a leading apostrophe, so that a
// spreadsheet reads it as text and never as a formula. Numbers are not written through it.
QString csvField(const QString& text);

} // namespace platform::ui
