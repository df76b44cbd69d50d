#include "platform/ui/GridExport.h"

#include "platform/db/ClientDataSet.h"
#include "platform/text/Formats.h"
#include "platform/ui/Grid.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>
#include <xlsxwriter.h>

namespace platform::ui {

namespace {

// The mask's sections, split on ';' outside quotes; quoted text keeps its quotes.
QStringList sectionsOf(const QString& mask) {
    QStringList out;
    QString current;
    QChar quote;
    for (const QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out << current;
            current.clear();
            continue;
        }
        current += c;
    }
    out << current;
    return out;
}

// Text shown as it is: the spreadsheet's format syntax has no other escape that every reader
// understands than a quoted run, and a quote inside one is written as a backslash escape.
QString quoted(const QString& literal) {
    if (literal.isEmpty()) return {};
    QString out = QStringLiteral("\"");
    for (const QChar c : literal)
        out += c == u'"' ? QStringLiteral("\"\\\"\"") : QString(c);
    return out + u'"';
}

QString excelSection(const QString& section) {
    QString before, after, integer, decimals;
    bool grouping = false, point = false, seenNumber = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (c == u'0' || c == u'#') {
            (point ? decimals : integer) += c;
            seenNumber = true;
        } else if (c == u'.') {
            point = seenNumber = true;
        } else if (c == u',') {
            // Anywhere in the integer part the grid's mask only means "group the thousands";
            // the spreadsheet reads a comma after the last digit as "divide by a thousand".
            if (!point) grouping = true;
        } else {
            QString text;
            if (c == u'"' || c == u'\'') {
                const qsizetype close = section.indexOf(c, i + 1);
                const qsizetype end = close < 0 ? section.size() : close;
                text = section.mid(i + 1, end - i - 1);
                i = end;
            } else {
                text = c;
            }
            (seenNumber ? after : before) += text;
        }
    }
    if (grouping) {
        integer = integer.rightJustified(std::max<qsizetype>(integer.size(), 4), u'#');
        integer.insert(integer.size() - 3, u',');
    }
    QString number = integer;
    if (!decimals.isEmpty()) number += u'.' + decimals;
    return quoted(before) + number + quoted(after);
}

// What a single character of a date mask is in the spreadsheet's syntax: separators as they are,
// anything else quoted.
QString dateLiteral(const QString& text) {
    static const QString plain = QStringLiteral("/:-. ,");
    QString out, run;
    for (const QChar c : text) {
        if (plain.contains(c)) {
            out += quoted(run) + c;
            run.clear();
        } else {
            run += c;
        }
    }
    return out + quoted(run);
}

// The decimals of a mask's first section: how many places, and how many always shown.
struct Places {
    int places = 0, minimum = 0;
};
Places decimalsOf(const QString& mask) {
    Places p;
    bool point = false;
    QChar quote;
    const QString first = sectionsOf(mask).first();
    for (const QChar c : first) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'.') {
            point = true;
        } else if (point && (c == u'0' || c == u'#')) {
            ++p.places;
            if (c == u'0') p.minimum = p.places;
        }
    }
    return p;
}

// The extremes of a column may drop decimals that others show ("0.##"): room for them all.
qsizetype optionalDecimals(const QString& mask) {
    const Places p = decimalsOf(mask);
    return p.places - p.minimum + (p.minimum == 0 && p.places ? 1 : 0);
}

constexpr int kProgressEvery = 500;
// The spreadsheet's limits: rows of a sheet (the caption row included), characters of a cell.
constexpr int kMaxRows = 1048576;
constexpr int kMaxCellChars = 32767;
constexpr double kMaxWidth = 80;

enum class Kind { Text, Number, Date };

struct Column {
    int fieldIndex = -1;
    const db::Field* field = nullptr;
    QString caption;
    QString mask;
    Kind kind = Kind::Text;
    bool integer = false;
    lxw_format* format = nullptr;      // numbers, and dates with a mask
    lxw_format* dateOnly = nullptr;    // dates without a mask, at midnight
    lxw_format* dateAndTime = nullptr; // and at any other time
    qsizetype widest = 0;              // characters of the longest text shown
    // Formatting every cell only to measure it would cost more than writing it: a number's text
    // is longest at its extremes, and a date's has one length under a mask without names (or
    // the system's own date-and-time, 'c', which drops a midnight).
    double largest = 0, smallest = 0;
    bool measureEach = false;
    bool measured = false;
};

