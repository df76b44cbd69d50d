// Times the asset register's Atualizar (close, reopen with every row, locate the remembered
// asset) on PostgreSQL against the same statement with the same values bound, run through libpq
// in single-row mode reading every value: "figure pg_atualizar_ratio <median> ratio".
//
// The stand-in is built in a database of its own on the server PATRIMONIO_PG names and filled
// with the rows of a SQLite demo of N assets, all of company 1, copied table by table; the
// database is dropped at the end. Without a server it says so on stderr and prints no figure.
//
//   bench_pg_register [--rows N]   (N defaults to 100000)
#include "assets/U_Bem.h"
#include "bench/BenchUtil.h"
#include "bench/DemoSession.h"
#include "bench/PgScan.h"
#include "database/Demo.h"
#include "database/StandIn.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "session/U_Global_Library.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace platform::db;
using bench::median;
using bench::timeMs;

namespace {

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_pg_register: %s\n", s.c_str());
}

// The list's statement as the dialect expands it, prepared on the session's own connection (its
// role enabled); the values of its parameters: the company, and both situations.
std::vector<const char*> prepareDirect(Connection& c, const QString& sql) {
    const ParsedSql p = parseParameters(c.dialect().expand(sql), c.dialect());
    bench::pgPrepare(static_cast<PGconn*>(c.driver().nativeHandle()), "bench_asset_list",
                     p.text.toStdString());
    std::vector<const char*> values;
    for (const QString& name : p.params)
        values.push_back(name == u"CODIGO_EMPRESA" ? "1" : "S");
    return values;
}

void run(const QString& server, int rows) {
    progress("demo of " + std::to_string(rows) + " assets on SQLite, copied to PostgreSQL");
    bench::DemoSession demo(rows, server);
    Connection& c = demo.connection();

    // A message the form shows is noted and answered No.
    platform::ui::setMessageHandler([](platform::ui::MessageKind, const QString&, const QString& message) {
        progress("message: " + message.toStdString());
        return platform::ui::MessageResult::No;
    });
    const std::vector<const char*> values = prepareDirect(c, assets::TF_Bem::AssetListSql());
    std::vector<double> ratios;
    for (int round = 0; round < 5; ++round) {
        auto form = std::make_unique<assets::TF_Bem>();
        form->resize(1100, 700);
        const double shown = timeMs([&] {
            form->show();
            QApplication::processEvents();
        });
        form->CheckBox2->SetChecked(true); // every row, active and written off
        form->Main_CDS.SetRecNo(form->Main_CDS.RecordCount() / 2);
        const QVariant id = form->Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value();
        double mine = 0, engine = 0;
        size_t direct = 0;
        const auto atualizar = [&] { mine = timeMs([&] { form->Atualizar(); }); };
        const auto byHand = [&] {
            engine = timeMs([&] {
                direct = bench::pgReadEveryValue(static_cast<PGconn*>(c.driver().nativeHandle()),
                                                 "bench_asset_list", values);
            });
        };
        // The server does most of the work: each side goes first in turn.
        if (round % 2)
            byHand(), atualizar();
        else
            atualizar(), byHand();
        if (form->Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value() != id)
            throw std::runtime_error("Atualizar lost the current asset");
        if (int(direct) != form->Main_CDS.RecordCount())
            throw std::runtime_error("row counts differ: " + std::to_string(direct) + " by hand, " +
                                     std::to_string(form->Main_CDS.RecordCount()) + " in the list");
        ratios.push_back(mine / engine);
        progress("round " + std::to_string(round) + ": shown in " + std::to_string(int(shown)) + " ms (" +
                 std::to_string(form->Main_CDS.RecordCount()) + " rows), Atualizar " + std::to_string(mine) +
                 " ms, libpq " + std::to_string(engine) + " ms");
    }
    platform::ui::setMessageHandler(nullptr);
    std::printf("figure pg_atualizar_ratio %.2f ratio\n", median(ratios));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::pgBenchMain(argc, argv, 1000, progress, run);
}
