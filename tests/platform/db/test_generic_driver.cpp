// The generic driver's refusals: what a site meets when its parameter text names a plug-in, a data
// source or a login that is not there. Reading and writing through it is the data-layer suite's
// own work, run once more as <program>.odbc.
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteDriver.h"

#include "support/DbFixture.h"
#include "support/Engines.h"

#include <QDir>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace platform::db;

namespace {

QString refusal(const QString& database, const QString& user = {}, const QString& password = {}) {
    Connection c;
    c.DatabaseName = database;
    c.UserName = user;
    c.Password = password;
    try {
        c.Open();
    } catch (const DatabaseError& e) {
        return e.message();
    }
    ADD_FAILURE() << "opened " << database.toStdString();
    return {};
}

TEST(GenericDriver, ParameterTextsThatReachNoDatabaseAreRefusedClearly) {
    const QStringList installed = QSqlDatabase::drivers();
    ASSERT_TRUE(installed.contains(QStringLiteral("QODBC"))) << "Debian's libqt6sql6-odbc is needed";

    // A plug-in that is not installed: the message names it and every one that is.
    for (const QString& text : {QStringLiteral("qtsql:QNAOHA;DSN=VELDO"), QStringLiteral("VELDOPRD")}) {
        SCOPED_TRACE(text.toStdString());
        const QString m = refusal(text);
        EXPECT_TRUE(m.contains(text.startsWith(u"qtsql") ? QStringLiteral("QNAOHA") : QStringLiteral("QOCI")))
            << m.toStdString();
        for (const QString& d : installed)
            EXPECT_TRUE(m.contains(d)) << m.toStdString();
    }
    EXPECT_TRUE(refusal(QStringLiteral("qtsql:QODBC:mysql;DSN=x")).contains(QStringLiteral("mysql")));
    EXPECT_FALSE(refusal(QStringLiteral("qtsql:;DSN=x")).isEmpty());

    // A data source the driver manager does not know: its words, and never the password.
    const QString m = refusal(QStringLiteral("qtsql:QODBC;DSN=NaoExisteNesteComputador"),
                              QStringLiteral("DEMO"), QStringLiteral("SenhaSecreta1"));
    EXPECT_TRUE(m.contains(QStringLiteral("NaoExisteNesteComputador"), Qt::CaseInsensitive) ||
                m.contains(QStringLiteral("not found"), Qt::CaseInsensitive))
        << m.toStdString();
    EXPECT_FALSE(m.contains(QStringLiteral("SenhaSecreta1")));
}

TEST(GenericDriver, ARefusedLoginAndARefusedStatementKeepTheServersWords) {
    if (testdb::pgServerText().isEmpty()) GTEST_SKIP() << "no PostgreSQL server named";
    QString text = testdb::pgServerText();
    const QString host = text.section(QStringLiteral("host="), 1).section(u' ', 0, 0);
    const QString port = text.section(QStringLiteral("port="), 1).section(u' ', 0, 0);
    const QString odbc = QStringLiteral("qtsql:QODBC:postgresql;Driver={PostgreSQL Unicode};Servername=%1;"
                                        "Port=%2;Database=postgres")
                             .arg(host, port.isEmpty() ? QStringLiteral("5432") : port);
    const QString m = refusal(odbc, QStringLiteral("nao_existe_este_papel"), QStringLiteral("SenhaSecreta1"));
    EXPECT_TRUE(m.contains(QStringLiteral("nao_existe_este_papel"))) << m.toStdString();
    EXPECT_FALSE(m.contains(QStringLiteral("SenhaSecreta1")));

    Connection c;
    c.DatabaseName =
        odbc + QStringLiteral(";UID=") + text.section(QStringLiteral("user="), 1).section(u' ', 0, 0);
    c.Open();
    EXPECT_EQ(c.engine(), Engine::PostgreSQL);
    c.StartTransaction();
    try {
        c.ExecSQL(QStringLiteral("INSERT INTO TABELA_QUE_NAO_HA VALUES (1)"));
        ADD_FAILURE() << "the server took a statement on a table it does not have";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("tabela_que_nao_ha"))) << e.message().toStdString();
        EXPECT_TRUE(e.missingObject());
    }
    c.Rollback();
    // The connection goes on after the refusal.
    EXPECT_EQ(testdb::scalar(c, QStringLiteral("SELECT 40 + 2 AS X")).toInt(), 42);
}

void answer42(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int(ctx, 42);
}

// SQLite behind a plug-in (here the SQLite ODBC driver) is set up as our own driver sets up its
// connections: the routines registered with setSqliteSetUp, USER, the owners' files of a folder
// attached; a set-up that fails refuses the open with its words. And only that connection: once
// open, the process's other SQLite connections are left alone again.
TEST(GenericDriver, SqliteBehindAPlugInGetsTheRoutinesAndTheOwnersFiles) {
    if (!QSqlDatabase::drivers().contains(QStringLiteral("QODBC"))) GTEST_SKIP() << "no QODBC plug-in";
    QTemporaryDir dir;
    {
        Connection owner;
        owner.DatabaseName = dir.filePath(QStringLiteral("VELDO_X.sqlite"));
        owner.Params[QStringLiteral("OpenMode")] = QStringLiteral("Create");
        owner.Open();
        owner.driver().exec(QStringLiteral("CREATE TABLE T (A NUMBER)"));
        owner.driver().exec(QStringLiteral("INSERT INTO T VALUES (7)"));
    }
    const QString text = QStringLiteral("qtsql:QODBC:sqlite;Driver=SQLite3;Database=%1")
                             .arg(dir.filePath(QStringLiteral("main.sqlite")));
    const struct { bool fails; } cases[] = {{false}, {true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.fails);
        setSqliteSetUp([&](sqlite3* db) {
            if (k.fails) throw DatabaseError(QStringLiteral("Rotinas indisponíveis"));
            sqlite3_create_function_v2(db, "ROTINA", 0, SQLITE_UTF8, nullptr, answer42, nullptr, nullptr,
                                       nullptr);
        });
        Connection c;
        c.DatabaseName = text;
        c.UserName = QStringLiteral("demo");
        if (k.fails) {
            EXPECT_TRUE(
                refusal(text, QStringLiteral("demo")).contains(QStringLiteral("Rotinas indisponíveis")));
            continue;
        }
        c.Open();
        Query q(&c);
        q.SetSQL(QStringLiteral("SELECT ROTINA() R, USER() U, A FROM VELDO_X.T"));
        q.Open();
        EXPECT_EQ(q.Fields(0)->AsString(), QStringLiteral("42"));
        EXPECT_EQ(q.Fields(1)->AsString(), QStringLiteral("DEMO"));
        EXPECT_EQ(q.Fields(2)->AsString(), QStringLiteral("7"));
    }
    setSqliteSetUp(nullptr);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(":memory:", &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    EXPECT_NE(sqlite3_prepare_v2(other, "SELECT USER", -1, &st, nullptr), SQLITE_OK);
    sqlite3_finalize(st);
    sqlite3_close(other);
}

} // namespace
