// A real grid over a real data set written to XLSX and CSV. The XLSX is read back with openpyxl
// (Debian's python3-openpyxl), the CSV byte for byte: what the grid shows and nothing it hides, in
// its column order, filter and sort, numbers and dates typed with their formats; and a refused
// folder or a cancelled export leaving the chosen name as it was.
#include "platform/db/DataSource.h"
#include "platform/ui/Grid.h"
#include "platform/ui/GridExport.h"
#include "support/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace testdb;
using namespace platform::ui;

namespace {

// Every cell of the first sheet as [type, value, number format], the frozen cell, the widths.
const char* const kReader = R"(
import json, sys, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def cell(c):
    v = c.value
    if v is None: return None
    if isinstance(v, datetime.datetime): return ['d', v.isoformat(), c.number_format]
    if isinstance(v, (int, float)) and not isinstance(v, bool): return ['n', v, c.number_format]
    return ['s', v, c.number_format]
print(json.dumps({
  'sheet': ws.title,
  'freeze': ws.freeze_panes,
  'bold': [c.font.b for c in ws[1]],
  'widths': {k: d.width for k, d in ws.column_dimensions.items()},
  'rows': [[cell(c) for c in r] for r in ws.iter_rows()],
}))
)";

QJsonObject readXlsx(const QString& path) {
    // Debian's interpreter, the one its openpyxl package serves (a python3 earlier on PATH may
    // be another installation without it).
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl could not read " << path.toStdString()
                      << " (scripts/setup installs python3-openpyxl): "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

void writeText(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// An asset list as the module's lists are: a hidden situation column, a column moved by the user,
// a display format on the value and the movement's date, a filter and a sort.
struct List {
    std::unique_ptr<Connection> db = openDb();
    Chain ch{*db, QStringLiteral("SELECT ID, CODIGO, DESCRICAO, VALOR, DATA_AQUISICAO, MOVIMENTO, SITUACAO"
                                 " FROM BEM_TESTE ORDER BY ID")};
    DataSource source{&ch.cds};
    GridView grid;
    QTemporaryDir dir;

    explicit List(int generated = 0) {
        exec(*db, QStringLiteral("CREATE TABLE BEM_TESTE (ID NUMBER PRIMARY KEY, CODIGO NUMBER(8),"
                                 " DESCRICAO VARCHAR2(300), VALOR NUMBER(12,2), DATA_AQUISICAO DATE,"
                                 " MOVIMENTO DATE, SITUACAO VARCHAR2(10))"));
        if (generated)
            exec(*db,
                 QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1)"
                                " INSERT INTO BEM_TESTE SELECT I, 1000 + I, 'BEM ' || I, I * 1.5,"
                                " '2020-08-20 00:00:00', NULL, 'ATIVOS' FROM N")
                     .arg(generated));
        else
            exec(*db, QStringLiteral("INSERT INTO BEM_TESTE VALUES"
                                     " (1, 101, 'MESA; OVAL \"12 LUGARES\"', 1234.5, '2020-08-20 00:00:00',"
                                     "  '2024-03-05 14:30:00', 'ATIVOS'),"
                                     " (2, 102, 'CADEIRA', 10, '2019-12-31 00:00:00', NULL, 'BAIXADOS'),"
                                     " (3, 103, '=1+1', NULL, NULL, NULL, 'ATIVOS'),"
                                     " (4, 104, 'ARMÁRIO DE AÇO' || char(10) || '2 PORTAS', -98765.434,"
                                     "  '2001-02-03 00:00:00', '2001-02-03 08:05:00', 'ATIVOS')")
                          .replace(QStringLiteral("char(10)"), db->engine() == Engine::PostgreSQL
                                                                   ? QStringLiteral("chr(10)")
                                                                   : QStringLiteral("char(10)")));
        grid.setDataSource(&source);
        grid.addColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"));
        grid.addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"));
        grid.addColumn(QStringLiteral("SITUACAO")).SetVisible(false);
        grid.addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor Aquisição"))
            .SetDisplayFormat(QStringLiteral(",0.00"));
        grid.addColumn(QStringLiteral("DATA_AQUISICAO"), QStringLiteral("Data Aquisição"));
        grid.addColumn(QStringLiteral("MOVIMENTO"), QStringLiteral("Movimento"))
            .SetDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
        ch.cds.Open();
    }
    // What the user did to the list: the value first, only the active assets, by description
    // from Z to A.
    void arrange() {
        grid.horizontalHeader()->moveSection(grid.horizontalHeader()->visualIndex(3), 0);
        Filter f;
        f.conditions.push_back(
            {QStringLiteral("SITUACAO"), FilterCondition::Equal, QStringLiteral("ATIVOS")});
        ch.cds.SetFilter(f);
        ch.cds.SetFiltered(true);
        grid.gridModel().sort(1, Qt::DescendingOrder);
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

QJsonArray row(const QJsonObject& sheet, int r) {
    return sheet[QStringLiteral("rows")].toArray().at(r).toArray();
}

QString show(const QJsonValue& v) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
}

} // namespace

