#include "framework/PrintGrid.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QTableView>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>

namespace framework {

namespace {

constexpr double kPaddingMm = 1.5;
const QColor kCaptionShade(0xD4, 0xD0, 0xC8);
const QColor kRowShade(0xF1, 0xF0, 0xED);
const QColor kRule(0x80, 0x80, 0x80);

Qt::Alignment alignmentOf(const QVariant& v, Qt::Alignment otherwise) {
    if (!v.isValid()) return otherwise;
    if (v.metaType() == QMetaType::fromType<Qt::Alignment>()) return v.value<Qt::Alignment>();
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok && i ? Qt::Alignment(i) : otherwise;
}

// The width of a text as the sum of its characters' advances: a few additions per cell instead
// of a text layout, which is what lets a report of 100,000 rows be measured in a moment. Kerning
// makes it differ from the laid-out width by a hair, which the cell's padding absorbs.
class AdvanceTable {
public:
    explicit AdvanceTable(const QFontMetricsF& fm) : fm_(fm) { common_.fill(-1); }
    double operator()(const QString& s) {
        double w = 0;
        for (const QChar c : s)
            w += of(c);
        return w;
    }
    // The text cut to the width with "…" in place of what does not fit, on a character's edge.
    QString elided(const QString& s, double width) {
        const QChar ellipsis(0x2026);
        const double room = width - of(ellipsis);
        double w = 0;
        qsizetype n = 0;
        for (; n < s.size() && w + of(s[n]) <= room; ++n)
            w += of(s[n]);
        if (n > 0 && s[n - 1].isHighSurrogate()) --n;
        return s.left(n).trimmed() + ellipsis;
    }

private:
    double of(QChar c) {
        const char16_t u = c.unicode();
        if (u < common_.size()) {
            double& a = common_[u];
            if (a < 0) a = fm_.horizontalAdvance(c);
            return a;
        }
        auto it = other_.constFind(u);
        if (it == other_.constEnd()) it = other_.insert(u, fm_.horizontalAdvance(c));
        return *it;
    }
    QFontMetricsF fm_;
    std::array<double, 0x250> common_; // Latin, accents included
    QHash<char16_t, double> other_;
};

// Narrows the widest columns first, to one common width, until the row fits: short columns
// (codes, dates, plates) keep every character and only long descriptions are elided.
void fitColumns(std::vector<double>& widths, double available) {
    double total = std::accumulate(widths.begin(), widths.end(), 0.0);
    if (total <= available || widths.empty()) return;
    std::vector<double> sorted = widths;
    std::sort(sorted.begin(), sorted.end());
    double remaining = available;
    double cap = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        const double share = remaining / double(sorted.size() - i);
        if (sorted[i] > share) {
            cap = share;
            break;
        }
        remaining -= sorted[i];
    }
    for (double& w : widths)
        w = std::min(w, cap);
}

QFont boldOf(QFont f) {
    f.setBold(true);
    return f;
}

} // namespace

PrintGrid::PrintGrid() {
    Font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    Font.setStyleHint(QFont::SansSerif);
    Font.setPointSizeF(8);
}

