// The PostgreSQL driver against a real server: PATRIMONIO_PG names one (scripts/pg-cluster starts
// a private one). Without it the server tests skip; the connect failures need no server and
// always run.
#include "platform/db/PgDriver.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <algorithm>
#include <arpa/inet.h>
#include <libpq-fe.h>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>

using namespace testdb;

namespace {

QString serverText() {
    return qEnvironmentVariable("PATRIMONIO_PG");
}

std::unique_ptr<Connection> openPg(const QString& text, const QString& user = {},
                                   const QString& password = {}) {
    auto c = std::make_unique<Connection>();
    c->DatabaseName = text;
    c->UserName = user;
    c->Password = password;
    c->Open();
    return c;
}

QString option(Connection& c, const char* keyword) {
    PQconninfoOption* options = PQconninfo(static_cast<PGconn*>(c.driver().nativeHandle()));
    QString value;
    for (const PQconninfoOption* o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, keyword) == 0 && o->val) value = QString::fromUtf8(o->val);
    PQconninfoFree(options);
    return value;
}

// A local TCP port bound but never listening: a connection to it is refused at once, and no
// other program can take the port while the test runs.
class RefusingPort {
public:
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~RefusingPort() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// Each test works in a schema of its own, dropped at its end, so runs never see each other's tables.
class Pg : public ::testing::Test {
protected:
    void SetUp() override {
        if (serverText().isEmpty()) GTEST_SKIP() << "PATRIMONIO_PG not set: no PostgreSQL server";
        db = openPg(serverText());
        static int counter = 0;
        schema = QStringLiteral("pat_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        use(*db);
    }
    void TearDown() override {
        if (!db || !db->Connected()) return;
        if (db->InTransaction()) db->Rollback();
        exec(*db, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
    }
    void use(Connection& c) {
        exec(c, QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1; SET search_path = %1").arg(schema));
    }
    std::unique_ptr<Connection> other() {
        auto c = openPg(serverText());
        use(*c);
        return c;
    }
    std::unique_ptr<Connection> db;
    QString schema;
};

DatabaseError refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const DatabaseError& e) {
        return e;
    }
    ADD_FAILURE() << "the statement was accepted";
    return DatabaseError(QString());
}

} // namespace

TEST(PgDriver, ConnectFailuresAnswerAtOnceAndNeverShowThePassword) {
    // One password handed over as a parameter, another written into the text.
    const QString password = QStringLiteral("Segredo-Pg-2024"), inText = QStringLiteral("Outro-Segredo-77");
    RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    const QString port = QString::number(refusing.port());
    const QString texts[] = {
        QStringLiteral("host=/nonexistent/patrimonio-socket dbname=erp user=veldo"),
        QStringLiteral("host=127.0.0.1 port=%1 dbname=erp").arg(port),
        QStringLiteral("postgresql://veldo:%1@127.0.0.1:%2/erp").arg(inText, port),
        // libpq quotes a URI it cannot read whole, or the piece of it that it cannot.
        QStringLiteral("postgresql://veldo:%1@[::1/erp").arg(inText),
        QStringLiteral("postgresql://veldo:%1%zz@127.0.0.1/erp").arg(inText),
        QStringLiteral("host=127.0.0.1 port=%1 password='%2' dbname=erp bogus_option=1").arg(port, inText),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        Connection c;
        c.DatabaseName = text;
        c.UserName = QStringLiteral("VELDO");
        c.Password = password;
        QElapsedTimer clock;
        clock.start();
        const DatabaseError e = refusal([&] { c.Open(); });
        EXPECT_LT(clock.elapsed(), 3000) << "a refused connection answers at once";
        EXPECT_FALSE(c.Connected());
        EXPECT_EQ(sqlStateText(e.code()), QStringLiteral("08001"));
        EXPECT_FALSE(e.message().isEmpty());
        for (const QString& shown : {e.message(), e.context(), QString::fromUtf8(e.what())}) {
            EXPECT_FALSE(shown.contains(password)) << shown.toStdString();
            EXPECT_FALSE(shown.contains(inText)) << shown.toStdString();
        }
    }
}

TEST(PgDriver, SqlStatesRoundTripThroughTheirIntegerForm) {
    for (const char* state : {"23505", "42P01", "08001", "0A000", "P0001", "XX000"}) {
        EXPECT_NE(sqlStateCode(state), 0);
        EXPECT_EQ(sqlStateText(sqlStateCode(state)), QString::fromLatin1(state));
    }
    EXPECT_NE(sqlStateCode("23505"), sqlStateCode("23502"));
    EXPECT_EQ(sqlStateCode("2350"), 0);
}

TEST_F(Pg, ConnectionTextGetsATimeoutAndUtf8AndAnOracleStyleUserName) {
    EXPECT_EQ(db->engine(), Engine::PostgreSQL);
    EXPECT_EQ(option(*db, "connect_timeout"), QStringLiteral("5"));
    EXPECT_EQ(option(*db, "client_encoding"), QStringLiteral("UTF8"));

    auto own = openPg(serverText() + QStringLiteral(" connect_timeout=2"));
    EXPECT_EQ(option(*own, "connect_timeout"), QStringLiteral("2")) << "the text's own timeout stays";

    const QString role = QString::fromUtf8(PQuser(static_cast<PGconn*>(db->driver().nativeHandle())));
    ASSERT_EQ(role, role.toLower()) << "the cluster's role is expected in lower case";
    auto upper = openPg(serverText(), role.toUpper());
    EXPECT_EQ(QString::fromUtf8(PQuser(static_cast<PGconn*>(upper->driver().nativeHandle()))), role);
}

TEST_F(Pg, ColumnsAreTypedFromTheirDeclarations) {
    exec(*db, QStringLiteral(
                  "CREATE TABLE tipos (i2 smallint, i4 integer, i8 bigint, n8 numeric(8), n80 numeric(8,0),"
                  " n9 numeric(9), n102 numeric(10,2), n numeric, f8 double precision, f4 real, d date,"
                  " ts timestamp(0), tz timestamptz, v varchar(30), c char(3), t text, b bytea, bo boolean);"
                  "INSERT INTO tipos VALUES (12, -123456, 12345678901, 12345678, -99999999, 123456789,"
                  " 1234.56, 0.1, 0.0025, 0.5, '2024-02-29', '2024-12-31 23:59:58', '2024-06-01 08:30:00',"
                  " 'ação', 'ABC', 'texto longo', '\\x00ff5c78', true);"
                  "INSERT INTO tipos DEFAULT VALUES"));
    const QString sql = QStringLiteral(
        "SELECT t.*, n102 * 2 AS dobro, v || '!' AS junto FROM tipos t ORDER BY i2 NULLS LAST");
    struct Case {
        const char* name;
        FieldType type;
        int size;
        QVariant value;
        bool tableColumn;
    } cases[] = {
        {"I2", FieldType::Integer, 0, qlonglong(12), true},
        {"I4", FieldType::Integer, 0, qlonglong(-123456), true},
        {"I8", FieldType::Float, 0, 12345678901.0, true},
        {"N8", FieldType::Integer, 0, qlonglong(12345678), true},
        {"N80", FieldType::Integer, 0, qlonglong(-99999999), true},
        {"N9", FieldType::Float, 0, 123456789.0, true},
        {"N102", FieldType::Float, 0, 1234.56, true},
        {"N", FieldType::Float, 0, 0.1, true},
        {"F8", FieldType::Float, 0, 0.0025, true},
        {"F4", FieldType::Float, 0, 0.5, true},
        {"D", FieldType::DateTime, 0, QDateTime(QDate(2024, 2, 29), QTime(0, 0)), true},
        {"TS", FieldType::DateTime, 0, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)), true},
        {"TZ", FieldType::DateTime, 0, QDateTime(QDate(2024, 6, 1), QTime(8, 30)), true},
        {"V", FieldType::String, 30, QStringLiteral("ação"), true},
        {"C", FieldType::String, 3, QStringLiteral("ABC"), true},
        {"T", FieldType::Memo, 0, QStringLiteral("texto longo"), true}, // a table's text is a long text
        {"B", FieldType::Blob, 0, QByteArray("\x00\xff\\x", 4), true},
        {"BO", FieldType::Integer, 0, qlonglong(1), true},
        {"DOBRO", FieldType::Float, 0, 2469.12, false},
        {"JUNTO", FieldType::String, 0, QStringLiteral("ação!"), false},
    };

    Query q(db.get());
    q.SetSQL(sql);
    q.Open();
    Chain ch(*db, sql, {});
    ch.cds.Open();
    ASSERT_EQ(q.FieldCount(), int(std::size(cases)));
    ASSERT_EQ(ch.cds.RecordCount(), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        Field* qf = q.FindField(name);
        Field* cf = ch.cds.FindField(name);
        ASSERT_TRUE(qf && cf) << "names folded by the server read in upper case";
        EXPECT_EQ(qf->FieldName(), name);
        for (Field* f : {qf, cf}) {
            EXPECT_EQ(f->DataType(), c.type);
            EXPECT_EQ(f->Size(), c.size);
            EXPECT_EQ(f->Value(), c.value);
        }
        EXPECT_EQ(qf->column().table, c.tableColumn ? QStringLiteral("TIPOS") : QString());
        EXPECT_EQ(qf->column().origin, c.tableColumn ? name : QString());
    }
    q.Next();
    ch.cds.Next();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(q.FieldByName(QString::fromUtf8(c.name))->IsNull());
        EXPECT_TRUE(ch.cds.FieldByName(QString::fromUtf8(c.name))->IsNull());
    }
}

