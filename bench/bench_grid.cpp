// Times the grid view the way a user reads a long asset list: a client data set of 100,000 rows
// shown off screen in a grid styled and coloured as the asset list is, scrolled from the top to
// the bottom a page at a time, each page painted. Prints "figure grid_page_ms <median> ms" on
// stdout; progress (and the cost of linking the grid to the open data set) goes to stderr.
//
//   bench_grid [--rows N]   (N defaults to 100000)
#include "bench/BenchUtil.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Grid.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform::db;
using namespace platform::ui;

namespace {

using bench::Clock;
using bench::median;
using bench::timeMs;

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_grid: %s\n", s.c_str());
}

// Ten columns shaped like the asset register's list, one in five rows written off.
void generate(Connection& conn, int rows) {
    conn.driver().exec(QStringLiteral(
        "CREATE TABLE BEM (ID_BEM NUMBER PRIMARY KEY, CODIGO_BEM NUMBER(8), DESCRICAO VARCHAR2(100),"
        " NUMERO_PLACA_REGISTRO VARCHAR2(20), DESC_CATEGORIA VARCHAR2(60), DESC_MARCA VARCHAR2(60),"
        " DESC_MODELO VARCHAR2(60), SITUACAO VARCHAR2(10), DATA_AQUISICAO DATE, DATA_ATIVACAO DATE)"));
    conn.driver().exec(
        QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1)"
                       " INSERT INTO BEM SELECT I, 100000 + I, 'BEM PATRIMONIAL NÚMERO ' || I,"
                       " 'REG-' || (I * 7919 % 100000), 'CATEGORIA ' || (I % 37), 'MARCA ' || (I % 113),"
                       " 'MODELO ' || (I % 997), CASE WHEN I % 5 = 0 THEN 'BAIXADOS' ELSE 'ATIVOS' END,"
                       " date('2010-01-01', '+' || (I % 5000) || ' days') || ' 00:00:00',"
                       " date('2010-02-01', '+' || (I % 5000) || ' days') || ' 00:00:00' FROM N")
            .arg(rows));
}

void run(int rows) {
    QTemporaryDir dir;
    if (!dir.isValid()) throw std::runtime_error("no temporary folder");
    Connection conn;
    conn.DatabaseName = dir.filePath(QStringLiteral("bench.sqlite"));
    conn.Params[QStringLiteral("OpenMode")] = QStringLiteral("Create");
    conn.Open();
    progress("generating " + std::to_string(rows) + " rows");
    generate(conn, rows);

    Query query(&conn);
    query.SetSQL(QStringLiteral("SELECT * FROM BEM ORDER BY ID_BEM"));
    Provider provider(&query);
    ClientDataSet cds(QStringLiteral("Main_CDS"));
    cds.SetProvider(&provider);
    DataSource source(&cds);
    const double openMs = timeMs([&] { cds.Open(); });
    if (cds.RecordCount() != rows) throw std::runtime_error("data set holds the wrong number of rows");

    // The session library's table-view sheet, as the asset list copies it.
    const TcxStyle content{Qt::white, Qt::black, QStringLiteral("Verdana"), 8};
    const TcxStyle even{QColor(0xF1, 0xF0, 0xED), Qt::black, QStringLiteral("Verdana"), 8};
    const TcxStyle selection{QColor(0x0A, 0x24, 0x6A), Qt::white, QStringLiteral("Verdana"), 8};
    const TcxStyle footer{QColor(0xD4, 0xD0, 0xC8), Qt::black, QStringLiteral("Verdana"), 8};
    const TcxStyle header{QColor(0xDE, 0xDE, 0xBC), Qt::black, QStringLiteral("Verdana"), 8};
    TcxGridStyleSheet sheet;
    sheet.Content = sheet.ContentOdd = &content;
    sheet.ContentEven = &even;
    sheet.Selection = sheet.Inactive = &selection;
    sheet.Footer = &footer;
    sheet.Header = &header;

    GridView grid;
    grid.setGridStyleSheet(sheet);
    grid.SetEditing(false);
    const char* columns[][2] = {{"CODIGO_BEM", "Código"},
                                {"DESCRICAO", "Descrição"},
                                {"NUMERO_PLACA_REGISTRO", "Nr.Placa(Registro)"},
                                {"DESC_CATEGORIA", "Categoria"},
                                {"DESC_MARCA", "Marca"},
                                {"DESC_MODELO", "Modelo"},
                                {"SITUACAO", ""},
                                {"DATA_AQUISICAO", "Data Aquisição"},
                                {"DATA_ATIVACAO", "Data Ativação"}};
    for (const auto& c : columns) {
        GridColumn& col = grid.addColumn(QString::fromUtf8(c[0]), QString::fromUtf8(c[1]));
        col.SetHeaderAlignment(Qt::AlignCenter);
        if (!*c[1]) col.SetVisible(false);
    }
    grid.SetFooterVisible(true);
    grid.addFooterSummary(grid.column(8), SummaryKind::Count, QStringLiteral("Total: ,0"));
    grid.OnCustomDrawCell = [](GridView& g, int row, const GridColumn&, CellStyle& s) {
        if (s.Selected) return;
        s.TextColor = g.value(row, QStringLiteral("SITUACAO")).toString() == u"ATIVOS" ? QColor(Qt::blue)
                                                                                       : QColor(Qt::red);
    };
    grid.resize(1280, 800);
    grid.show();

    // Linking the grid to the open data set answers the row count and nothing more.
    const double linkMs = timeMs([&] { grid.setDataSource(&source); });
    progress("open " + std::to_string(openMs) + " ms, grid linked in " + std::to_string(linkMs) + " ms");
    if (grid.model()->rowCount() != rows) throw std::runtime_error("grid shows the wrong number of rows");

    // Each page is painted into an image of the viewport's size: an off-screen window is never
    // exposed, so a repaint would paint nothing.
    QImage page(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    grid.viewport()->render(&page);
    QScrollBar* bar = grid.verticalScrollBar();
    std::vector<double> pages;
    while (bar->value() < bar->maximum()) {
        pages.push_back(timeMs([&] {
            bar->setValue(bar->value() + bar->pageStep());
            grid.viewport()->render(&page);
        }));
    }
    const int last = grid.rowAt(grid.viewport()->height() - 1);
    if (last != rows - 1) throw std::runtime_error("the last page does not show the last row");
    progress(std::to_string(pages.size()) + " pages of " + std::to_string(bar->pageStep()) + " rows");
    std::printf("figure grid_page_ms %.3f ms\n", median(pages));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        run(bench::parseRows(argc, argv));
    } catch (const std::exception& e) {
        // DatabaseError's what() is the UTF-8 message as well.
        progress(e.what());
        return 1;
    }
    return 0;
}