std::vector<PrintGrid::Column> PrintGrid::measure(const QPagedPaintDevice& device) {
    std::vector<Column> cols;
    QAbstractItemModel* m = Link ? Link->model() : nullptr;
    if (!m) return cols;
    // A grid that fetches its rows a packet at a time still prints them all.
    while (m->canFetchMore({})) {
        const int before = m->rowCount();
        m->fetchMore({});
        if (m->rowCount() == before) break;
    }
    const auto* table = qobject_cast<const QTableView*>(Link);
    const QHeaderView* header = table ? table->horizontalHeader() : nullptr;
    const int rows = m->rowCount();
    for (int v = 0; v < m->columnCount(); ++v) {
        const int c = header ? header->logicalIndex(v) : v;
        if (c < 0 || (table && table->isColumnHidden(c))) continue;
        Column col;
        col.index = c;
        col.caption = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        col.captionAlignment = alignmentOf(m->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole),
                                           Qt::AlignLeft | Qt::AlignVCenter);
        // The grid aligns a column as a whole (numbers to the right); its first cell says how.
        col.alignment = rows ? alignmentOf(m->data(m->index(0, c), Qt::TextAlignmentRole),
                                           Qt::AlignLeft | Qt::AlignVCenter)
                             : Qt::AlignLeft | Qt::AlignVCenter;
        cols.push_back(col);
    }

    const QFontMetricsF fm(Font, &device);
    AdvanceTable advance(fm);
    // The few widest texts of each column by the quick sum, laid out exactly afterwards.
    constexpr int kCandidates = 4;
    struct Widest {
        std::array<double, kCandidates> width{};
        std::array<QString, kCandidates> text;
    };
    std::vector<Widest> widest(cols.size());
    for (int r = 0; r < rows; ++r)
        for (size_t i = 0; i < cols.size(); ++i) {
            const QString text = m->data(m->index(r, cols[i].index), Qt::DisplayRole).toString();
            const double w = advance(text);
            Widest& top = widest[i];
            if (w <= top.width[kCandidates - 1]) continue;
            int at = kCandidates - 1;
            while (at > 0 && top.width[size_t(at - 1)] < w) {
                top.width[size_t(at)] = top.width[size_t(at - 1)];
                top.text[size_t(at)] = std::move(top.text[size_t(at - 1)]);
                --at;
            }
            top.width[size_t(at)] = w;
            top.text[size_t(at)] = text;
        }
    const QFontMetricsF captionFm(boldOf(Font), &device);
    const double paddings = 2 * kPaddingMm * device.logicalDpiX() / 25.4;
    for (size_t i = 0; i < cols.size(); ++i) {
        double w = captionFm.horizontalAdvance(cols[i].caption);
        for (int k = 0; k < kCandidates; ++k)
            w = std::max({w, widest[i].width[size_t(k)], fm.horizontalAdvance(widest[i].text[size_t(k)])});
        cols[i].natural = std::ceil(w + paddings);
    }
    return cols;
}

void PrintGrid::SetupPage(QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(PageSize, QPageLayout::Portrait, MarginsMm, QPageLayout::Millimeter));
    Measured m;
    m.columns = measure(device);
    m.model = Link ? Link->model() : nullptr;
    m.rows = m.model ? m.model->rowCount() : 0;
    m.dpi = device.logicalDpiX();
    double total = 0;
    for (const Column& c : m.columns)
        total += c.natural;
    if (total > device.pageLayout().paintRectPixels(m.dpi).width())
        device.setPageOrientation(QPageLayout::Landscape);
    measured_ = std::move(m);
}

