// The demo data on PostgreSQL (PATRIMONIO_PG names a server; scripts/pg-cluster starts a private
// one): the same seed gives, table by table, the rows it gives on SQLite; a fill replaces the
// rows of the last one, moves the sequences past its keys and records what it was built with.
// Each test builds the stand-in in a database of its own. Without a server every test skips.
#include "database/Demo.h"
#include "platform/db/Errors.h"
#include "tests/database/StandInDb.h"

#include <QCoreApplication>
#include <QCryptographicHash>

using namespace testdb;

namespace {

QString serverText() {
    return qEnvironmentVariable("PATRIMONIO_PG");
}

std::unique_ptr<Connection> connectTo(const QString& text, const QString& user = {}) {
    auto c = std::make_unique<Connection>();
    c->DatabaseName = text;
    c->UserName = user;
    c->Open();
    return c;
}

// One value as both engines can show it: numbers by their value, dates and text as their text,
// blobs by their bytes.
QString shown(platform::db::Statement& st, int i) {
    switch (st.storage(i)) {
    case Storage::Null:
        return QStringLiteral("null");
    case Storage::Integer:
    case Storage::Float:
        return QString::number(st.columnDouble(i), 'g', 17);
    case Storage::Blob: {
        const std::string_view b = st.columnBlob(i);
        return QString::fromLatin1(QByteArray(b.data(), qsizetype(b.size())).toHex());
    }
    case Storage::Text:
        break;
    }
    const std::string_view t = st.columnText(i);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

struct Table {
    qsizetype rows = 0;
    QByteArray digest;
    QString sample; // the first row in order, for a message
};

// Every table of every owner: its rows in an order of their own, each row's values under their
// column names in name order, so neither the engines' row order nor their column order counts.
QMap<QString, Table> contents(Connection& c, const QStringList& tables) {
    QMap<QString, Table> out;
    for (const QString& table : tables) {
        const auto st = c.driver().prepare(QStringLiteral("SELECT * FROM %1").arg(table));
        QStringList rows;
        while (st->step()) {
            QMap<QString, QString> row;
            for (int i = 0; i < st->columnCount(); ++i)
                row.insert(st->column(i).name.toUpper(), shown(*st, i));
            QStringList cells;
            for (auto [name, value] : row.asKeyValueRange())
                cells << name + u'=' + value;
            rows << cells.join(u'|');
        }
        rows.sort();
        out[table] = {rows.size(),
                      QCryptographicHash::hash(rows.join(u'\n').toUtf8(), QCryptographicHash::Sha256),
                      rows.value(0)};
    }
    return out;
}

QStringList column(Connection& c, const QString& sql) {
    QStringList out;
    const auto st = c.driver().prepare(sql);
    while (st->step())
        out << shown(*st, 0);
    return out;
}

database::DemoOptions options(int assets, quint32 seed) {
    database::DemoOptions o;
    o.assets = assets;
    o.seed = seed;
    return o;
}

class PgDemo : public StandInDb {
protected:
    void SetUp() override {
        if (serverText().isEmpty())
            GTEST_SKIP() << "PATRIMONIO_PG not set: no PostgreSQL server to fill the demo on";
        StandInDb::SetUp();
        admin = connectTo(serverText());
        static int counter = 0;
        name = QStringLiteral("patrimonio_demo_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        exec(*admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        exec(*admin, QStringLiteral("CREATE DATABASE %1").arg(name));
        text = serverText() + QStringLiteral(" dbname=") + name;
        database::createStandIn(text, kPassword);
    }
    void TearDown() override {
        if (admin && admin->Connected())
            exec(*admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    }
    // The owners' tables the stand-in has on PostgreSQL, but for the role's hash, which SQLite
    // keeps in its main file and which is salted apart on each engine anyway.
    QStringList pgTables() {
        auto c = connectTo(text);
        QStringList out =
            column(*c, QStringLiteral("SELECT UPPER(N.NSPNAME || '.' || C.RELNAME) FROM PG_CLASS C"
                                      " JOIN PG_NAMESPACE N ON N.OID = C.RELNAMESPACE"
                                      " WHERE C.RELKIND = 'r' AND N.NSPNAME LIKE 'veldo%'"
                                      " ORDER BY 1"));
        out.removeAll(QStringLiteral("VELDO.PAPEL"));
        return out;
    }
    QStringList sqliteTables() {
        auto c = open();
        QStringList out;
        for (const QString& owner : database::owners())
            for (const QString& t : column(*c, QStringLiteral("SELECT name FROM %1.sqlite_schema WHERE type ="
                                                              " 'table' ORDER BY name")
                                                   .arg(owner)))
                out << owner + u'.' + t;
        out.sort();
        return out;
    }

    std::unique_ptr<Connection> admin;
    QString name;
    QString text;
};

} // namespace

// The same seed and size give, table by table, the rows they give on SQLite, here over an
// earlier fill of another seed and size that leaves nothing behind; the keys set aside for the
// fill are back, and the sequences past what it wrote.
TEST_F(PgDemo, FillReplacesTheLastOneWithTheRowsSQLiteGets) {
    const QString keys =
        QStringLiteral("SELECT COUNT(*) FROM PG_CONSTRAINT K JOIN PG_NAMESPACE N"
                       " ON N.OID = K.CONNAMESPACE WHERE K.CONTYPE = 'f' AND N.NSPNAME LIKE 'veldo%'");
    const QStringList keysBefore = column(*connectTo(text), keys);
    database::fillDemo(text, options(90, 1));
    const auto pg = database::fillDemo(text, options(160, 42));
    const auto lite = database::fillDemo(dir.path(), options(160, 42));
    EXPECT_EQ(pg.vehicles, lite.vehicles);
    EXPECT_EQ(pg.equipment, lite.equipment);
    EXPECT_GT(pg.vehicles, 0);
    EXPECT_GT(pg.equipment, 0);

    EXPECT_EQ(column(*connectTo(text), keys), keysBefore) << "the keys set aside for the fill are back";
    EXPECT_GT(keysBefore.value(0).toInt(), 50);

    const QStringList tables = sqliteTables();
    ASSERT_EQ(pgTables(), tables);
    const auto onPg = contents(*connectTo(text), tables);
    const auto onSqlite = contents(*open(), tables);
    int filled = 0;
    for (const QString& table : tables) {
        SCOPED_TRACE(table.toStdString());
        const Table& p = onPg[table];
        const Table& s = onSqlite[table];
        EXPECT_EQ(p.rows, s.rows);
        EXPECT_EQ(p.digest.toHex(), s.digest.toHex()) << "first row on PostgreSQL: " << p.sample.toStdString()
                                                      << "\nfirst row on SQLite: " << s.sample.toStdString();
        filled += s.rows > 0;
    }
    EXPECT_GT(filled, tables.size() - 3) << "every table the demo fills is compared with rows in it";

    // New rows typed in the forms take keys past everything the demo wrote.
    auto c = connectTo(text);
    const QStringList sequences = column(
        *c, QStringLiteral("SELECT UPPER(N.NSPNAME || '.' || C.RELNAME || '=' || OBJ_DESCRIPTION(C.OID,"
                           " 'pg_class')) FROM PG_CLASS C JOIN PG_NAMESPACE N ON N.OID = C.RELNAMESPACE"
                           " WHERE C.RELKIND = 'S' AND N.NSPNAME LIKE 'veldo%'"));
    ASSERT_GE(sequences.size(), 10);
    int written = 0;
    for (const QString& entry : sequences) {
        const QString sequence = entry.section(u'=', 0, 0);
        for (const QString& target : entry.section(u'=', 1).split(u',')) {
            SCOPED_TRACE((sequence + u' ' + target).toStdString());
            const QStringList p = target.trimmed().split(u'.');
            const double highest =
                column(*c, QStringLiteral("SELECT COALESCE(MAX(%3), 0) FROM %1.%2").arg(p[0], p[1], p[2]))
                    .value(0)
                    .toDouble();
            written += highest > 0;
            const double next =
                column(*c, QStringLiteral("SELECT NEXTVAL('%1')").arg(sequence)).value(0).toDouble();
            EXPECT_GT(next, highest);
        }
    }
    EXPECT_GE(written, 10) << "most of the sequences feed tables the demo fills";
}

// What decides whether a start of the demo reuses the database or fills it again, and the
// module's login seeing the rows through the role, as on a server where the demo is opened.
TEST_F(PgDemo, RecordsWhatItWasBuiltWithAndKeepsItThroughAFailedFill) {
    EXPECT_FALSE(database::builtDemo(text)) << "a stand-in never filled holds no demo";
    EXPECT_FALSE(database::builtDemo(serverText() + QStringLiteral(" dbname=patrimonio_nao_existe")));
    EXPECT_FALSE(database::builtDemo(serverText())) << "a database without the stand-in";

    database::fillDemo(text, options(100, 42));
    ASSERT_TRUE(database::builtDemo(text));
    EXPECT_EQ(database::builtDemo(text)->seed, 42u);
    EXPECT_TRUE(database::demoMatches(text, options(100, 42)));
    EXPECT_FALSE(database::demoMatches(text, options(100, 7686)));
    EXPECT_FALSE(database::demoMatches(text, options(101, 42)));

    exec(*admin, QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'demo')"
                                " THEN CREATE ROLE demo LOGIN; END IF;"
                                " EXCEPTION WHEN duplicate_object THEN NULL; END $$"));
    {
        auto c = connectTo(text, QStringLiteral("DEMO"));
        const auto role = c->dialect().enableRole(QStringLiteral("VELDO_USER"), kPassword);
        c->ExecSQL(role.sql, role.params);
        EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM")).toInt(), 100);
        EXPECT_EQ(
            scalar(*c, QStringLiteral("SELECT COUNT(*) FROM VELDO_RH.FUNCIONARIO WHERE USERNAME = {USER}"))
                .toInt(),
            1);
    }

    exec(*connectTo(text),
         QStringLiteral("CREATE FUNCTION VELDO_FRO.FALHA() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RAISE EXCEPTION 'falha no meio'; END $$;"
                        " CREATE TRIGGER FALHA BEFORE INSERT ON VELDO_FRO.EQUIPAMENTO"
                        " FOR EACH ROW EXECUTE FUNCTION VELDO_FRO.FALHA()"));
    try {
        database::fillDemo(text, options(100, 1));
        ADD_FAILURE() << "the fill went through";
    } catch (const platform::db::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"falha no meio")) << e.message().toStdString();
    }
    ASSERT_TRUE(database::builtDemo(text));
    EXPECT_EQ(database::builtDemo(text)->seed, 42u) << "the record of the last complete fill";
    EXPECT_EQ(scalar(*connectTo(text), QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM")).toInt(), 100);
}

// The fill killed on the server (its transaction undone, the schema left without rows) on a
// database no fill had finished before: the demo says it is incomplete and the module's session
// is refused with that reason. Failed by a trigger half-way, which undoes it the same way.
TEST_F(PgDemo, AFillThatNeverFinishedIsRefusedAsIncomplete) {
    exec(*admin, QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'demo')"
                                " THEN CREATE ROLE demo LOGIN; END IF;"
                                " EXCEPTION WHEN duplicate_object THEN NULL; END $$"));
    const auto enableRole = [&] {
        auto c = connectTo(text, QStringLiteral("DEMO"));
        const auto role = c->dialect().enableRole(QStringLiteral("VELDO_USER"), kPassword);
        c->ExecSQL(role.sql, role.params);
    };
    EXPECT_NO_THROW(enableRole()) << "a stand-in never filled is not refused";
    exec(*connectTo(text),
         QStringLiteral("CREATE FUNCTION VELDO_FRO.FALHA() RETURNS trigger LANGUAGE plpgsql AS"
                        " $$ BEGIN RAISE EXCEPTION 'falha no meio'; END $$;"
                        " CREATE TRIGGER FALHA BEFORE INSERT ON VELDO_FRO.EQUIPAMENTO"
                        " FOR EACH ROW EXECUTE FUNCTION VELDO_FRO.FALHA()"));
    EXPECT_THROW(database::fillDemo(text, options(100, 1)), platform::db::DatabaseError);
    EXPECT_EQ(scalar(*connectTo(text), QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM")).toInt(), 0);
    const auto why = database::incompleteDemo(text);
    ASSERT_TRUE(why);
    EXPECT_TRUE(why->contains(u"não terminou")) << why->toStdString();
    try {
        enableRole();
        ADD_FAILURE() << "a session opened on the half-built demo";
    } catch (const platform::db::DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"O banco de dados está incompleto")) << e.message().toStdString();
    }

    exec(*connectTo(text), QStringLiteral("DROP TRIGGER FALHA ON VELDO_FRO.EQUIPAMENTO"));
    database::fillDemo(text, options(100, 1));
    EXPECT_EQ(database::incompleteDemo(text), std::nullopt);
    EXPECT_NO_THROW(enableRole());
}
