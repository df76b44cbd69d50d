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

// Fills a stand-in created by createStandIn, in a folder or in the PostgreSQL database a
// connection text names (connecting as its owner); existing demo rows are replaced, and the same
// seed and size give the same rows on either engine. What it was built with is recorded beside
// the owners' tables, in the same transaction as the rows.
DemoSummary fillDemo(const QString& database, const DemoOptions& options = {});

// Builds the stand-in and fills it (createStandIn, then fillDemo). A folder is built beside its
// place under a name of its own and takes the folder's name only when complete: a build that is
// killed leaves no folder under that name, or the one that was there before as it was. Whatever
// else the old folder held besides the database moves into the new one. On PostgreSQL the
// database is built and filled in place, the fill in one transaction.
DemoSummary buildDemo(const QString& database, const QString& rolePassword, const DemoOptions& options = {});

// What a database's demo was built with.
struct DemoBuild {
    int assets = 0;
    quint32 seed = 0;
    QString userName;
    int generator = 0; // the generator's version: the same seed gives other rows after a change
};

// Nothing when the folder or database holds no complete demo: never filled, a fill that did not
// finish, a file or schema of the stand-in missing, or no way to connect.
std::optional<DemoBuild> builtDemo(const QString& database);

// Why the folder or database is no complete demo: no record of a finished fill (never filled,
// or a fill killed halfway), or the companies' or assets' table empty. Nothing when complete;
// throws when it cannot be opened.
std::optional<QString> incompleteDemo(const QString& database);

// Whether the database's demo is the one fillDemo would build now with these options, so that
// reusing it gives what was asked and keeps what users have entered in it since.
bool demoMatches(const QString& database, const DemoOptions& options = {});

} // namespace database
