#pragma once
// Believable, deterministic demo data for every feature of the module, at any size.
#include <QString>

namespace database {

struct DemoOptions {
    int assets = 400;                          // assets over all companies
    quint32 seed = 7686;                       // same seed, same database
    QString userName = QStringLiteral("DEMO"); // the database user the demo employee row belongs to
};

struct DemoSummary {
    int companies = 0;
    int assets = 0;
    int vehicles = 0;
    int equipment = 0;
    double seconds = 0;
};

// Fills a stand-in created by createStandIn; existing demo rows are replaced.
DemoSummary fillDemo(const QString& folder, const DemoOptions& options = {});

} // namespace database
