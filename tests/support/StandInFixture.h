#pragma once
// A fresh stand-in database (a temporary folder, or a database of the server on PostgreSQL),
// with the session library connected to it through the real session set-up.
#include "database/StandIn.h"
#include "session/Settings.h"
#include "session/U_Global_Library.h"
#include "support/DbFixture.h"
#include "tests/database/StandInDb.h"

namespace testdb {

inline const QString kRolePassword = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012");

class StandIn : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The folder on SQLite, the connection text on PostgreSQL.
    QString location;
    void SetUp() override {
        qputenv("PATRIMONIO_ROLE_PASSWORD", kRolePassword.toUtf8());
        database::installRoutines();
        if (onPostgres()) {
            location = newPgDatabase(standInTemplate());
        } else {
            location = dir.path();
            database::createStandIn(location, kRolePassword);
        }
        session::Global_Library = new session::TGlobal_Library();
    }
    void TearDown() override {
        delete session::Global_Library;
        session::Global_Library = nullptr;
        qunsetenv("PATRIMONIO_ROLE_PASSWORD");
    }
    // Connects the main connection as the host would.
    platform::db::Connection& connect(const QString& company = QStringLiteral("1"),
                                      const QString& user = QStringLiteral("DEMO")) {
        auto& c = session::Global_Library->DBXConnection;
        if (onPostgres()) ensurePgLogin(user);
        c.DatabaseName = onPostgres() ? location : sqliteText(location);
        c.UserName = user;
        if (company.isNull())
            c.Params.remove(QStringLiteral("DEFAULT COMPANY"));
        else
            c.Params[QStringLiteral("DEFAULT COMPANY")] = company;
        c.Open();
        return c;
    }
    // A second session on the same database, as another user of the module would have it.
    std::unique_ptr<platform::db::Connection> openAs(const QString& user) {
        return openModuleSession(location, user, kRolePassword);
    }
};

} // namespace testdb
