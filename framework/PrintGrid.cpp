#include "framework/PrintGrid.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace framework {

void PrintGrid::render(QPagedPaintDevice& device) {
    device.setPageSize(PageSize);
    device.setPageMargins(MarginsMm, QPageLayout::Millimeter);
    QPainter p(&device);
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const QRectF area(0, 0, page.width(), page.height());
    const double dpmm = device.logicalDpiX() / 25.4;
    const double band = HeaderFooterMm * dpmm;
    QFont font(QStringLiteral("Verdana"), 8);
    p.setFont(font);
    const double rowH = p.fontMetrics().height() * 1.4;

    const QAbstractItemModel* m = Link ? Link->model() : nullptr;
    QList<int> cols;
    double total = 0;
    if (m)
        for (int c = 0; c < m->columnCount(); ++c) {
            if (Link->property("hiddenColumns").toList().contains(c)) continue;
            cols << c;
            total += std::max(40, Link->sizeHintForColumn(c));
        }
    const double scale = total > 0 ? area.width() / total : 1;
    auto widthOf = [&](int c) { return std::max(40, Link->sizeHintForColumn(c)) * scale; };

    int pageNo = 1;
    int row = 0;
    const int rows = m ? m->rowCount() : 0;
    do {
        double y = 0;
        p.drawText(QRectF(0, 0, area.width(), band), Qt::AlignLeft | Qt::AlignVCenter, Title);
        p.drawText(QRectF(0, 0, area.width(), band), Qt::AlignRight | Qt::AlignVCenter,
                   QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm")));
        y = band;
        // Column captions on grey, as the grid's headers.
        double x = 0;
        for (int c : cols) {
            const QRectF cell(x, y, widthOf(c), rowH);
            p.fillRect(cell, QColor(0xD4, 0xD0, 0xC8));
            p.drawRect(cell);
            p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       m->headerData(c, Qt::Horizontal).toString());
            x += widthOf(c);
        }
        y += rowH;
        for (; row < rows && y + rowH <= area.height() - band; ++row, y += rowH) {
            x = 0;
            for (int c : cols) {
                const QModelIndex i = m->index(row, c);
                const QRectF cell(x, y, widthOf(c), rowH);
                if (row % 2) p.fillRect(cell, QColor(0xF1, 0xF0, 0xED));
                const QVariant align = m->data(i, Qt::TextAlignmentRole);
                p.drawText(cell.adjusted(3, 0, -3, 0),
                           align.isValid() ? Qt::Alignment(align.toInt())
                                           : Qt::Alignment(Qt::AlignVCenter | Qt::AlignLeft),
                           m->data(i, Qt::DisplayRole).toString());
                x += widthOf(c);
            }
        }
        p.drawText(QRectF(0, area.height() - band, area.width(), band), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Página %1").arg(pageNo));
        if (row < rows) {
            device.newPage();
            ++pageNo;
        }
    } while (row < rows);
}

QWidget* PrintGrid::Preview(QWidget* parent) {
    auto* printer = new QPrinter(QPrinter::HighResolution);
    printer->setPageSize(PageSize);
    printer->setPageMargins(MarginsMm, QPageLayout::Millimeter);
    auto* dialog = new QPrintPreviewDialog(printer, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog,
                     [this](QPrinter* pr) { render(*pr); });
    dialog->setWindowState(Qt::WindowMaximized);
    dialog->show();
    return dialog;
}

bool PrintGrid::ExportPdf(const QString& fileName) {
    QPdfWriter pdf(fileName);
    if (!pdf.setPageSize(PageSize)) return false;
    pdf.setTitle(Title);
    render(pdf);
    return QFileInfo(fileName).size() > 0;
}

} // namespace framework
