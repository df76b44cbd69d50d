#pragma once
// The list's report: the grid's columns and rows on Letter paper, in Qt's print preview, with
// a PDF beside it.
#include <QAbstractItemView>
#include <QMarginsF>
#include <QPageSize>
#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace framework {

class PrintGrid {
public:
    // The view whose model is printed (the report link).
    QAbstractItemView* Link = nullptr;
    QString Title;
    QPageSize PageSize{QPageSize::Letter};
    QMarginsF MarginsMm{12.7, 12.7, 12.7, 12.7};
    double HeaderFooterMm = 6.35;

    // Opens the print preview, non-modal and maximised; returns it (owned by parent).
    QWidget* Preview(QWidget* parent);
    // Writes the report to a PDF file; false when the file cannot be written.
    bool ExportPdf(const QString& fileName);
    // Paints every page on a device (a printer or a PDF writer).
    void render(QPagedPaintDevice& device);
};

} // namespace framework
