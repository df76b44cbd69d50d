#pragma once
// The list's report: what the grid shows (its visible columns in its order, with its captions and
// the text its cells show) on A4 paper, under a header naming the list, its filters and the date,
// in Qt's print preview, with a PDF beside it.
#include <QAbstractItemView>
#include <QDateTime>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPrinter;
class QProgressDialog;
class QWidget;

namespace framework {

// Qt's print preview over a printer of its own, non-modal, maximised and shown (it makes its pages
// as it is shown): setup lays the printer's page out, paint draws the pages each time the preview
// asks. The dialog owns the printer and is deleted when closed.
QWidget* ShowPrintPreview(QWidget* parent, const std::function<void(QPrinter&)>& setup,
                          std::function<void(QPrinter*)> paint);

class PrintGrid {
public:
    PrintGrid();

    // The view whose model is printed (the report link).
    QAbstractItemView* Link = nullptr;
    QString Title;
    // Printed under the title on every page (the company, the filters the list was read with).
    QStringList HeaderLines;
    // Runs as each print or export starts, for the form to fill HeaderLines from what it shows
    // at that moment; the list base itself knows nothing of what its descendants filter by.
    std::function<void()> BeforePrint;
    // The date the header gives; null: the moment of printing.
    QDateTime PrintedAt;
    QPageSize PageSize{QPageSize::A4};
    QMarginsF MarginsMm{12.7, 12.7, 12.7, 12.7};
    // Height of the footer band with the page number.
    double HeaderFooterMm = 6.35;
    QFont Font;
    // From this many rows the work shows a progress window whose "Cancelar" stops it.
    int ProgressFromRows = 2000;
    // Told after each page the progress window counted (it has taken its events by then).
    std::function<void(QProgressDialog&)> OnProgress;

    // Opens the print preview, non-modal and maximised; returns it (owned by parent), or null
    // when the user cancelled the report while it was being made.
    QWidget* Preview(QWidget* parent);
    // Writes the report to a PDF file; false when the file cannot be written or the user
    // cancelled (no file is left then).
    bool ExportPdf(const QString& fileName);
    // Paper, margins, and the orientation the columns need: landscape only when they do not fit
    // across a portrait page.
    void SetupPage(QPagedPaintDevice& device);
    // Paints every page on the device's current page layout (the preview lets the user change
    // it); false when the user cancelled or the device could not be painted on.
    bool render(QPagedPaintDevice& device);

private:
    struct Column {
        int index = 0;
        QString caption;
        Qt::Alignment captionAlignment;
        Qt::Alignment alignment;
        double natural = 0; // device pixels: the widest text with its padding
        double width = 0;   // device pixels, once fitted to the page
    };
    struct Measured {
        const QAbstractItemModel* model = nullptr;
        int rows = -1;
        int dpi = 0;
        std::vector<Column> columns;
    };
    std::vector<Column> measure(const QPagedPaintDevice& device);
    // SetupPage measures for the render that follows it, on the same device.
    Measured measured_;
    // The last render stopped at the user's Cancelar.
    bool cancelled_ = false;
};

} // namespace framework
