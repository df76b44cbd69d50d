// Time to fill a stand-in with the demo data of 100,000 assets (vehicles, equipment, ledgers and
// all), the size the register is tried at. Prints "figure demo_fill_s <seconds> s".
#include "database/Demo.h"
#include "database/StandIn.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    database::installRoutines();
    // Only the fill is timed; the schema is built once beforehand.
    QTemporaryDir dir;
    database::createStandIn(dir.path(), QStringLiteral("BENCHMARKROLEPASSWORD00000000"));
    database::DemoOptions options;
    options.assets = 100'000;
    std::vector<double> runs;
    for (int k = 0; k < 3; ++k) {
        const database::DemoSummary s = database::fillDemo(dir.path(), options);
        std::fprintf(stderr, "demo fill %d: %.2f s (%d assets, %d vehicles, %d equipment)\n", k + 1,
                     s.seconds, s.assets, s.vehicles, s.equipment);
        runs.push_back(s.seconds);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("figure demo_fill_s %.2f s\n", runs[runs.size() / 2]);
    return 0;
}