bool PrintGrid::render(QPagedPaintDevice& device) {
    cancelled_ = false;
    QAbstractItemModel* m = Link ? Link->model() : nullptr;
    const int dpi = device.logicalDpiX();
    const bool reuse = measured_.model && measured_.model == m && measured_.dpi == dpi &&
                       measured_.rows == m->rowCount() && !m->canFetchMore({});
    std::vector<Column> cols = reuse ? std::move(measured_.columns) : measure(device);
    measured_ = {};
    const int rows = m ? m->rowCount() : 0;

    QPainter p;
    if (!p.begin(&device)) return false;
    const double mm = dpi / 25.4;
    const QRect area = device.pageLayout().paintRectPixels(dpi);
    const double pageW = area.width(), pageH = area.height();

    const QFont bold = boldOf(Font);
    QFont titleFont = bold;
    titleFont.setPointSizeF(Font.pointSizeF() + 3);
    const QFontMetricsF fm(Font, &device), boldFm(bold, &device), titleFm(titleFont, &device);
    AdvanceTable advance(fm);
    const double padding = kPaddingMm * mm;
    const double rowH = std::ceil(fm.height() * 1.5);
    const double lineH = std::ceil(fm.lineSpacing() * 1.2);
    const double rowBaseline = (rowH - fm.height()) / 2 + fm.ascent();
    QPen rule(kRule);
    rule.setWidthF(0.2 * mm);

    std::vector<double> widths;
    for (const Column& c : cols)
        widths.push_back(c.natural);
    fitColumns(widths, pageW);
    for (size_t i = 0; i < cols.size(); ++i) {
        Column& c = cols[i];
        c.width = widths[i];
        if (c.natural > c.width)
            c.caption = boldFm.elidedText(c.caption, Qt::ElideRight, c.width - 2 * padding);
    }
    const double tableW = std::min(pageW, std::accumulate(widths.begin(), widths.end(), 0.0));

    // Every page: title and date, the header lines, a rule; the captions; the rows; the footer.
    const double headerH = titleFm.lineSpacing() + double(HeaderLines.size()) * lineH + 2 * mm;
    const double captionsTop = headerH + 1.5 * mm;
    const double rowsTop = captionsTop + rowH;
    const double rowsBottom = pageH - HeaderFooterMm * mm;
    const double totalH = rowH * 1.6;
    const int perPage = std::max(1, int((rowsBottom - rowsTop) / rowH));
    int pages = std::max(1, (rows + perPage - 1) / perPage);
    // The total goes under the last row; a full last page sends it to a page of its own.
    if (rowsTop + (rows - (pages - 1) * perPage) * rowH + totalH > rowsBottom) ++pages;

    std::unique_ptr<QProgressDialog> progress;
    if (rows >= ProgressFromRows) {
        progress = std::make_unique<QProgressDialog>(Link ? Link->window() : nullptr);
        progress->setWindowTitle(Title.isEmpty() ? QStringLiteral("Imprime") : Title);
        progress->setLabelText(QStringLiteral("Preparando o relatório…"));
        progress->setCancelButtonText(QStringLiteral("Cancelar"));
        // Nothing else may change the list while its pages are being made.
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(400);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setRange(0, pages);
        progress->setValue(0);
    }

    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const QString when =
        QStringLiteral("Impresso em ") + (PrintedAt.isNull() ? QDateTime::currentDateTime() : PrintedAt)
                                             .toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    const double whenW = fm.horizontalAdvance(when);
    const QString title = titleFm.elidedText(Title, Qt::ElideRight, pageW - whenW - 5 * mm);
    // Where a text starts in its cell; the width is only worked out when the alignment needs it.
    const auto textX = [&](const auto& widthOfText, double left, double width, Qt::Alignment align) {
        if (align & Qt::AlignRight) return left + width - padding - widthOfText();
        if (align & Qt::AlignHCenter) return left + (width - widthOfText()) / 2;
        return left + padding;
    };

    int row = 0;
    for (int page = 1; page <= pages; ++page) {
        if (page > 1) device.newPage();
        p.setPen(Qt::black);
        p.setFont(titleFont);
        p.drawText(QPointF(0, titleFm.ascent()), title);
        p.setFont(Font);
        p.drawText(QPointF(pageW - whenW, titleFm.ascent()), when);
        double y = titleFm.lineSpacing();
        for (const QString& line : HeaderLines) {
            p.drawText(QPointF(0, y + fm.ascent()), fm.elidedText(line, Qt::ElideRight, pageW));
            y += lineH;
        }
        p.setPen(rule);
        p.drawLine(QPointF(0, headerH), QPointF(pageW, headerH));

        const int last = std::min(rows, row + perPage);
        if (row < last || rows == 0) {
            p.fillRect(QRectF(0, captionsTop, tableW, rowH), kCaptionShade);
            p.setFont(bold);
            double x = 0;
            for (const Column& c : cols) {
                p.setPen(Qt::black);
                p.drawText(QPointF(textX([&] { return boldFm.horizontalAdvance(c.caption); }, x, c.width,
                                         c.captionAlignment),
                                   captionsTop + rowBaseline),
                           c.caption);
                x += c.width;
                if (x < tableW - 1) {
                    p.setPen(QPen(Qt::white, 0.3 * mm));
                    p.drawLine(QPointF(x, captionsTop), QPointF(x, captionsTop + rowH));
                }
            }
            p.setFont(Font);
            p.setPen(Qt::black);
            double top = rowsTop;
            for (; row < last; ++row, top += rowH) {
                if (row % 2) p.fillRect(QRectF(0, top, tableW, rowH), kRowShade);
                double left = 0;
                for (const Column& c : cols) {
                    QString text = m->data(m->index(row, c.index), Qt::DisplayRole).toString();
                    const double inner = c.width - 2 * padding;
                    // Only a narrowed column can hold a text wider than itself.
                    if (c.natural > c.width && advance(text) > inner) text = advance.elided(text, inner);
                    if (!text.isEmpty())
                        p.drawText(QPointF(textX([&] { return advance(text); }, left, c.width, c.alignment),
                                           top + rowBaseline),
                                   text);
                    left += c.width;
                }
            }
            if (page == pages) y = top;
        } else {
            y = captionsTop;
        }
        if (page == pages) {
            p.setPen(rule);
            p.drawLine(QPointF(0, y + 0.4 * rowH), QPointF(tableW, y + 0.4 * rowH));
            p.setPen(Qt::black);
            p.setFont(bold);
            p.drawText(QPointF(padding, y + 0.6 * rowH + rowBaseline),
                       QStringLiteral("Total de registros: ") + brazil.toString(rows));
            p.setFont(Font);
        }

        p.setPen(rule);
        p.drawLine(QPointF(0, rowsBottom + 0.5 * mm), QPointF(pageW, rowsBottom + 0.5 * mm));
        p.setPen(Qt::black);
        const QString pageText = QStringLiteral("Página %1 de %2").arg(page).arg(pages);
        p.drawText(QPointF(pageW - fm.horizontalAdvance(pageText), pageH - fm.descent()), pageText);

        if (progress) {
            progress->setLabelText(
                QStringLiteral("Gerando o relatório: página %1 de %2").arg(page).arg(pages));
            progress->setValue(page);
            if (OnProgress) OnProgress(*progress);
            if (progress->wasCanceled()) {
                cancelled_ = true;
                break;
            }
        }
    }
    p.end();
    return !cancelled_;
}

