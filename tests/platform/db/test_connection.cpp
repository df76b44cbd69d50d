/*
 * Checks how a Connection picks its engine, opens, runs statements and handles transactions, and
 * how stored dates are converted. Connections are either built by hand, when opening itself is
 * under test, or taken ready from openDb. Where the engines differ, a test expects each one's own
 * answer or skips PostgreSQL. The WallClock tests need no database and compare the date arithmetic
 * with Qt's calendar.
 */
#include "support/DbFixture.h"

#include "platform/db/WallClock.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

using namespace testdb;

// The choice rests on the text alone; nothing is opened. Some forms lie close together: one
// leading slash is a file path, while two slashes before a host and port mean Oracle, and a bare
// word is an Oracle service, while dbname= in front of it means PostgreSQL.
TEST(Connection, ChoosesTheDriverFromTheDatabaseText) {
    struct Case {
        const char* text;
        Engine engine;
    } cases[] = {
        {"sqlite:/srv/veldo/demo.sqlite", Engine::SQLite},
        {"/srv/veldo/demo.sqlite", Engine::SQLite},
        {":memory:", Engine::SQLite},
        {"postgresql://veldo@db.local/erp", Engine::PostgreSQL},
        {"postgres://db/erp", Engine::PostgreSQL},
        {"host=db.local dbname=erp user=veldo", Engine::PostgreSQL},
        {"dbname=erp", Engine::PostgreSQL},
        {"VELDOPRD", Engine::Oracle},
        {"ora-srv:1521/VELDO", Engine::Oracle},
        {"//ora-srv:1521/VELDO", Engine::Oracle},
        // A folder that is not there is still a folder: the SQLite driver says it is missing.
        {"/srv/veldo/nao-existe", Engine::SQLite},
        {"./banco", Engine::SQLite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Connection::engineFor(QString::fromUtf8(c.text)), c.engine);
    }
}

TEST(Connection, EngineWithoutDriverIsAClearError) {
    Connection c;
    c.DatabaseName = QStringLiteral("VELDOPRD");
    try {
        c.Open();
        FAIL() << "opened an Oracle service without a driver";
    } catch (const DatabaseError& e) {
        // Only the engine's name is looked for, so the rest of the message can be reworded freely.
        EXPECT_TRUE(e.message().contains(u"Oracle"));
    }
    EXPECT_FALSE(c.Connected());
}

// The folder exists and only the file is missing. SQLite can create a missing file on opening,
// which would turn a mistyped path into an empty database, so both the error and the absence of a
// new file are checked.
TEST(Connection, MissingFileIsNotCreatedUnlessAsked) {
    QTemporaryDir dir;
    Connection c;
    c.DatabaseName = dir.filePath(QStringLiteral("absent.sqlite"));
    EXPECT_THROW(c.Open(), DatabaseError);
    EXPECT_FALSE(QFile::exists(c.DatabaseName));
}

TEST(Connection, AfterConnectRunsOnEveryConnectAndItsFailureClosesTheConnection) {
    Connection c;
    c.DatabaseName =
        onPostgres() ? pgDatabaseFor(QStringLiteral(":memory:")) : sqliteText(QStringLiteral(":memory:"));
    int runs = 0;
    c.AfterConnect = [&](Connection& conn) {
        ++runs;
        // A temporary table lasts as long as its session. Creating it a second time works only
        // because Close really ended the first session.
        conn.ExecSQL(QStringLiteral("CREATE TEMPORARY TABLE T (ID INTEGER)"));
    };
    c.Open();
    c.Close();
    c.Open();
    EXPECT_EQ(runs, 2);

    // Closed first so that the next Open connects afresh and runs the new handler.
    c.Close();
    c.AfterConnect = [](Connection& conn) { conn.ExecSQL(QStringLiteral("SELECT * FROM NO_SUCH_TABLE")); };
    try {
        c.Open();
        FAIL();
    } catch (const DatabaseError& e) {
        // The engine's own message must come through unchanged. PostgreSQL folds unquoted names to
        // lower case, hence the two spellings.
        EXPECT_EQ(e.message(), onPostgres() ? QStringLiteral("relation \"no_such_table\" does not exist")
                                            : QStringLiteral("no such table: NO_SUCH_TABLE"));
    }
    EXPECT_FALSE(c.Connected());
}

TEST(Connection, TransactionsCommitRollBackAndDoNotNest) {
    auto c = openDb();
    exec(*c, QStringLiteral("CREATE TABLE T (ID NUMBER)"));
    c->StartTransaction();
    // The refused second start must leave the first transaction open, since the insert and the
    // rollback below still belong to it.
    EXPECT_THROW(c->StartTransaction(), DatabaseError);
    EXPECT_TRUE(c->InTransaction());
    c->ExecSQL(QStringLiteral("INSERT INTO T VALUES (:id)"), {{QStringLiteral("id"), 1}});
    c->Rollback();
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);

    c->StartTransaction();
    // The parameter is bound as ID but written :id in the statement: names match whatever their
    // case, and are given without the colon.
    c->ExecSQL(QStringLiteral("INSERT INTO T VALUES (:id)"), {{QStringLiteral("ID"), 2}});
    c->Commit();
    EXPECT_FALSE(c->InTransaction());
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT ID FROM T")).toDouble(), 2.0);
    EXPECT_THROW(c->Commit(), DatabaseError);
    EXPECT_THROW(c->ExecSQL(QStringLiteral("INSERT INTO T VALUES (:id)")), DatabaseError)
        << "unbound parameter";
}