TEST_F(Pg, RowsArriveAsTheServerSendsThem) {
    // Rows before the failing one reach the query: the result was never waited for whole.
    Query failing(db.get());
    failing.SetSQL(QStringLiteral("SELECT n, 1 / (n - 50000) AS q FROM generate_series(1, 60000) n"));
    failing.Open();
    int rows = 1;
    const DatabaseError e = refusal([&] {
        for (failing.Next(); !failing.Eof(); failing.Next())
            ++rows;
    });
    EXPECT_EQ(rows, 49999);
    EXPECT_EQ(sqlStateText(e.code()), QStringLiteral("22012"));
    failing.Close();
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT 7")).toInt(), 7) << "the connection is ready again";
}

TEST_F(Pg, OtherStatementsRunWhileAResultIsStillBeingRead) {
    exec(*db, QStringLiteral("CREATE TABLE visto (n integer)"));
    const QString series = QStringLiteral("SELECT n FROM generate_series(1, 20000) n ORDER BY n");
    Query reading(db.get());
    reading.SetSQL(series);
    reading.Open();
    Chain packets(*db, series, {});
    packets.cds.SetPacketRecords(500);
    packets.cds.Open();
    EXPECT_TRUE(packets.cds.MorePackets());

    qint64 sum = 0;
    int count = 0;
    for (; !reading.Eof(); reading.Next()) {
        const qint64 n = reading.Fields(0)->AsInteger();
        sum += n;
        ++count;
        if (n % 5000 == 1)
            db->ExecSQL(QStringLiteral("INSERT INTO visto VALUES (:n)"), {{QStringLiteral("n"), n}});
        if (n == 7) {
            Query inner(db.get());
            inner.SetSQL(QStringLiteral("SELECT COUNT(*) FROM generate_series(1, 300)"));
            inner.Open();
            EXPECT_EQ(inner.Fields(0)->AsInteger(), 300);
        }
    }
    EXPECT_EQ(count, 20000);
    EXPECT_EQ(sum, qint64(20000) * 20001 / 2);
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT string_agg(n::text, ',' ORDER BY n) FROM visto")).toString(),
              QStringLiteral("1,5001,10001,15001"));

    EXPECT_EQ(packets.cds.RecordCount(), 500);
    packets.cds.Last();
    EXPECT_EQ(packets.cds.RecordCount(), 20000);
    EXPECT_EQ(packets.cds.FieldByName(QStringLiteral("N"))->AsInteger(), 20000);

    // A result left half read is let go, and the statement runs again from its first row.
    Query half(db.get());
    half.SetSQL(series);
    half.Open();
    for (int i = 0; i < 10; ++i)
        half.Next();
    half.First();
    EXPECT_EQ(half.Fields(0)->AsInteger(), 1);
    half.Close();
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT COUNT(*) FROM visto")).toInt(), 4);
}

