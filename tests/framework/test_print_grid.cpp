// The list's report, printed to PDF from a real grid over a SQLite data set and read back with
// poppler's pdftotext and pdfinfo: what the grid shows and nothing it hides, whole dates, the
// header, page numbers, the total, the paper, and a Cancelar that stops the work.
#include "framework/PrintGrid.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Grid.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>

using namespace testdb;
using namespace platform::ui;
using framework::PrintGrid;

namespace {

// Output of one of poppler's tools; an empty string (and a failure) when it could not run.
QString poppler(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString()
                      << " failed (scripts/setup installs poppler-utils): " << p.errorString().toStdString()
                      << " " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF (or of one page of it) with its lines and columns laid out as printed.
QString pdfText(const QString& pdf, int page = 0) {
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    return poppler(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

QString pdfInfo(const QString& pdf, const QString& key) {
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(key),
                                  QRegularExpression::MultilineOption);
    return line.match(poppler(QStringLiteral("pdfinfo"), {pdf})).captured(1).trimmed();
}

int pdfPages(const QString& pdf) {
    return pdfInfo(pdf, QStringLiteral("Pages")).toInt();
}

// Lines of the text that hold the needle.
QStringList linesWith(const QString& text, const QString& needle) {
    QStringList out;
    for (const QString& l : text.split(u'\n'))
        if (l.contains(needle)) out << l;
    return out;
}

const QString kA4Portrait = QStringLiteral("595 x 842 pts (A4)");
const QString kA4Landscape = QStringLiteral("842 x 595 pts (A4)");

// An asset list as the module's lists are: a grid with a hidden situation column on a client
// data set. generated > 0 adds that many plain rows after the hand-written ones (codes 1001…).
struct Report {
    std::unique_ptr<Connection> db = openDb();
    Chain ch{*db, QStringLiteral("SELECT ID, CODIGO, DESCRICAO, PLACA, VALOR, DATA_AQUISICAO, SITUACAO"
                                 " FROM BEM_TESTE ORDER BY ID")};
    DataSource source{&ch.cds};
    GridView grid;
    PrintGrid print;
    QTemporaryDir dir;

    explicit Report(bool handWritten = true, int generated = 0, const QString& longDescription = {}) {
        exec(*db, QStringLiteral("CREATE TABLE BEM_TESTE (ID NUMBER PRIMARY KEY, CODIGO NUMBER(8),"
                                 " DESCRICAO VARCHAR2(300), PLACA VARCHAR2(10), VALOR NUMBER(12,2),"
                                 " DATA_AQUISICAO DATE, SITUACAO VARCHAR2(10))"));
        if (handWritten)
            exec(*db,
                 QStringLiteral("INSERT INTO BEM_TESTE VALUES"
                                " (1, 101, 'MESA DE REUNIÃO OVAL 12 LUGARES', 'ABC-1234', 1234.5,"
                                "  '2020-08-20 00:00:00', 'ATIVOS'),"
                                " (2, 102, 'CADEIRA GIRATÓRIA', NULL, 10, '2019-12-31 00:00:00', 'BAIXADOS'),"
                                " (3, 103, 'ARMÁRIO DE AÇO 2 PORTAS', 'XYZ-9876', NULL, NULL, 'ATIVOS'),"
                                " (4, 104, 'EMPILHADEIRA ELÉTRICA 2,5 T', 'EMP-0001', 98765.43,"
                                "  '2001-02-03 00:00:00', 'ATIVOS')"));
        if (!longDescription.isEmpty())
            exec(*db, QStringLiteral("INSERT INTO BEM_TESTE VALUES (5, 105, '%1', 'LNG-5555', 1,"
                                     " '2022-05-01 00:00:00', 'ATIVOS')")
                          .arg(longDescription));
        if (generated > 0)
            exec(*db,
                 QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1)"
                                " INSERT INTO BEM_TESTE SELECT 100 + I, 1000 + I, 'BEM PATRIMONIAL ' || I,"
                                " 'PLC-' || I, I * 1.5, '2020-08-20 00:00:00', 'BAIXADOS' FROM N")
                     .arg(generated));
        grid.setDataSource(&source);
        grid.addColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"));
        grid.addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"));
        grid.addColumn(QStringLiteral("PLACA"), QStringLiteral("Nr.Placa(Registro)"));
        grid.addColumn(QStringLiteral("SITUACAO")).SetVisible(false);
        grid.addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor Aquisição"))
            .SetDisplayFormat(QStringLiteral(",0.00"));
        grid.addColumn(QStringLiteral("DATA_AQUISICAO"), QStringLiteral("Data Aquisição"));
        ch.cds.Open();
        print.Link = &grid;
        print.Title = QStringLiteral("Bens");
        print.PrintedAt = QDateTime(QDate(2024, 3, 5), QTime(14, 30));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

} // namespace

TEST(PrintGrid, PrintsWhatTheGridShowsAsItShowsIt) {
    Report r;
    // The user dragged the date before the description: the report follows the grid's order.
    r.grid.horizontalHeader()->moveSection(5, 1);
    r.print.BeforePrint = [&] {
        r.print.HeaderLines = {QStringLiteral("Empresa: 01 - AGRO SANTA FÉ"),
                               QStringLiteral("Situação: Ativos")};
    };
    const QString pdf = r.path(QStringLiteral("bens.pdf"));
    ASSERT_TRUE(r.print.ExportPdf(pdf));

    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Page size")), kA4Portrait);
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    SCOPED_TRACE(text.toStdString());
    for (const char* expected : {"Bens", "Impresso em 05/03/2024 14:30", "Empresa: 01 - AGRO SANTA FÉ",
                                 "Situação: Ativos", "Página 1 de 1", "Total de registros: 4"})
        EXPECT_EQ(linesWith(text, QString::fromUtf8(expected)).size(), 1) << expected;
    // The hidden situation column is not printed.
    EXPECT_FALSE(text.contains(u"ATIVOS"));
    EXPECT_FALSE(text.contains(u"BAIXADOS"));

    // Each row on one line, in the grid's order, with the texts its cells show: whole dates,
    // the column's own number format, empty cells left empty.
    const QRegularExpression captions(QStringLiteral(
        "Código\\s+Data Aquisição\\s+Descrição\\s+Nr\\.Placa\\(Registro\\)\\s+Valor Aquisição"));
    EXPECT_TRUE(captions.match(text).hasMatch());
    const struct {
        const char* code;
        const char* line; // a pattern of the row's line
    } rows[] = {
        {"101", "101\\s+20/08/2020\\s+MESA DE REUNIÃO OVAL 12 LUGARES\\s+ABC-1234\\s+1\\.234,50$"},
        {"102", "102\\s+31/12/2019\\s+CADEIRA GIRATÓRIA\\s+10,00$"},
        {"103", "103\\s+ARMÁRIO DE AÇO 2 PORTAS\\s+XYZ-9876$"},
        {"104", "104\\s+03/02/2001\\s+EMPILHADEIRA ELÉTRICA 2,5 T\\s+EMP-0001\\s+98\\.765,43$"},
    };
    for (const auto& row : rows) {
        const QStringList lines = linesWith(text, QString::fromUtf8(row.code) + u' ');
        ASSERT_EQ(lines.size(), 1) << row.code;
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(row.line)).match(lines[0].trimmed()).hasMatch())
            << lines[0].toStdString();
    }
    // Rows keep their order.
    EXPECT_LT(text.indexOf(u"MESA"), text.indexOf(u"CADEIRA"));
    EXPECT_LT(text.indexOf(u"CADEIRA"), text.indexOf(u"ARMÁRIO"));
}

