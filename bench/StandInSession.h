#pragma once
// A fresh stand-in database in a folder with the session library connected to it as the demo
// user, the way the module runs: what the window benchmarks start from.
#include "database/StandIn.h"
#include "session/U_Global_Library.h"

#include <QString>
#include <functional>

namespace bench {

// fill runs on the new stand-in before the session connects (demo data, say).
inline platform::db::Connection& openStandInSession(const QString& folder,
                                                    const std::function<void()>& fill = {}) {
    const QString password = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
    qputenv("PATRIMONIO_ROLE_PASSWORD", password.toUtf8());
    database::installRoutines();
    database::createStandIn(folder, password);
    if (fill) fill();
    session::Global_Library = new session::TGlobal_Library();
    platform::db::Connection& c = session::Global_Library->DBXConnection;
    c.DatabaseName = folder;
    c.UserName = QStringLiteral("DEMO");
    c.Params[QStringLiteral("DEFAULT COMPANY")] = QStringLiteral("1");
    c.Open();
    return c;
}

} // namespace bench
