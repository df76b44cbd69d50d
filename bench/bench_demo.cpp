// Time to fill a stand-in with the demo data of 100,000 assets (vehicles, equipment, ledgers and
// all), the size the register is tried at. Prints "figure demo_fill_s <seconds> s" for SQLite and,
// where PATRIMONIO_PG names a PostgreSQL server, "figure demo_fill_s_pg <seconds> s" for a database
// of its own on that server, dropped at the end.
#include "database/Demo.h"
#include "database/StandIn.h"

#include "platform/db/Connection.h"
#include "platform/db/Errors.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kRolePassword = QStringLiteral("BENCHMARKROLEPASSWORD00000000");

// The median of three fills of the same database; only the fill is timed, the schema is built
// once beforehand.
double medianFill(const QString& database, const char* engine) {
    database::DemoOptions options;
    options.assets = 100'000;
    std::vector<double> runs;
    for (int k = 0; k < 3; ++k) {
        const database::DemoSummary s = database::fillDemo(database, options);
        std::fprintf(stderr, "demo fill on %s %d: %.2f s (%d assets, %d vehicles, %d equipment)\n", engine,
                     k + 1, s.seconds, s.assets, s.vehicles, s.equipment);
        runs.push_back(s.seconds);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    database::installRoutines();
    {
        QTemporaryDir dir;
        database::createStandIn(dir.path(), kRolePassword);
        std::printf("figure demo_fill_s %.2f s\n", medianFill(dir.path(), "SQLite"));
        std::fflush(stdout);
    }

    const QString server = qEnvironmentVariable("PATRIMONIO_PG");
    if (server.isEmpty()) {
        std::fprintf(stderr, "demo_fill_s_pg skipped: PATRIMONIO_PG not set (no PostgreSQL server)\n");
        return 0;
    }
    platform::db::Connection admin;
    admin.DatabaseName = server;
    const QString name = QStringLiteral("patrimonio_bench_demo_%1").arg(QCoreApplication::applicationPid());
    try {
        admin.Open();
        admin.driver().exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        const QString text = server + QStringLiteral(" dbname=") + name;
        database::createStandIn(text, kRolePassword);
        const double median = medianFill(text, "PostgreSQL");
        std::printf("figure demo_fill_s_pg %.2f s\n", median);
    } catch (const platform::db::DatabaseError& e) {
        std::fprintf(stderr, "demo_fill_s_pg failed: %s\n", e.message().toUtf8().constData());
        if (admin.Connected())
            admin.driver().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        return 1;
    }
    admin.driver().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    return 0;
}