TEST_F(Pg, ParametersOfEveryKindAndNullRoundTrip) {
    exec(*db, QStringLiteral("CREATE TABLE p (i integer, f numeric(12,4), s varchar(60), d timestamp(0),"
                             " b bytea, n8 numeric(8))"));
    const QString insert = QStringLiteral("INSERT INTO p VALUES (:i, :f, :s, :d, :b, :n8)");
    const QString text = QStringLiteral("O'Brien \\ \"ç\" $1 :x ?");
    const QByteArray bytes("\x00\\x'\xff\x01", 6);
    const QDateTime when(QDate(2023, 1, 31), QTime(13, 45, 59));
    const QVariantMap values[] = {
        {{QStringLiteral("i"), qlonglong(42)},
         {QStringLiteral("f"), 1234.5678},
         {QStringLiteral("s"), text},
         {QStringLiteral("d"), when},
         {QStringLiteral("b"), bytes},
         {QStringLiteral("n8"), 7.0}},
        {{QStringLiteral("i"), QVariant()},
         {QStringLiteral("f"), QVariant()},
         {QStringLiteral("s"), QVariant()},
         {QStringLiteral("d"), QVariant()},
         {QStringLiteral("b"), QVariant()},
         {QStringLiteral("n8"), QVariant()}},
    };
    for (const QVariantMap& v : values)
        EXPECT_EQ(db->ExecSQL(insert, v), 1);

    Query q(db.get());
    q.SetSQL(QStringLiteral("SELECT * FROM p WHERE i = :i AND s = :s AND d = :d AND b = :b"));
    q.ParamByName(QStringLiteral("i")).SetValue(42);
    q.ParamByName(QStringLiteral("s")).SetValue(text);
    q.ParamByName(QStringLiteral("d")).SetValue(when);
    q.ParamByName(QStringLiteral("b")).SetValue(bytes);
    q.Open();
    ASSERT_FALSE(q.Eof()) << "every kind of value found its row";
    EXPECT_EQ(q.FieldByName(QStringLiteral("F"))->Value(), QVariant(1234.5678));
    EXPECT_EQ(q.FieldByName(QStringLiteral("S"))->Value(), QVariant(text));
    EXPECT_EQ(q.FieldByName(QStringLiteral("D"))->Value(), QVariant(when));
    EXPECT_EQ(q.FieldByName(QStringLiteral("B"))->Value(), QVariant(bytes));
    EXPECT_EQ(q.FieldByName(QStringLiteral("N8"))->Value(), QVariant(qlonglong(7)));
    q.Close();
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT COUNT(*) FROM p WHERE i IS NULL AND f IS NULL AND s IS NULL"
                                         " AND d IS NULL AND b IS NULL AND n8 IS NULL"))
                  .toInt(),
              1);

    // A whole double goes into an integer column, as a number typed in a form does.
    EXPECT_EQ(db->ExecSQL(QStringLiteral("UPDATE p SET i = :v WHERE i = 42"), {{QStringLiteral("v"), 43.0}}),
              1);

    // A parameter only compared with NULL has no type to infer from; it reads as text, also
    // inside a transaction, which the first refused attempt must not spoil.
    const QString onlyNull = QStringLiteral("SELECT COUNT(*) FROM p WHERE :x IS NULL");
    db->StartTransaction();
    EXPECT_EQ(db->ExecSQL(insert, values[1]), 1);
    for (const auto& [x, expected] :
         {std::pair{QVariant(), 3}, std::pair{QVariant(QStringLiteral("a")), 0}}) {
        Query n(db.get());
        n.SetSQL(onlyNull);
        n.ParamByName(QStringLiteral("x")).SetValue(x);
        n.Open();
        EXPECT_EQ(n.Fields(0)->AsInteger(), expected);
    }
    db->Commit();
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT COUNT(*) FROM p")).toInt(), 3);
}