TEST(PrintGrid, AWideListTurnsLandscapeAndElidesOnlyItsLongText) {
    QString longText;
    while (longText.size() < 220)
        longText += QStringLiteral("DESCRIÇÃO EXTENSA DO BEM ");
    Report r(true, 0, longText.trimmed());
    const QString pdf = r.path(QStringLiteral("largo.pdf"));
    ASSERT_TRUE(r.print.ExportPdf(pdf));
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Page size")), kA4Landscape);
    const QString text = pdfText(pdf);
    SCOPED_TRACE(text.toStdString());
    const QStringList lines = linesWith(text, QStringLiteral("LNG-5555"));
    ASSERT_EQ(lines.size(), 1);
    // The description ends in an ellipsis before the next column; code, plate, value and date
    // keep every character.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^105\\s+DESCRIÇÃO EXTENSA DO BEM [A-ZÇÃ ]*…\\s+LNG-5555\\s+1,00\\s+"
                                   "01/05/2022$"))
                    .match(lines[0].trimmed())
                    .hasMatch())
        << lines[0].toStdString();
    // Short texts are not touched.
    EXPECT_EQ(linesWith(text, QStringLiteral("MESA DE REUNIÃO OVAL 12 LUGARES ")).size(), 1);
    EXPECT_EQ(text.count(u'…'), 1);
}

