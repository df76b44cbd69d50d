// Times the two search dialogs on a stand-in database with 100,000 tools:
//  - the grid dialog with every row in memory, one keystroke of the search text at a time (each
//    change re-filters the rows): "figure search_filter_ms <median> ms";
//  - the global dialog's server search and its title-click sort (the data set closed, the
//    statement rewritten and reopened, every row fetched) against the same statement with the
//    same value bound, run through the sqlite3 C API touching every value:
//    "figure global_search_ratio <median of the pairs' ratios> ratio".
// Progress goes to stderr.
//
//   bench_search [--rows N]   (N defaults to 100000)
#include "bench/BenchUtil.h"
#include "bench/EngineScan.h"
#include "bench/StandInSession.h"
#include "components/C_PesquisaGlobal7.h"
#include "components/C_PesquisaGlobal_vd.h"
#include "database/StandIn.h"
#include "platform/db/Dialect.h"
#include "platform/ui/Modal.h"
#include "session/U_Global_Library.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace platform::db;
using namespace components;

namespace {

using bench::Clock;
using bench::median;
using bench::timeMs;

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_search: %s\n", s.c_str());
}

void typeKey(QWidget* w, QChar c) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
}

// The statement as the engine runs it, with the value bound, every row read and every value
// touched.
double runDirect(Connection& c, const QString& sql, const QString& value) {
    const QByteArray v = value.toUtf8();
    return bench::timeOnEngine(c, sql, [&v](sqlite3_stmt* st, const ParsedSql& p) {
        for (int i = 1; i <= int(p.params.size()); ++i)
            sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    });
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        const int rows = bench::parseRows(argc, argv);
        QTemporaryDir dir;
        Connection& c = bench::openStandInSession(dir.path());
        c.driver().exec(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO VELDO_MAN.FERRAMENTA (SEQUENCIAL_FERRAMENTA, CODIGO_FERRAMENTA, DESCRICAO) "
                "SELECT i, i, CASE i % 20 WHEN 0 THEN 'CHAVE DE FENDA ' WHEN 1 THEN 'ALICATE UNIVERSAL ' "
                "WHEN 2 THEN 'MARTELO DE BORRACHA ' WHEN 3 THEN 'TORQUIMETRO ' WHEN 4 THEN 'SERRA TICO-TICO "
                "' "
                "WHEN 5 THEN 'FURADEIRA DE IMPACTO ' WHEN 6 THEN 'LIXADEIRA ORBITAL ' WHEN 7 THEN "
                "'ESMERILHADEIRA ' "
                "WHEN 8 THEN 'PARAFUSADEIRA ' WHEN 9 THEN 'CHAVE INGLESA ' ELSE 'FERRAMENTA DIVERSA ' END "
                "|| (i * 7919 % 100003) FROM n")
                .arg(rows));
        progress(std::to_string(rows) + " tools in the stand-in");
        const QString sql =
            QStringLiteral("SELECT /*PRG# 7690*/ DESCRICAO \"Descrição\", CODIGO_FERRAMENTA \"Código\" "
                           "FROM VELDO_MAN.FERRAMENTA");

        // The grid dialog, every row in memory: each keystroke filters the 100,000 rows again.
        std::vector<double> keys;
        {
            TF_PesquisaGlobal_vd d;
            platform::ui::setModalDriver([&](QWidget* w) {
                w->show();
                for (int round = 0; round < 4; ++round) {
                    d.Word_Search->clear();
                    for (const QChar ch : QStringLiteral("chave de f"))
                        keys.push_back(timeMs([&] {
                            typeKey(d.Word_Search, ch);
                            QApplication::processEvents();
                        }));
                }
                progress("grid dialog: " + std::to_string(d.CDS_Pesquisa->RecordCount()) +
                         " rows left after typing");
                w->hide();
                return int(platform::ui::mrCancel);
            });
            d.Open(sql, 2, 1, 3, pgWordSearch, -1, {});
        }
        const double filterMs = median(keys);

        // The global dialog: a search that leaves several rows, then the sort by a title click.
        std::vector<double> ratios, searches, sorts, directSearch, directSort;
        {
            TF_PesquisaGlobal7 d;
            platform::ui::setModalDriver([&](QWidget* w) {
                w->show();
                d.ComboBox1->setCurrentText(QStringLiteral("Descrição"));
                d.ComboBox2->setCurrentText(QStringLiteral("Contendo"));
                d.Word_Search->setText(QStringLiteral("chave"));
                for (int i = 0; i < 7; ++i) {
                    const double s = timeMs([&] { d.B_LocalizaClick(&d); });
                    const QString searchSql = d.Q_Pesquisa->SQL();
                    const double ds = runDirect(c, searchSql, QStringLiteral("%CHAVE%"));
                    const double o = timeMs([&] { d.DBGrid1TitleClick(1); });
                    const QString sortSql = d.Q_Pesquisa->SQL();
                    const double dso = runDirect(c, sortSql, QStringLiteral("%CHAVE%"));
                    searches.push_back(s);
                    sorts.push_back(o);
                    directSearch.push_back(ds);
                    directSort.push_back(dso);
                    ratios.push_back((s + o) / (ds + dso));
                }
                progress("global dialog: " + std::to_string(d.CDS_Pesquisa->RecordCount()) + " rows found");
                w->hide();
                return int(platform::ui::mrCancel);
            });
            d.Open(sql, 2, 1, 3, pgWordSearch, {});
        }
        platform::ui::setModalDriver(nullptr);
        progress("search " + std::to_string(median(searches)) + " ms vs " +
                 std::to_string(median(directSearch)) + " ms; sort " + std::to_string(median(sorts)) +
                 " ms vs " + std::to_string(median(directSort)) + " ms");

        std::printf("figure search_filter_ms %.1f ms\n", filterMs);
        std::printf("figure global_search_ratio %.2f ratio\n", median(ratios));
        delete session::Global_Library;
        session::Global_Library = nullptr;
        return 0;
    } catch (const DatabaseError& e) {
        std::fprintf(stderr, "bench_search: %s\n", e.message().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_search: %s\n", e.what());
    }
    return 1;
}