TEST_F(Pg, RefusedStatementsCarryTheServersMessageAndSqlState) {
    exec(*db, QStringLiteral("CREATE TABLE u (id integer PRIMARY KEY, nome varchar(10) NOT NULL);"
                             "INSERT INTO u VALUES (1, 'ANA')"));
    struct Case {
        const char* sql;
        const char* state;
        const char* message;
    } cases[] = {
        {"INSERT INTO u VALUES (1, 'OUTRA')", "23505",
         "duplicate key value violates unique constraint \"u_pkey\"\nKey (id)=(1) already exists."},
        {"INSERT INTO u VALUES (2, NULL)", "23502", "null value in column \"nome\""},
        {"INSERT INTO u VALUES (3, 'NOME LONGO DEMAIS')", "22001", "value too long"},
        {"SELEC 1", "42601", "syntax error"},
        {"SELECT * FROM nao_existe", "42P01", "relation \"nao_existe\" does not exist"},
        {"SELECT 1 / (COUNT(*) - 1) FROM u", "22012", "division by zero"},
        {"SELECT CAST(123456 AS NUMERIC(5,2))", "22003", "numeric field overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        const DatabaseError e = refusal([&] { db->ExecSQL(sql); });
        EXPECT_EQ(sqlStateText(e.code()), QString::fromUtf8(c.state));
        EXPECT_EQ(e.code(), sqlStateCode(c.state));
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
        EXPECT_EQ(e.context(), sql);
    }

    // A statement the server cannot prepare is refused alone, as on the other engines; one that
    // fails while running spoils the transaction, and its commit says so instead of keeping nothing.
    db->StartTransaction();
    db->ExecSQL(QStringLiteral("INSERT INTO u VALUES (10, 'DEZ')"));
    refusal([&] { db->ExecSQL(QStringLiteral("SELECT * FROM nao_existe")); });
    db->ExecSQL(QStringLiteral("INSERT INTO u VALUES (11, 'ONZE')"));
    db->Commit();
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT COUNT(*) FROM u WHERE id IN (10, 11)")).toInt(), 2);

    db->StartTransaction();
    db->ExecSQL(QStringLiteral("INSERT INTO u VALUES (12, 'DOZE')"));
    refusal([&] { db->ExecSQL(QStringLiteral("INSERT INTO u VALUES (1, 'DE NOVO')")); });
    const DatabaseError spoilt = refusal([&] { db->Commit(); });
    EXPECT_EQ(sqlStateText(spoilt.code()), QStringLiteral("25P02"));
    db->Rollback();
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT COUNT(*) FROM u WHERE id = 12")).toInt(), 0);
}

TEST_F(Pg, AnUnknownLoginIsRefusedWithTheServersWordsAndWithoutItsPassword) {
    Connection c;
    c.DatabaseName = serverText();
    c.UserName = QStringLiteral("NINGUEM_CADASTRADO");
    c.Password = QStringLiteral("SEGREDO-DO-NINGUEM");
    const DatabaseError e = refusal([&] { c.Open(); });
    EXPECT_TRUE(e.message().contains(u"ninguem_cadastrado")) << e.message().toStdString();
    EXPECT_FALSE(e.message().contains(u"SEGREDO-DO-NINGUEM"));
    EXPECT_FALSE(e.context().contains(u"SEGREDO-DO-NINGUEM"));
    EXPECT_FALSE(c.Connected());
}

TEST_F(Pg, AServerGoneMidSessionIsSaidAtTheNextActionAndItsTransactionIsUndone) {
    exec(*db, QStringLiteral("CREATE TABLE w (id integer PRIMARY KEY)"));
    const int pid = scalar(*db, QStringLiteral("SELECT pg_backend_pid()")).toInt();
    db->StartTransaction();
    db->ExecSQL(QStringLiteral("INSERT INTO w VALUES (1)"));
    // The server ends the session as it does when it is stopped.
    auto admin = other();
    EXPECT_TRUE(scalar(*admin, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)).toBool());
    const DatabaseError e = refusal([&] { db->ExecSQL(QStringLiteral("INSERT INTO w VALUES (2)")); });
    EXPECT_FALSE(e.message().isEmpty());
    EXPECT_TRUE(sqlStateText(e.code()).startsWith(u"57") || sqlStateText(e.code()).startsWith(u"08"))
        << e.message().toStdString() << " " << sqlStateText(e.code()).toStdString();
    EXPECT_THROW(db->Commit(), DatabaseError);
    EXPECT_NO_THROW(db->Rollback()) << "undoing what the server already undid must not fail again";
    EXPECT_EQ(scalar(*admin, QStringLiteral("SELECT COUNT(*) FROM w")).toInt(), 0);
}

