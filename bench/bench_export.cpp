// Times "Exportar…" of a long asset list to XLSX: a client data set of 100,000 rows in a grid with
// the asset list's columns (codes, descriptions, a value with its display format, two dates),
// written through the grid export five times. Prints "figure export_xlsx_100k_s <median> s" on
// stdout (the CSV's time goes to stderr with the progress).
//
//   bench_export [--rows N]   (N defaults to 100000)
#include "bench/BenchUtil.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Provider.h"
#include "platform/db/Query.h"
#include "platform/ui/Grid.h"
#include "platform/ui/GridExport.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform::db;
using namespace platform::ui;

namespace {

using bench::median;
using bench::timeMs;

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_export: %s\n", s.c_str());
}

void generate(Connection& conn, int rows) {
    conn.driver().exec(QStringLiteral(
        "CREATE TABLE BEM (ID_BEM NUMBER PRIMARY KEY, CODIGO_BEM NUMBER(8), DESCRICAO VARCHAR2(100),"
        " NUMERO_PLACA_REGISTRO VARCHAR2(20), DESC_CATEGORIA VARCHAR2(60), DESC_MARCA VARCHAR2(60),"
        " VALOR_AQUISICAO NUMBER(15,2), SITUACAO VARCHAR2(10), DATA_AQUISICAO DATE, DATA_ATIVACAO DATE)"));
    conn.driver().exec(
        QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1)"
                       " INSERT INTO BEM SELECT I, 100000 + I, 'BEM PATRIMONIAL NÚMERO ' || I,"
                       " 'REG-' || (I * 7919 % 100000), 'CATEGORIA ' || (I % 37), 'MARCA ' || (I % 113),"
                       " (I % 100000) * 12.34, CASE WHEN I % 5 = 0 THEN 'BAIXADOS' ELSE 'ATIVOS' END,"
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
    cds.Open();
    if (cds.RecordCount() != rows) throw std::runtime_error("data set holds the wrong number of rows");

    GridView grid;
    const char* columns[][2] = {{"CODIGO_BEM", "Código"},
                                {"DESCRICAO", "Descrição"},
                                {"NUMERO_PLACA_REGISTRO", "Nr.Placa(Registro)"},
                                {"DESC_CATEGORIA", "Categoria"},
                                {"DESC_MARCA", "Marca"},
                                {"VALOR_AQUISICAO", "Valor Aquisição"},
                                {"SITUACAO", ""},
                                {"DATA_AQUISICAO", "Data Aquisição"},
                                {"DATA_ATIVACAO", "Data Ativação"}};
    for (const auto& c : columns) {
        GridColumn& col = grid.addColumn(QString::fromUtf8(c[0]), QString::fromUtf8(c[1]));
        if (!*c[1]) col.SetVisible(false);
    }
    grid.column(5).SetDisplayFormat(QStringLiteral(",0.00"));
    grid.setDataSource(&source);

    const QString xlsx = dir.filePath(QStringLiteral("bens.xlsx"));
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        ExportOutcome out;
        runs.push_back(timeMs([&] { out = exportGrid(grid, xlsx, ExportFormat::Xlsx); }) / 1000);
        if (!out.written || out.rows != rows) throw std::runtime_error(out.error.toStdString());
        progress("xlsx " + std::to_string(runs.back()) + " s, " +
                 std::to_string(QFileInfo(xlsx).size() / 1024) + " KiB");
    }
    const QString csv = dir.filePath(QStringLiteral("bens.csv"));
    ExportOutcome out;
    const double csvS = timeMs([&] { out = exportGrid(grid, csv, ExportFormat::Csv); }) / 1000;
    if (!out.written) throw std::runtime_error(out.error.toStdString());
    progress("csv " + std::to_string(csvS) + " s");
    std::printf("figure export_xlsx_100k_s %.3f s\n", median(runs));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        run(bench::parseRows(argc, argv));
    } catch (const std::exception& e) {
        progress(e.what());
        return 1;
    }
    return 0;
}