std::vector<Column> columnsOf(GridView& view) {
    std::vector<Column> cols;
    const GridModel& m = view.gridModel();
    const QHeaderView* header = view.horizontalHeader();
    for (int v = 0; v < m.columnCount(); ++v) {
        const int c = header->logicalIndex(v);
        if (c < 0 || view.isColumnHidden(c) || !view.column(c).Visible()) continue;
        const GridColumn& gc = view.column(c);
        Column col;
        col.field = gc.field();
        col.fieldIndex = col.field ? col.field->Index() : -1;
        col.caption = m.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        col.widest = col.caption.size();
        if (col.field) {
            col.mask = gc.DisplayFormat().isEmpty() ? col.field->DisplayFormat() : gc.DisplayFormat();
            const db::FieldType t = col.field->DataType();
            col.kind = db::isNumericType(t)           ? Kind::Number
                       : t == db::FieldType::DateTime ? Kind::Date
                                                      : Kind::Text;
            col.integer = t == db::FieldType::Integer;
            const QString lower = col.mask.toLower();
            col.measureEach =
                (col.kind == Kind::Number && col.mask.isEmpty() && !col.integer) ||
                (col.kind == Kind::Date && (lower.contains(QStringLiteral("mmm")) ||
                                            lower.contains(QStringLiteral("ddd")) || lower.contains(u'c')));
        }
        cols.push_back(std::move(col));
    }
    return cols;
}

// Characters the spreadsheet's XML cannot hold at all, and more than a cell takes, are left out.
QByteArray cellText(QString s) {
    s.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; });
    if (s.size() > kMaxCellChars) s.truncate(kMaxCellChars);
    return s.toUtf8();
}

QString sheetNameOf(const QString& wanted) {
    QString name = wanted;
    name.removeIf([](QChar c) { return QStringLiteral("[]:*?/\\").contains(c); });
    name = name.trimmed().left(31);
    return name.isEmpty() ? QStringLiteral("Planilha") : name;
}

QString cannotWrite(const QString& fileName, const QString& why) {
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.")
        .arg(QDir::toNativeSeparators(fileName), why);
}

// Reads the rows the grid has not fetched yet: the export holds what the data set holds.
int fetchAll(GridModel& m) {
    while (m.canFetchMore({})) {
        const int before = m.rowCount();
        m.fetchMore({});
        if (m.rowCount() == before) break;
    }
    return m.rowCount();
}

