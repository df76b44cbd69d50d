// Times opening the location history of an asset with 1,000 recorded changes on a demo database
// of N assets: the history form created and its rows read, as the "Histórico" button does.
// "figure history_open_ms <median> ms" on SQLite, and "figure pg_history_open_ms <median> ms"
// when PATRIMONIO_PG names a PostgreSQL server (the same rows copied there).
//
//   bench_history [--rows N]   (N defaults to 100000)
#include "assets/U_BemDetalheHistoricoLocalizacao.h"
#include "bench/BenchUtil.h"
#include "bench/DemoSession.h"
#include "platform/db/Query.h"

#include <QApplication>
#include <cstdio>

namespace {

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_history: %s\n", s.c_str());
}

constexpr int kChanges = 1000;

// 1,000 changes of each location field of the asset in the middle of the demo, a day apart,
// besides other kinds of history the form leaves out.
double addChanges(platform::db::Connection& c) {
    platform::db::Query q(&c);
    q.SetSQL(QStringLiteral("SELECT ID_BEM FROM VELDO_FIS.BEM ORDER BY ID_BEM LIMIT 1 OFFSET "
                            "(SELECT COUNT(*) / 2 FROM VELDO_FIS.BEM)"));
    q.Open();
    const double id = q.Fields(0)->AsFloat();
    q.Close();
    c.driver().exec(QStringLiteral("BEGIN"));
    c.driver().exec(
        QStringLiteral(
            "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1)"
            " INSERT INTO VELDO_FIS.HISTORICO_BEM"
            " (ID_HISTORICO_BEM, ID_BEM, DATA, USUARIO, TIPO, NOME_CAMPO, VALOR_ANTERIOR, VALOR_ATUAL)"
            " SELECT (SELECT COALESCE(MAX(ID_HISTORICO_BEM), 0) FROM VELDO_FIS.HISTORICO_BEM) + I, %2,"
            "        DATETIME('2020-01-01', '+' || I || ' days'), 'DEMO', CASE WHEN I % 10 = 0 THEN 1 ELSE 3 "
            "END,"
            "        CASE I % 4 WHEN 0 THEN 'ID_LOCAL' WHEN 1 THEN 'CODIGO_OBJETO_CUSTO' WHEN 2 THEN "
            "'RESPONSAVEL'"
            "        ELSE 'OBSERVACAO_LOCAL' END, 'ANTES ' || I, 'DEPOIS ' || I"
            "   FROM N")
            .arg(kChanges + kChanges / 9)
            .arg(id));
    c.driver().exec(QStringLiteral("COMMIT"));
    return id;
}

double measure(double id) {
    std::vector<double> times;
    for (int round = 0; round < 9; ++round) {
        int rows = 0;
        times.push_back(bench::timeMs([&] {
            assets::TF_BemDetalheHistoricoLocalizacao form;
            form.Abre(id);
            rows = form.CDS_Historico.RecordCount();
        }));
        if (rows < kChanges) throw std::runtime_error("only " + std::to_string(rows) + " changes listed");
    }
    return bench::median(times);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::bothEnginesMain(argc, argv, "history_open_ms", progress, addChanges, measure);
}