TEST_F(Pg, TransactionsCommitAndRollBack) {
    exec(*db, QStringLiteral("CREATE TABLE t (id integer)"));
    auto reader = other();
    db->StartTransaction();
    db->ExecSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(scalar(*reader, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0) << "not yet committed";
    db->Rollback();
    db->StartTransaction(IsolationLevel::Serializable);
    db->ExecSQL(QStringLiteral("INSERT INTO t VALUES (2)"));
    db->Commit();
    EXPECT_EQ(scalar(*reader, QStringLiteral("SELECT string_agg(id::text, ',') FROM t")).toString(),
              QStringLiteral("2"));
}

TEST_F(Pg, ApplyUpdatesStoresEveryRowButTheRefusedOne) {
    // Declared as a real schema is, unquoted (kept lower case); the fields read upper case.
    exec(*db, QStringLiteral("CREATE TABLE pessoa (id integer PRIMARY KEY, nome varchar(20) NOT NULL)"));
    for (const bool callersTransaction : {false, true}) {
        SCOPED_TRACE(callersTransaction ? "inside the caller's transaction" : "in its own transaction");
        exec(*db, QStringLiteral("DELETE FROM pessoa; INSERT INTO pessoa VALUES (1, 'ANA'), (2, 'BRUNO')"));
        Chain ch(*db, QStringLiteral("SELECT * FROM pessoa ORDER BY 1"));
        ch.cds.Open();
        ch.cds.Last();
        ch.cds.Edit();
        ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("BEATRIZ"));
        ch.cds.Post();
        for (const auto& [id, nome] :
             {std::pair{3, "CAIO"}, std::pair{1, "REPETIDA"}, std::pair{4, "DORA"}}) {
            ch.cds.Append();
            ch.cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
            ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QString::fromUtf8(nome));
            ch.cds.Post();
        }
        std::vector<std::pair<UpdateKind, int>> seen;
        ch.cds.OnReconcileError = [&](ClientDataSet&, const DatabaseError& e, UpdateKind k) {
            seen.emplace_back(k, e.code());
            return ReconcileAction::Skip;
        };
        if (callersTransaction) db->StartTransaction();
        EXPECT_EQ(ch.cds.ApplyUpdates(-1), 1);
        if (callersTransaction) db->Commit();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, UpdateKind::Insert);
        EXPECT_EQ(sqlStateText(seen[0].second), QStringLiteral("23505"));
        EXPECT_EQ(ch.cds.ChangeCount(), 1) << "the refused row stays pending";
        EXPECT_EQ(scalar(*other(), QStringLiteral("SELECT string_agg(id || ' ' || nome, ', ' ORDER BY 1)"
                                                  " FROM pessoa"))
                      .toString(),
                  QStringLiteral("1 ANA, 2 BEATRIZ, 3 CAIO, 4 DORA"));
    }
}

TEST_F(Pg, AStatementPreparedBeforeItsTableChangedRunsAgain) {
    exec(*db, QStringLiteral("CREATE TABLE muda (id integer); INSERT INTO muda VALUES (1)"));
    Query q(db.get());
    q.SetSQL(QStringLiteral("SELECT * FROM muda"));
    q.Open();
    EXPECT_EQ(q.FieldCount(), 1);
    q.Close();
    exec(*db, QStringLiteral("ALTER TABLE muda ADD COLUMN extra varchar(5) DEFAULT 'X'"));
    q.Open();
    ASSERT_EQ(q.FieldCount(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("EXTRA"))->AsString(), QStringLiteral("X"));
}

TEST_F(Pg, ErrorsShowTheValuesTypedAsTheyAre) {
    const QString password = QStringLiteral("Segredo-Pg-2024");
    auto c = openPg(serverText(), {}, password);
    use(*c);
    exec(*c, QStringLiteral("CREATE TABLE chave (k varchar(40) PRIMARY KEY)"));
    c->ExecSQL(QStringLiteral("INSERT INTO chave VALUES (:k)"), {{QStringLiteral("k"), password}});
    // The server quotes the offending value back: a value the user typed, shown as typed even
    // where its text is the password's, which stands nowhere in the message.
    for (const char* sql : {"INSERT INTO chave VALUES (:k)", "SELECT CAST(:k AS integer)"}) {
        SCOPED_TRACE(sql);
        const DatabaseError e = refusal([&] {
            c->ExecSQL(QString::fromUtf8(sql), {{QStringLiteral("k"), password}});
        });
        EXPECT_TRUE(e.message().contains(password)) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(u"****")) << e.message().toStdString();
    }
}