// Renames the finished file over the chosen name; the permissions are those of the file it
// replaces, or the usual ones of a new file (a temporary file is made readable by its owner only).
QString moveInto(const QString& from, const QString& to) {
    const QFileInfo target(to);
    QFile::setPermissions(from, target.exists() ? QFile::permissions(to)
                                                : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                      QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
    return ec ? QString::fromLocal8Bit(ec.message().c_str()) : QString();
}

class Progress {
public:
    Progress(const ExportProgress& tell, int total) : tell_(tell), total_(total) {}
    // False when the user stopped the export.
    bool at(int row) {
        if (!tell_ || (row % kProgressEvery && row != total_)) return true;
        return tell_(row, total_);
    }

private:
    const ExportProgress& tell_;
    int total_;
};

ExportOutcome writeXlsx(GridModel& m, std::vector<Column>& cols, int rows, const QString& fileName,
                        const ExportProgress& tell, const QString& sheetName) {
    ExportOutcome out;
    if (rows + 1 > kMaxRows) {
        out.error = QStringLiteral("A lista tem %1 linhas; uma planilha comporta até %2. Filtre a lista ou "
                                   "exporte para CSV.")
                        .arg(rows)
                        .arg(kMaxRows - 1);
        return out;
    }
    const QFileInfo target(fileName);
    QTemporaryFile partial(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                           QStringLiteral(".XXXXXX.part"));
    if (!partial.open()) {
        out.error = cannotWrite(fileName, partial.errorString());
        return out;
    }
    partial.close();
    const QByteArray partialName = QFile::encodeName(partial.fileName());

    // Constant memory: each row goes to disk as the next one starts, whatever the list's size.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(partialName.constData(), &options);
    if (!wb) {
        out.error = cannotWrite(fileName, QStringLiteral("memória insuficiente"));
        return out;
    }
    lxw_worksheet* ws = workbook_add_worksheet(wb, cellText(sheetNameOf(sheetName)).constData());
    if (!ws) {
        lxw_workbook_free(wb);
        out.error = cannotWrite(fileName, QStringLiteral("a planilha não pôde ser criada"));
        return out;
    }
    const auto numFormat = [wb](const QString& f) {
        lxw_format* fmt = workbook_add_format(wb);
        format_set_num_format(fmt, f.toUtf8().constData());
        return fmt;
    };
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    for (Column& c : cols) {
        if (c.kind == Kind::Number) {
            if (!c.mask.isEmpty())
                c.format = numFormat(excelNumberFormat(c.mask));
            else if (c.integer)
                c.format = numFormat(QStringLiteral("0"));
        } else if (c.kind == Kind::Date) {
            if (!c.mask.isEmpty()) {
                c.format = numFormat(excelDateFormat(c.mask));
            } else {
                c.dateOnly = numFormat(QStringLiteral("dd/mm/yyyy"));
                c.dateAndTime = numFormat(QStringLiteral("dd/mm/yyyy hh:mm:ss"));
            }
        }
    }

    for (size_t i = 0; i < cols.size(); ++i)
        worksheet_write_string(ws, 0, lxw_col_t(i), cellText(cols[i].caption).constData(), bold);
    worksheet_freeze_panes(ws, 1, 0);

    Progress progress(tell, rows);
    lxw_error failed = LXW_NO_ERROR;
    for (int r = 0; r < rows && !failed; ++r) {
        if (!progress.at(r)) {
            lxw_workbook_free(wb);
            out.cancelled = true;
            return out;
        }
        const lxw_row_t row = lxw_row_t(r + 1);
        for (size_t i = 0; i < cols.size() && !failed; ++i) {
            Column& c = cols[i];
            const lxw_col_t col = lxw_col_t(i);
            const QVariant v = c.field ? m.value(r, c.fieldIndex) : QVariant();
            if (!v.isValid()) continue;
            if (c.kind == Kind::Number) {
                const double n = v.toDouble();
                if (c.measureEach) {
                    c.widest = std::max(c.widest, c.field->DisplayText(v, c.mask).size());
                } else {
                    c.largest = std::max(c.largest, n);
                    c.smallest = std::min(c.smallest, n);
                }
                failed = worksheet_write_number(ws, row, col, n, c.format);
                continue;
            }
            if (c.kind == Kind::Date) {
                const QDateTime t = v.toDateTime();
                // Before 1900 the spreadsheet has no dates; those are written as the grid shows them.
                if (t.isValid() && t.date().year() >= 1900 && t.date().year() <= 9999) {
                    const QDate d = t.date();
                    const QTime h = t.time();
                    if (c.mask.isEmpty()) {
                        c.widest = std::max<qsizetype>(c.widest, h == QTime(0, 0) ? 10 : 19);
                    } else if (c.measureEach || !c.measured) {
                        c.widest = std::max(c.widest, c.field->DisplayText(v, c.mask).size());
                        c.measured = true;
                    }
                    lxw_datetime dt{d.year(), d.month(),  d.day(),
                                    h.hour(), h.minute(), h.second() + h.msec() / 1000.0};
                    lxw_format* f = c.format ? c.format : h == QTime(0, 0) ? c.dateOnly : c.dateAndTime;
                    failed = worksheet_write_datetime(ws, row, col, &dt, f);
                    continue;
                }
            }
            const QString shown = c.field->DisplayText(v, c.mask);
            c.widest = std::max(c.widest, shown.size());
            failed = worksheet_write_string(ws, row, col, cellText(shown).constData(), nullptr);
        }
    }
    if (!failed && !progress.at(rows)) {
        lxw_workbook_free(wb);
        out.cancelled = true;
        return out;
    }
    if (failed) {
        lxw_workbook_free(wb);
        out.error = cannotWrite(fileName, QString::fromUtf8(lxw_strerror(failed)));
        return out;
    }
    // Wide enough for the longest text of the column (numbers and dates as formatted), within
    // reason: a long description stays readable without pushing the next column off the screen.
    for (Column& c : cols)
        if (c.kind == Kind::Number && !c.measureEach)
            for (const double n : {c.largest, c.smallest})
                c.widest =
                    std::max(c.widest, c.field->DisplayText(n, c.mask).size() + optionalDecimals(c.mask));
    for (size_t i = 0; i < cols.size(); ++i)
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i),
                             std::min(kMaxWidth, double(cols[i].widest) * 1.1 + 2), nullptr);
    if (const lxw_error e = workbook_close(wb)) {
        out.error = cannotWrite(fileName, QString::fromUtf8(lxw_strerror(e)));
        return out;
    }
    if (const QString why = moveInto(partial.fileName(), fileName); !why.isEmpty()) {
        out.error = cannotWrite(fileName, why);
        return out;
    }
    partial.setAutoRemove(false);
    out.written = true;
    out.rows = rows;
    return out;
}