TEST(Connection, FolderDatabaseAttachesOneFilePerOwner) {
    SKIP_ON_POSTGRES("a folder of files attached under their owners' names");
    QTemporaryDir dir;
    {
        // This connection ends with the block, so the file is written and released before the
        // folder holding it is opened. The file's base name, VELDO_FIS, is the owner name used in
        // the query below.
        auto fis = openDb(dir.filePath(QStringLiteral("VELDO_FIS.sqlite")));
        exec(*fis, QStringLiteral("CREATE TABLE BEM (ID_BEM NUMBER PRIMARY KEY, DESCRICAO VARCHAR2(60))"));
        exec(*fis, QStringLiteral("INSERT INTO BEM VALUES (7, 'TRATOR')"));
    }
    auto c = openDb(dir.path());
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT DESCRICAO FROM VELDO_FIS.BEM WHERE ID_BEM = 7")).toString(),
              QStringLiteral("TRATOR"));
    // SQLite has no {USER} syntax, so the placeholder has to be replaced before the statement
    // reaches it.
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT {USER} FROM (SELECT 1)")).toString(),
              QStringLiteral("TESTER"));
}

TEST(Connection, TextAfterTheStatementIsRefusedNotDropped) {
    auto c = openDb();
    exec(*c, QStringLiteral("CREATE TABLE T (ID NUMBER)"));
    // The whole text is refused before any of it runs: the count of 0 shows both that the INSERT
    // had no effect and that the table is still there.
    EXPECT_THROW(c->ExecSQL(QStringLiteral("INSERT INTO T VALUES (1); DROP TABLE T")), DatabaseError);
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 0);
    c->ExecSQL(QStringLiteral("INSERT INTO T VALUES (2); -- a trailing comment is no statement"));
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM T")).toInt(), 1);
}

// Stored dates are wall-clock days since 1970 and the desktop's serial dates days since 1899-12-30:
// both computed in one place, checked here against Qt's own calendar.
TEST(WallClock, CivilDaysAndSerialDatesAgreeWithTheCalendar) {
    constexpr qint64 kUnixEpochJulianDay = 2440588;
    // The dates sit around the places where day counts go wrong: 1900 and 2100 are not leap years
    // but 2000 is, 1899-12-30 is serial day zero, and 1969-12-31 must give -1, just before the
    // Unix epoch.
    for (const QDate d : {QDate(1, 1, 1), QDate(1582, 10, 15), QDate(1899, 12, 30), QDate(1900, 2, 28),
                          QDate(1900, 3, 1), QDate(1969, 12, 31), QDate(1970, 1, 1), QDate(2000, 2, 29),
                          QDate(2024, 2, 29), QDate(2100, 3, 1), QDate(9999, 12, 31)}) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        const qint64 days = daysFromCivil(d.year(), unsigned(d.month()), unsigned(d.day()));
        EXPECT_EQ(days, d.toJulianDay() - kUnixEpochJulianDay);
        const CivilDate back = civilFromDays(days);
        EXPECT_EQ(QDate(back.year, int(back.month), int(back.day)), d);
    }
    EXPECT_EQ(toSerialDate(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(toSerialDate(QDateTime(QDate(1899, 12, 29), QTime(12, 0))), -0.5);
    EXPECT_EQ(toSerialDate(QDateTime(QDate(2024, 2, 29), QTime(18, 0))), 45351.75);
}

// Stored dates are read by a word-at-a-time reader for their usual form and a general one for the
// rest: both must take what Qt's calendar takes, give the same instant, and refuse the rest.
TEST(WallClock, StoredDateTextsAreReadAsTheCalendarHasThem) {
    // In ASCII, / comes just before 0 and : just after 9, so the texts holding them in place of a
    // digit catch a digit test that is off by one. The text with a leading blank has the usual 19
    // characters, so its length alone does not give it away.
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"2024-02-29 23:59:59", true},   {"2023-02-29 00:00:00", false}, {"1900-02-29 00:00:00", false},
        {"2000-02-29 12:00:00", true},   {"0001-01-01 00:00:00", true},  {"0000-06-01 00:00:00", false},
        {"9999-12-31 23:59:59", true},   {"2024-04-31 00:00:00", false}, {"2024-13-01 00:00:00", false},
        {"2024-00-10 00:00:00", false},  {"2024-01-00 00:00:00", false}, {"2024-01-01 24:00:00", false},
        {"2024-01-01 23:60:00", false},  {"2024-01-01 23:59:60", false}, {"2024-01-01T08:30:00", true},
        {"2024-01-01 08:30", true},      {"2024-01-01", true},           {"2024-01-01 08:30:00.250", true},
        {"2024-01-0/ 00:00:00", false},  {"2024-01-01 00:00:0:", false}, {"2024-01-01 0/:00:00", false},
        {"2024/01/01 00:00:00", false},  {"2024-01-01_00:00:00", false}, {"2024-01-01 00-00-00", false},
        {"2024-01-01 00:00:00 ", false}, {" 2024-01-01 00:00:0", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        qint64 ms = -1;
        ASSERT_EQ(parseIsoDateTime(k.text, &ms), k.valid);
        if (!k.valid) continue;
        // Qt's ISO format has a T between date and time, so the blank is replaced before Qt reads
        // the text; a date without a time is read as midnight.
        const QDateTime want =
            QDateTime::fromString(QString::fromLatin1(k.text).replace(u' ', u'T'), Qt::ISODateWithMs);
        ASSERT_TRUE(want.isValid());
        EXPECT_EQ(ms, toWallMs(want));
    }
}