TEST_F(Pg, StatementsLetGoAreDeallocatedOnTheServer) {
    // More distinct statements than the connection keeps prepared: the ones it drops must not
    // pile up in the session.
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(scalar(*db, QStringLiteral("SELECT %1").arg(i)).toInt(), i);
    EXPECT_LT(scalar(*db, QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements")).toInt(), 150);
}

TEST_F(Pg, AnOverwriteIsRefusedAfterReadingTheRowLocked) {
    exec(*db, QStringLiteral("CREATE TABLE bem_lock (id integer PRIMARY KEY, descricao varchar(30))"));
    exec(*db, QStringLiteral("INSERT INTO bem_lock VALUES (1, 'MESA'), (2, 'CADEIRA')"));
    Chain ch(*db, QStringLiteral("SELECT * FROM bem_lock ORDER BY 1"));
    ch.provider.RefuseOverwrites = true;
    ch.cds.Open();
    // Another user stores row 2 meanwhile; row 1 is nobody else's.
    exec(*other(), QStringLiteral("UPDATE bem_lock SET descricao = 'DO OUTRO' WHERE id = 2"));
    for (const int row : {1, 2}) {
        ch.cds.SetRecNo(row);
        ch.cds.Edit();
        ch.cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("MINHA"));
        ch.cds.Post();
    }
    int refused = 0;
    ch.cds.OnReconcileError = [&](ClientDataSet&, const DatabaseError&, UpdateKind) {
        ++refused;
        return ReconcileAction::Skip;
    };
    EXPECT_EQ(ch.cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(scalar(*other(), QStringLiteral("SELECT string_agg(descricao, ',' ORDER BY id) FROM bem_lock"))
                  .toString(),
              QStringLiteral("MINHA,DO OUTRO"));
}

// Rows sent ahead without waiting: a refused row is undone alone, wherever it falls among the
// pipeline's syncs, and the rows after it are still stored.
TEST_F(Pg, ApplyUpdatesSentAheadStoresEveryRowButTheRefusedOnes) {
    exec(*db, QStringLiteral("CREATE TABLE lote (id integer PRIMARY KEY, valor integer CHECK (valor >= 0))"));
    constexpr int k = PgConnection::kRowsPerSync;
    const struct {
        const char* name;
        int rows;
        std::vector<int> refused; // ids whose new value the check refuses
        int maxErrors;
    } cases[] = {
        {"row 3 of 10", 10, {3}, -1},
        {"first and last of the syncs' groups, two in a row", 2 * k + 5, {1, k, k + 1, 2 * k, 2 * k + 5}, -1},
        {"every row", 5, {1, 2, 3, 4, 5}, -1},
        {"more refusals than allowed: nothing is stored", 2 * k, {k + 7, k + 9}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(*db,
             QStringLiteral("DELETE FROM lote; INSERT INTO lote SELECT n, 0 FROM generate_series(1, %1) n")
                 .arg(c.rows));
        Chain ch(*db, QStringLiteral("SELECT * FROM lote ORDER BY id"));
        ch.cds.Open();
        for (ch.cds.First(); !ch.cds.Eof(); ch.cds.Next()) {
            const int id = ch.cds.FieldByName(QStringLiteral("ID"))->AsInteger();
            const bool refuse = std::find(c.refused.begin(), c.refused.end(), id) != c.refused.end();
            ch.cds.Edit();
            ch.cds.FieldByName(QStringLiteral("VALOR"))->SetAsInteger(refuse ? -id : id * 10);
            ch.cds.Post();
        }
        std::vector<int> seen;
        ch.cds.OnReconcileError = [&](ClientDataSet& ds, const DatabaseError& e, UpdateKind kind) {
            seen.push_back(ds.FieldByName(QStringLiteral("ID"))->AsInteger());
            EXPECT_EQ(kind, UpdateKind::Modify);
            EXPECT_EQ(sqlStateText(e.code()), QStringLiteral("23514"));
            EXPECT_TRUE(e.message().startsWith(QStringLiteral(
                "new row for relation \"lote\" violates check constraint \"lote_valor_check\"")))
                << e.message().toStdString();
            return ReconcileAction::Skip;
        };
        const bool allowed = c.maxErrors < 0 || int(c.refused.size()) <= c.maxErrors;
        const std::vector<int> expectSeen =
            allowed ? c.refused : std::vector<int>(c.refused.begin(), c.refused.begin() + c.maxErrors + 1);
        EXPECT_EQ(ch.cds.ApplyUpdates(c.maxErrors), int(expectSeen.size()));
        EXPECT_EQ(seen, expectSeen) << "each refused row reaches the handler once, in order";
        EXPECT_EQ(ch.cds.ChangeCount(), allowed ? int(c.refused.size()) : c.rows)
            << "refused rows stay pending";
        QStringList unchanged;
        for (const int id : c.refused)
            unchanged << QString::number(id);
        EXPECT_EQ(scalar(*other(), QStringLiteral("SELECT COUNT(*) FROM lote WHERE valor = id * 10")).toInt(),
                  allowed ? c.rows - int(c.refused.size()) : 0);
        if (allowed) {
            EXPECT_EQ(scalar(*other(), QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM lote"
                                                      " WHERE valor = 0"))
                          .toString(),
                      unchanged.join(u','));
        }
        for (const int id : c.refused) {
            ASSERT_TRUE(ch.cds.Locate(QStringLiteral("ID"), id));
            EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("VALOR"))->AsInteger(), -id)
                << "nothing typed is lost";
        }
    }
}