ExportOutcome writeCsv(GridModel& m, const std::vector<Column>& cols, int rows, const QString& fileName,
                       const ExportProgress& tell) {
    ExportOutcome out;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        out.error = cannotWrite(fileName, file.errorString());
        return out;
    }
    QByteArray buffer("\xEF\xBB\xBF");
    QString line;
    const auto endLine = [&] {
        line += QStringLiteral("\r\n");
        buffer += line.toUtf8();
        line.clear();
    };
    for (size_t i = 0; i < cols.size(); ++i) {
        if (i) line += u';';
        line += csvField(cols[i].caption);
    }
    endLine();

    Progress progress(tell, rows);
    for (int r = 0; r < rows; ++r) {
        if (!progress.at(r)) {
            out.cancelled = true;
            return out; // the save file is dropped unwritten
        }
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) line += u';';
            const Column& c = cols[i];
            const QVariant v = c.field ? m.value(r, c.fieldIndex) : QVariant();
            if (!v.isValid()) continue;
            if (c.kind == Kind::Number)
                line += c.mask.isEmpty() ? (c.integer ? QString::number(v.toLongLong())
                                                      : db::Field::floatText(v.toDouble()))
                                         : csvNumber(c.mask, v.toDouble());
            else
                line += csvField(c.field->DisplayText(v, c.mask));
        }
        endLine();
        if (buffer.size() > (1 << 20)) {
            file.write(buffer);
            buffer.clear();
        }
    }
    if (!progress.at(rows)) {
        out.cancelled = true;
        return out;
    }
    file.write(buffer);
    if (!file.commit()) {
        out.error = cannotWrite(fileName, file.errorString());
        return out;
    }
    out.written = true;
    out.rows = rows;
    return out;
}

} // namespace

QString excelNumberFormat(const QString& mask) {
    QStringList out;
    for (const QString& s : sectionsOf(mask))
        out << excelSection(s);
    return out.join(u';');
}

QString excelDateFormat(const QString& mask) {
    QString out;
    QChar last;
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask.at(i);
        if (c == u'"' || c == u'\'') {
            const qsizetype close = mask.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? mask.size() : close;
            out += quoted(mask.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        const QChar token = c.toLower();
        if (!QStringLiteral("dmyhnszct").contains(token)) {
            out += dateLiteral(QString(c));
            ++i;
            continue;
        }
        qsizetype n = 1;
        while (i + n < mask.size() && mask.at(i + n).toLower() == token)
            ++n;
        i += n;
        const bool minutes = token == u'n' || (token == u'm' && last == u'h');
        switch (minutes ? 'n' : token.toLatin1()) {
        case 'd':
            out += n <= 4   ? QString(n, u'd')
                   : n == 5 ? QStringLiteral("dd/mm/yyyy")
                            : QStringLiteral("dddd, d \"de\" mmmm \"de\" yyyy");
            break;
        case 'm':
            out += QString(std::min<qsizetype>(n, 4), u'm');
            break;
        case 'y':
            out += n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case 'h':
            out += n == 1 ? QStringLiteral("h") : QStringLiteral("hh");
            break;
        case 'n':
            out += n == 1 ? QStringLiteral("m") : QStringLiteral("mm");
            break;
        case 's':
            out += n == 1 ? QStringLiteral("s") : QStringLiteral("ss");
            break;
        case 'z':
            // Thousandths exist only as a fraction of the seconds there.
            if (out.endsWith(QStringLiteral("s.")))
                out += QStringLiteral("000");
            else if (out.endsWith(u's'))
                out += QStringLiteral(".000");
            break;
        case 'c':
            out += QStringLiteral("dd/mm/yyyy hh:mm:ss");
            break;
        case 't':
            out += n == 1 ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss");
            break;
        }
        last = token;
    }
    return out;
}

QString csvNumber(const QString& mask, double value) {
    const auto [places, minimum] = decimalsOf(mask);
    QString plain = QStringLiteral("0");
    if (places) plain += u'.' + QString(minimum, u'0') + QString(places - minimum, u'#');
    return text::formatFloat(plain, value);
}

QString csvField(const QString& text) {
    QString out = text;
    // A spreadsheet takes a cell that starts like this for a formula (and runs it, or calls out
    // through it); the apostrophe makes it text, and the spreadsheet shows it without one.
    if (!out.isEmpty() && QStringView(u"=+-@\t\r").contains(out.front())) out.prepend(u'\'');
    if (!out.contains(u';') && !out.contains(u'"') && !out.contains(u'\n') && !out.contains(u'\r'))
        return out;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

ExportOutcome exportGrid(GridView& view, const QString& fileName, ExportFormat format,
                         const ExportProgress& progress, const QString& sheetName) {
    GridModel& m = view.gridModel();
    const int rows = fetchAll(m);
    std::vector<Column> cols = columnsOf(view);
    if (format == ExportFormat::Csv) return writeCsv(m, cols, rows, fileName, progress);
    return writeXlsx(m, cols, rows, fileName, progress, sheetName);
}

} // namespace platform::ui
