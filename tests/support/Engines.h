#pragma once
// Which engine a test program runs its data tests on, and the throw-away databases it makes there.
// Every program whose tests touch data is registered twice with ctest: once as it stands (SQLite)
// and once with PATRIMONIO_TEST_ENGINE=postgresql, on the server PATRIMONIO_PG names. The tests
// themselves are written once; what differs is asked of this unit, in the manner of Qt's own SQL
// tests asking their database helpers for type names.
#include "platform/db/Dialect.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace testdb {

platform::db::Engine engineUnderTest();
inline bool onPostgres() {
    return engineUnderTest() == platform::db::Engine::PostgreSQL;
}
// Whether the program reaches its engine through the generic driver (Qt's ODBC plug-in) rather
// than the engine's own C API: PATRIMONIO_TEST_ENGINE=odbc-postgresql or odbc-sqlite.
bool throughQtSql();
// What opens a SQLite database (a file, ':memory:' or a stand-in's folder) on the program's path:
// the path itself, or through the generic driver Qt's ODBC plug-in and the SQLite ODBC driver
// opening the file (a folder's main.sqlite, its owners' files attached as our driver attaches them).
QString sqliteText(const QString& path, int busyTimeoutMs = 5000);
// The run of a PostgreSQL program without a server to run on skips with this exit code.
constexpr int kSkipExitCode = 77;
// False, with a line saying why, when the program is asked to run on PostgreSQL and no server is
// named.
bool engineAvailable();

// A fresh empty PostgreSQL database, dropped when the running test ends; returns the connection
// text that opens it. With templateName, a copy of that database.
QString newPgDatabase(const QString& templateName = {});
// A database that lives until the program ends (a template the tests copy). builder fills it
// given its connection text; it is built once per name per program.
QString pgTemplate(const QString& name, const std::function<void(const QString&)>& builder);
// The connection text of the server's own maintenance database, as its superuser.
QString pgServerText();
// Creates the login role a test connects as (roles belong to the whole server), without rights.
void ensurePgLogin(const QString& user);

// Where the program leaves its pictures and printed pages for a reviewer: <build>/screenshots, or
// its postgresql/ folder on PostgreSQL, so the two runs of one program never write one file at
// once. The folder exists on return.
QString screenshotDir();

// Drops what newPgDatabase made for the test that just ended.
void dropTestDatabases();

} // namespace testdb

// A test that exercises what SQLite's own driver alone has (file locks, its trace, folders opened
// by path) says so; it is skipped on PostgreSQL and on SQLite reached through the generic driver.
#define SKIP_ON_POSTGRES(why)                                                                                \
    do {                                                                                                     \
        if (::testdb::onPostgres() || ::testdb::throughQtSql())                                              \
            GTEST_SKIP() << "SQLite's own driver only: " << why;                                             \
    } while (0)