// One apply mixing inserts, deletes and updates of different columns, refused by the server
// while running or preparing them, or finding no row; then again with the updates checked
// against the stored row first (sent in turn) between rows sent ahead. Refusals keep row order.
TEST_F(Pg, ApplyUpdatesSentAheadKeepsTheOrderOfRowsOfEveryKind) {
    exec(*db, QStringLiteral("CREATE TABLE mistura (id integer PRIMARY KEY, nome varchar(20) NOT NULL,"
                             " valor integer CHECK (valor >= 0))"));
    for (const bool refuseOverwrites : {false, true}) {
        SCOPED_TRACE(refuseOverwrites ? "updates read the row first" : "every row sent ahead");
        exec(*db, QStringLiteral("DELETE FROM mistura;"
                                 "INSERT INTO mistura SELECT n, 'P' || n, n FROM generate_series(1, 300) n"));
        Chain ch(*db, QStringLiteral("SELECT m.*, valor * 2 AS dobro FROM mistura m ORDER BY id"));
        ch.provider.RefuseOverwrites = refuseOverwrites;
        ch.cds.Open();
        // id -> "nome/valor" as the table should hold it afterwards.
        std::map<int, QString> expected;
        for (int id = 1; id <= 300; ++id)
            expected[id] = QStringLiteral("P%1/%1").arg(id);
        for (int id = 1; id <= 300; ++id) {
            ASSERT_TRUE(ch.cds.Locate(QStringLiteral("ID"), id));
            if (id % 3 == 0) {
                ch.cds.Edit();
                ch.cds.FieldByName(QStringLiteral("NOME"))
                    ->SetAsString(id == 36 ? QString() : QStringLiteral("N%1").arg(id));
                // Not a column of the table: the server refuses to prepare the row's statement.
                if (id == 33) ch.cds.FieldByName(QStringLiteral("DOBRO"))->SetAsInteger(1);
                ch.cds.Post();
                if (id != 33 && id != 36) expected[id] = QStringLiteral("N%1/%1").arg(id);
            } else if (id % 3 == 1) {
                ch.cds.Edit();
                ch.cds.FieldByName(QStringLiteral("VALOR"))->SetAsInteger(id == 100 ? -1 : id + 1000);
                ch.cds.Post();
                if (id != 100) expected[id] = QStringLiteral("P%1/%2").arg(id).arg(id + 1000);
            } else if (id % 10 == 2) {
                ch.cds.Delete();
                expected.erase(id);
            }
        }
        for (int id = 301; id <= 420; ++id) {
            const int key = id == 350 ? 5 : id; // 5 is taken
            ch.cds.Append();
            ch.cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(key);
            if (id != 400)
                ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("I%1").arg(id));
            ch.cds.Post();
            if (id != 350 && id != 400) expected[id] = QStringLiteral("I%1/").arg(id);
        }
        // Another user removes a row this apply deletes and one it updates.
        exec(*other(), QStringLiteral("DELETE FROM mistura WHERE id IN (32, 150)"));
        expected.erase(150);

        std::vector<std::tuple<UpdateKind, QString, int>> seen;
        ch.cds.OnReconcileError = [&](ClientDataSet& ds, const DatabaseError& e, UpdateKind kind) {
            seen.emplace_back(kind, sqlStateText(e.code()),
                              ds.FieldByName(QStringLiteral("ID"))->AsInteger());
            return ReconcileAction::Skip;
        };
        EXPECT_EQ(ch.cds.ApplyUpdates(-1), 7);
        const std::vector<std::tuple<UpdateKind, QString, int>> refusals = {
            {UpdateKind::Delete, QString(), 32}, // gone already: refused as changed by another user
            {UpdateKind::Modify, QStringLiteral("42703"), 33},
            {UpdateKind::Modify, QStringLiteral("23502"), 36},
            {UpdateKind::Modify, QStringLiteral("23514"), 100},
            {UpdateKind::Modify, QString(), 150},
            {UpdateKind::Insert, QStringLiteral("23505"), 5},
            {UpdateKind::Insert, QStringLiteral("23502"), 400},
        };
        EXPECT_EQ(seen, refusals);
        EXPECT_EQ(ch.cds.ChangeCount(), 7);
        QStringList want;
        for (const auto& [id, row] : expected)
            want << QStringLiteral("%1 %2").arg(id).arg(row);
        EXPECT_EQ(scalar(*other(), QStringLiteral("SELECT string_agg(id || ' ' || nome || '/' || COALESCE("
                                                  "valor::text, ''), ',' ORDER BY id) FROM mistura"))
                      .toString(),
                  want.join(u','));
    }
}