TEST(GridExport, XlsxHoldsWhatTheGridShowsTypedAndFormatted) {
    List l;
    l.arrange();
    const QString file = l.path(QStringLiteral("bens.xlsx"));
    const ExportOutcome out =
        exportGrid(l.grid, file, ExportFormat::Xlsx, {}, QStringLiteral("Bens: ativos"));
    ASSERT_TRUE(out.written) << out.error.toStdString();
    EXPECT_EQ(out.rows, 3);
    const QJsonObject x = readXlsx(file);
    ASSERT_FALSE(x.isEmpty());
    EXPECT_EQ(x[QStringLiteral("sheet")].toString(), QStringLiteral("Bens ativos"));
    EXPECT_EQ(x[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
    EXPECT_EQ(x[QStringLiteral("bold")].toArray(), QJsonArray({true, true, true, true, true}));

    const auto s = [](const char* t) {
        return QJsonArray{QStringLiteral("s"), QString::fromUtf8(t), QStringLiteral("General")};
    };
    const auto d = [](const char* iso, const char* f) {
        return QJsonArray{QStringLiteral("d"), QString::fromLatin1(iso), QString::fromLatin1(f)};
    };
    const auto n = [](double v, const char* f) {
        return QJsonArray{QStringLiteral("n"), v, QString::fromLatin1(f)};
    };
    // The code's format follows its field's type, which each engine reports in its own way.
    const QString codeFormat = row(x, 1).at(1).toArray().at(2).toString();
    EXPECT_TRUE(codeFormat == u"0" || codeFormat == u"General") << codeFormat.toStdString();
    const auto code = [&](double v) { return QJsonArray{QStringLiteral("n"), v, codeFormat}; };
    const QJsonArray expected[] = {
        {s("Valor Aquisição"), s("Código"), s("Descrição"), s("Data Aquisição"), s("Movimento")},
        {n(1234.5, "#,##0.00"), code(101), s("MESA; OVAL \"12 LUGARES\""),
         d("2020-08-20T00:00:00", "dd/mm/yyyy"), d("2024-03-05T14:30:00", "dd/mm/yyyy hh:mm")},
        {n(-98765.43, "#,##0.00"), code(104), s("ARMÁRIO DE AÇO\n2 PORTAS"),
         d("2001-02-03T00:00:00", "dd/mm/yyyy"), d("2001-02-03T08:05:00", "dd/mm/yyyy hh:mm")},
        {QJsonValue(), code(103), s("=1+1"), QJsonValue(), QJsonValue()},
    };
    ASSERT_EQ(x[QStringLiteral("rows")].toArray().size(), 4);
    for (int r = 0; r < 4; ++r) {
        const QJsonArray got = row(x, r);
        ASSERT_EQ(got.size(), expected[r].size()) << r;
        for (int c = 0; c < got.size(); ++c) {
            const QJsonArray want = expected[r].at(c).toArray(), have = got.at(c).toArray();
            if (want.isEmpty() || want.at(0).toString() != u"n") {
                EXPECT_EQ(show(got.at(c)), show(expected[r].at(c))) << r << "," << c;
                continue;
            }
            // NUMBER(12,2) keeps two decimals on PostgreSQL; SQLite keeps what was typed.
            ASSERT_EQ(have.size(), 3) << r << "," << c;
            EXPECT_EQ(have.at(0), want.at(0)) << r << "," << c;
            EXPECT_NEAR(have.at(1).toDouble(), want.at(1).toDouble(), 0.005) << r << "," << c;
            EXPECT_EQ(have.at(2), want.at(2)) << r << "," << c;
        }
    }
    // Columns as wide as their longest text: the description outgrows the code, and fits.
    const QJsonObject widths = x[QStringLiteral("widths")].toObject();
    EXPECT_GT(widths[QStringLiteral("C")].toDouble(), widths[QStringLiteral("B")].toDouble());
    EXPECT_GE(widths[QStringLiteral("C")].toDouble(),
              double(QStringLiteral("MESA; OVAL \"12 LUGARES\"").size()));
    EXPECT_GE(widths[QStringLiteral("A")].toDouble(), double(QStringLiteral("Valor Aquisição").size()));
}

TEST(GridExport, CsvIsWhatABrazilianSpreadsheetOpens) {
    List l;
    l.arrange();
    const QString file = l.path(QStringLiteral("bens.csv"));
    const ExportOutcome out = exportGrid(l.grid, file, ExportFormat::Csv);
    ASSERT_TRUE(out.written) << out.error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              QStringLiteral("Valor Aquisição;Código;Descrição;Data Aquisição;Movimento\r\n"
                             "1234,50;101;\"MESA; OVAL \"\"12 LUGARES\"\"\";20/08/2020;05/03/2024 14:30\r\n"
                             "-98765,43;104;\"ARMÁRIO DE AÇO\n2 PORTAS\";03/02/2001;03/02/2001 08:05\r\n"
                             ";103;'=1+1;;\r\n"))
        << "a text that a spreadsheet would run as a formula is written as text; numbers, negative "
           "ones too, stay numbers";
}

TEST(GridExport, FormatsTranslateTheGridsMasks) {
    struct Case {
        const char* mask;
        const char* excel;
    };
    const Case numbers[] = {
        {",0.00", "#,##0.00"},
        {"##,###,##0.00", "#####,##0.00"},
        {",0.##", "#,##0.##"},
        {"0.000", "0.000"},
        {"Total: ,0", "\"Total: \"#,##0"},
        {",0.00;(,0.00);'zero'", "#,##0.00;\"(\"#,##0.00\")\";\"zero\""},
        {"0 'pol\"'", "0\" pol\"\\\"\"\""},
    };
    for (const Case& c : numbers)
        EXPECT_EQ(excelNumberFormat(QString::fromUtf8(c.mask)), QString::fromUtf8(c.excel)) << c.mask;
    const Case dates[] = {
        {"dd/mm/yyyy", "dd/mm/yyyy"}, {"dd/mm/yyyy hh:nn:ss", "dd/mm/yyyy hh:mm:ss"},
        {"hh:mm", "hh:mm"},           {"mm/yy", "mm/yy"},
        {"ddddd", "dd/mm/yyyy"},      {"dd 'de' mmmm", "dd \"de\" mmmm"},
        {"c", "dd/mm/yyyy hh:mm:ss"}, {"hh:nn:ss.zzz", "hh:mm:ss.000"},
    };
    for (const Case& c : dates)
        EXPECT_EQ(excelDateFormat(QString::fromUtf8(c.mask)), QString::fromUtf8(c.excel)) << c.mask;

    struct Number {
        const char* mask;
        double value;
        const char* csv;
    };
    const Number csv[] = {
        {",0.00", 1234.5, "1234,50"},        {",0.##", 2.5, "2,5"},     {"Total: ,0", 1234, "1234"},
        {",0.000", -1234.5678, "-1234,568"}, {",0.00", -0.004, "0,00"}, {",0.00;(,0.00)", -3, "-3,00"},
    };
    for (const Number& c : csv)
        EXPECT_EQ(csvNumber(QString::fromUtf8(c.mask), c.value), QString::fromUtf8(c.csv)) << c.mask;
    EXPECT_EQ(csvField(QStringLiteral("simples")), QStringLiteral("simples"));
    EXPECT_EQ(csvField(QStringLiteral("a;b")), QStringLiteral("\"a;b\""));
    EXPECT_EQ(csvField(QStringLiteral("diz \"x\"")), QStringLiteral("\"diz \"\"x\"\"\""));
    EXPECT_EQ(csvField(QStringLiteral("a\r\nb")), QStringLiteral("\"a\r\nb\""));
    // What a spreadsheet would take for a formula: text, whatever follows the first character.
    struct Text {
        const char* text;
        const char* csv;
    };
    const Text formulas[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"+55 11 5555-0000", "'+55 11 5555-0000"},
        {"-2+3", "'-2+3"},
        {"@SOMA(A1:A9)", "'@SOMA(A1:A9)"},
        {"\t=1", "'\t=1"},
        {"\r=1", "\"'\r=1\""},
        {"a=b-c", "a=b-c"},
        {"", ""},
    };
    for (const Text& c : formulas)
        EXPECT_EQ(csvField(QString::fromUtf8(c.text)), QString::fromUtf8(c.csv)) << c.text;
}