QWidget* ShowPrintPreview(QWidget* parent, const std::function<void(QPrinter&)>& setup,
                          std::function<void(QPrinter*)> paint) {
    auto* printer = new QPrinter(QPrinter::HighResolution);
    setup(*printer);
    auto* dialog = new QPrintPreviewDialog(printer, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, std::move(paint));
    dialog->setWindowState(Qt::WindowMaximized);
    dialog->show();
    return dialog;
}

QWidget* PrintGrid::Preview(QWidget* parent) {
    if (BeforePrint) BeforePrint();
    auto cancelled = std::make_shared<bool>(false);
    QWidget* dialog = ShowPrintPreview(
        parent, [this](QPrinter& pr) { SetupPage(pr); },
        [this, cancelled](QPrinter* pr) { *cancelled = !render(*pr) && cancelled_; });
    if (*cancelled) {
        dialog->close();
        return nullptr;
    }
    return dialog;
}

bool PrintGrid::ExportPdf(const QString& fileName) {
    if (BeforePrint) BeforePrint();
    bool written = false;
    {
        QPdfWriter pdf(fileName);
        pdf.setTitle(Title);
        SetupPage(pdf);
        written = render(pdf);
    }
    // A cancelled report is not left behind half made.
    if (cancelled_) QFile::remove(fileName);
    return written;
}

} // namespace framework