TEST_F(Pg, EveryWaitEndsWithinItsBound) {
    // Without options, a lock is waited for as long as SQLite's busy wait, a statement some minutes.
    EXPECT_EQ(scalar(*db, QStringLiteral("SHOW lock_timeout")).toString(), QStringLiteral("5s"));
    EXPECT_EQ(scalar(*db, QStringLiteral("SHOW statement_timeout")).toString(), QStringLiteral("5min"));

    exec(*db, QStringLiteral("CREATE TABLE l (id integer PRIMARY KEY, v varchar(10))"));
    exec(*db, QStringLiteral("INSERT INTO l VALUES (1, 'a')"));
    auto holder = other();
    holder->StartTransaction();
    exec(*holder, QStringLiteral("SELECT v FROM l WHERE id = 1 FOR UPDATE"));

    Connection c;
    c.DatabaseName = serverText();
    c.Params[QStringLiteral("BusyTimeout")] = QStringLiteral("200");
    c.Params[QStringLiteral("StatementTimeout")] = QStringLiteral("400");
    c.Open();
    use(c);
    struct Case {
        const char* sql;
        ErrorKind kind;
        const char* message;
    } cases[] = {
        {"UPDATE l SET v = 'b' WHERE id = 1", ErrorKind::Busy,
         "O banco de dados está ocupado por outro usuário; tente novamente"},
        {"SELECT v FROM l WHERE id = 1 FOR UPDATE", ErrorKind::Busy,
         "O banco de dados está ocupado por outro usuário; tente novamente"},
        {"SELECT pg_sleep(60)", ErrorKind::Timeout,
         "O banco de dados não respondeu dentro do tempo limite de 1 segundo(s); o comando foi cancelado e "
         "nada "
         "dele foi gravado"},
    };
    // The window keeps painting meanwhile: what waits in the application's queue is handled.
    struct Window : QObject {
        int updates = 0;
        bool event(QEvent* e) override {
            if (e->type() == QEvent::UpdateRequest) ++updates;
            return QObject::event(e);
        }
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        Window window;
        QCoreApplication::postEvent(&window, new QEvent(QEvent::UpdateRequest));
        QElapsedTimer clock;
        clock.start();
        const DatabaseError e = refusal([&] { c.ExecSQL(QString::fromUtf8(k.sql)); });
        EXPECT_EQ(window.updates, 1);
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(e.kind(), k.kind);
        EXPECT_EQ(e.message(), QString::fromUtf8(k.message));
    }
    // The holder lets go: the same write goes through.
    holder->Rollback();
    EXPECT_EQ(c.ExecSQL(QStringLiteral("UPDATE l SET v = 'b' WHERE id = 1")), 1);
}

TEST_F(Pg, ALostSessionIsReplacedByOneSetUpAlikeAndOnlyWhatIsSafeIsRepeated) {
    exec(*db, QStringLiteral("CREATE TABLE r (id integer PRIMARY KEY)"));
    exec(*db, QStringLiteral("INSERT INTO r VALUES (1), (2)"));
    int setUps = 0, notices = 0;
    db->AfterConnect = [&](Connection& c) {
        ++setUps;
        use(c);
    };
    db->OnRestored = [&] { ++notices; };
    auto admin = other();
    const auto kill = [&] {
        const int pid = scalar(*db, QStringLiteral("SELECT pg_backend_pid()")).toInt();
        ASSERT_TRUE(scalar(*admin, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)).toBool());
        const QString gone = QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = %1").arg(pid);
        while (scalar(*admin, gone).toInt() != 0) {
        }
    };
    const QString count = QStringLiteral("SELECT COUNT(*) FROM r");
    const QString insert = QStringLiteral("INSERT INTO r VALUES (:id)");

    // A read is repeated in the new session, set up as the first one was, and the user is told.
    kill();
    EXPECT_EQ(scalar(*db, count).toInt(), 2);
    EXPECT_EQ(setUps, 1);
    EXPECT_EQ(notices, 1);
    db->ExecSQL(insert, {{QStringLiteral("id"), 3}});

    // A write that reached the server before the loss is not repeated: its outcome is the
    // server's to tell, and the user reads what became of it.
    kill();
    const DatabaseError e = refusal([&] { db->ExecSQL(insert, {{QStringLiteral("id"), 4}}); });
    EXPECT_EQ(e.message(), QStringLiteral("A conexão com o banco de dados foi perdida e foi restabelecida. A "
                                          "operação não foi concluída e nada dela foi gravado; o que estava "
                                          "pendente continua pendente: repita a operação."));
    EXPECT_EQ(setUps, 2);
    EXPECT_EQ(scalar(*admin, count).toInt(), 3);
    db->ExecSQL(insert, {{QStringLiteral("id"), 4}});
    EXPECT_EQ(scalar(*admin, count).toInt(), 4);

    // A transaction lost on its way is undone, and the next one starts in a new session.
    db->StartTransaction();
    db->ExecSQL(insert, {{QStringLiteral("id"), 5}});
    kill();
    EXPECT_THROW(db->ExecSQL(insert, {{QStringLiteral("id"), 6}}), DatabaseError);
    EXPECT_THROW(db->Commit(), DatabaseError);
    EXPECT_NO_THROW(db->Rollback());
    kill();
    db->StartTransaction();
    db->ExecSQL(insert, {{QStringLiteral("id"), 7}});
    db->Commit();
    EXPECT_EQ(
        scalar(*admin, QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM r")).toString(),
        QStringLiteral("1,2,3,4,7"));
    EXPECT_EQ(notices, 2) << "the start of the last transaction went on in a new session";
}

TEST(PgDriver, APasswordIsScrubbedWhereItStandsAndNowhereElse) {
    const QString text = QStringLiteral("host=db password=a dbname=erp");
    struct Case {
        const char* shown;
        const char* scrubbed;
    } cases[] = {
        {"invalid value in \"host=db password=a dbname=erp\"",
         "invalid value in \"host=db password=**** dbname=erp\""},
        {"postgresql://veldo:a@db/erp refused", "postgresql://veldo:****@db/erp refused"},
        {"password authentication failed for user \"a\"", "password authentication failed for user \"a\""},
        {"A conexão com a base falhou", "A conexão com a base falhou"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(scrubPasswords(QString::fromUtf8(k.shown), text, {QStringLiteral("a")}),
                  QString::fromUtf8(k.scrubbed));
}
