#pragma once
// Believable, deterministic demo data for every feature of the module, at any size.
#include <QString>
#include <optional>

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

// Fills a stand-in created by createStandIn; existing demo rows are replaced. What it was built
// with is recorded in the folder, in the same transaction as the rows.
DemoSummary fillDemo(const QString& folder, const DemoOptions& options = {});

// What a folder's demo was built with.
struct DemoBuild {
    int assets = 0;
    quint32 seed = 0;
    QString userName;
    int generator = 0; // the generator's version: the same seed gives other rows after a change
};

// Nothing when the folder holds no complete demo: never filled, a fill that did not finish, or
// a file of the database missing.
std::optional<DemoBuild> builtDemo(const QString& folder);

// Whether the folder's demo is the one fillDemo would build now with these options, so that
// reusing it gives what was asked and keeps what users have entered in it since.
bool demoMatches(const QString& folder, const DemoOptions& options = {});

} // namespace database