// A cancel halfway, a folder that is not one and a name that is a folder: nothing is left
// behind, and a file already under the name keeps what it held.
TEST(GridExport, CancelledOrFailedLeavesTheChosenNameAsItWas) {
    List l(1200);
    const QString notAFolder = l.path(QStringLiteral("arquivo.txt"));
    writeText(notAFolder, "texto");
    ASSERT_TRUE(QDir(l.dir.path()).mkdir(QStringLiteral("pasta.xlsx")));
    ASSERT_TRUE(QDir(l.dir.path()).mkdir(QStringLiteral("pasta.csv")));
    for (const ExportFormat format : {ExportFormat::Xlsx, ExportFormat::Csv}) {
        const QString ext = format == ExportFormat::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".csv");
        SCOPED_TRACE(ext.toStdString());
        const QString target = l.path(QStringLiteral("bens") + ext);
        writeText(target, "anterior");

        std::vector<int> seen;
        ExportOutcome out = exportGrid(l.grid, target, format, [&](int done, int total) {
            EXPECT_EQ(total, 1200);
            seen.push_back(done);
            return seen.size() < 2;
        });
        EXPECT_TRUE(out.cancelled);
        EXPECT_FALSE(out.written);
        EXPECT_EQ(seen, (std::vector<int>{0, 500}));
        EXPECT_EQ(readText(target), QStringLiteral("anterior"));

        out = exportGrid(l.grid, notAFolder + QStringLiteral("/bens") + ext, format);
        EXPECT_FALSE(out.written);
        EXPECT_TRUE(out.error.startsWith(QStringLiteral("Não foi possível gravar o arquivo \"") + notAFolder))
            << out.error.toStdString();

        out = exportGrid(l.grid, l.path(QStringLiteral("pasta") + ext), format);
        EXPECT_FALSE(out.written);
        EXPECT_FALSE(out.error.isEmpty());

        // Not stopped, the whole list is written, over the file that was there.
        seen.clear();
        out = exportGrid(l.grid, target, format, [&](int done, int) {
            seen.push_back(done);
            return true;
        });
        EXPECT_TRUE(out.written) << out.error.toStdString();
        EXPECT_EQ(seen, (std::vector<int>{0, 500, 1000, 1200}));
        EXPECT_NE(readText(target), QStringLiteral("anterior"));
    }
    // Only what was there and the two finished files: no temporary file anywhere.
    EXPECT_EQ(
        QDir(l.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{QStringLiteral("arquivo.txt"), QStringLiteral("bens.csv"), QStringLiteral("bens.xlsx"),
                     QStringLiteral("pasta.csv"), QStringLiteral("pasta.xlsx")}));
    EXPECT_EQ(QDir(l.path(QStringLiteral("pasta.xlsx"))).isEmpty(), true);
    const QJsonObject x = readXlsx(l.path(QStringLiteral("bens.xlsx")));
    EXPECT_EQ(x[QStringLiteral("rows")].toArray().size(), 1201);
    EXPECT_EQ(readText(l.path(QStringLiteral("bens.csv"))).count(QStringLiteral("\r\n")), 1201);
}