TEST(PrintGrid, EveryRowOnceAcrossNumberedPagesAndTheTotalAfterTheLast) {
    // 1,234 rows: a thousands separator in the total and many pages.
    Report big(false, 1234);
    const QString pdf = big.path(QStringLiteral("grande.pdf"));
    ASSERT_TRUE(big.print.ExportPdf(pdf));
    const int pages = pdfPages(pdf);
    ASSERT_GT(pages, 10);
    const QString text = pdfText(pdf);
    for (int i = 1; i <= 1234; ++i)
        ASSERT_EQ(linesWith(text, QStringLiteral("BEM PATRIMONIAL %1 ").arg(i)).size(), 1) << "row " << i;
    int perPage = 0;
    for (int page = 1; page <= pages; ++page) {
        const QString pageText = pdfText(pdf, page);
        SCOPED_TRACE(testing::Message() << "page " << page);
        EXPECT_EQ(linesWith(pageText, QStringLiteral("Página %1 de %2").arg(page).arg(pages)).size(), 1);
        EXPECT_EQ(linesWith(pageText, QStringLiteral("Código")).size(), 1); // the captions
        EXPECT_EQ(linesWith(pageText, QStringLiteral("Impresso em 05/03/2024 14:30")).size(), 1);
        EXPECT_EQ(pageText.contains(u"Total de registros: 1.234"), page == pages);
        if (page == 1) perPage = int(linesWith(pageText, QStringLiteral("BEM PATRIMONIAL")).size());
    }

    // A last page the rows fill exactly has no room for the total: it goes on a page of its own;
    // two rows fewer leave it room. An empty list prints its captions and a total of zero.
    const struct {
        int rows;
        int pages;
    } cases[] = {{perPage, 2}, {perPage - 2, 1}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows");
        Report r(false, c.rows);
        const QString file = r.path(QStringLiteral("caso.pdf"));
        ASSERT_TRUE(r.print.ExportPdf(file));
        ASSERT_EQ(pdfPages(file), c.pages);
        const QString last = pdfText(file, c.pages);
        EXPECT_TRUE(last.contains(QStringLiteral("Total de registros: %1").arg(c.rows)))
            << last.toStdString();
        EXPECT_TRUE(last.contains(QStringLiteral("Página %1 de %1").arg(c.pages)));
        if (c.pages == 2) {
            EXPECT_FALSE(last.contains(u"BEM PATRIMONIAL"));
        }
    }
}

TEST(PrintGrid, CancelarInTheProgressWindowStopsTheReport) {
    Report r(false, 600);
    r.print.ProgressFromRows = 0;
    int steps = 0;
    r.print.OnProgress = [&](QProgressDialog& progress) {
        ++steps;
        auto* cancel = progress.findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancelar"));
        EXPECT_TRUE(progress.labelText().startsWith(u"Gerando o relatório: página"))
            << progress.labelText().toStdString();
        EXPECT_EQ(progress.windowModality(), Qt::ApplicationModal);
        if (steps == 2) cancel->click();
    };

    // On a device: the pages made before Cancelar are all there is.
    const QString partial = r.path(QStringLiteral("parcial.pdf"));
    {
        QPdfWriter pdf(partial);
        r.print.SetupPage(pdf);
        EXPECT_FALSE(r.print.render(pdf));
    }
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(pdfPages(partial), 2);

    // Exported: a cancelled report leaves no file.
    steps = 0;
    const QString pdf = r.path(QStringLiteral("cancelado.pdf"));
    EXPECT_FALSE(r.print.ExportPdf(pdf));
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(QFile::exists(pdf));

    // The preview makes its pages as it opens: cancelled, it does not stay open.
    QWidget list;
    steps = 0;
    EXPECT_EQ(r.print.Preview(&list), nullptr);
    EXPECT_EQ(steps, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list.findChild<QPrintPreviewDialog*>(), nullptr);

    // Not cancelled, the same report runs to its end, in the preview as in the file.
    steps = 0;
    r.print.OnProgress = [&](QProgressDialog&) { ++steps; };
    EXPECT_TRUE(r.print.ExportPdf(pdf));
    EXPECT_GT(steps, 2);
    EXPECT_EQ(pdfPages(pdf), steps);
    steps = 0;
    auto* preview = qobject_cast<QPrintPreviewDialog*>(r.print.Preview(&list));
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->findChild<QPrintPreviewWidget*>()->pageCount(), steps);
    EXPECT_EQ(steps, pdfPages(pdf));
}

TEST(PrintGrid, PictureOfAPrintedPage) {
    Report r(true, 80);
    r.print.HeaderLines = {QStringLiteral("Empresa: 01 - AGRO SANTA FÉ"),
                           QStringLiteral("Situação: Ativos e Baixados")};
    const QString pdf = screenshotDir() + QStringLiteral("/print-grid.pdf");
    ASSERT_TRUE(r.print.ExportPdf(pdf));
    for (const int page : {1, 2})
        poppler(QStringLiteral("pdftoppm"),
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                 QString::number(page), QStringLiteral("-l"), QString::number(page),
                 QStringLiteral("-singlefile"), pdf,
                 screenshotDir() + QStringLiteral("/print-grid-page%1").arg(page)});
    const QImage first(screenshotDir() + QStringLiteral("/print-grid-page1.png"));
    ASSERT_FALSE(first.isNull());
    // A4 portrait at 80 dpi.
    EXPECT_NEAR(first.width(), 661, 2);
    EXPECT_NEAR(first.height(), 935, 2);
}
