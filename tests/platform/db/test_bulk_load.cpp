// Bulk loads on each engine: SQLite's prepared INSERT and PostgreSQL's held-back COPY give the
// same rows back, and PostgreSQL's held rows reach the server before anything reads them, parents
// before children. PostgreSQL runs where PATRIMONIO_PG names a server; elsewhere it skips.
#include "support/DbFixture.h"

#include <QCoreApplication>

using namespace testdb;

namespace {

struct EngineCase {
    const char* name;
    bool postgres;
};

class BulkLoadTest : public ::testing::TestWithParam<EngineCase> {
protected:
    void SetUp() override {
        if (!GetParam().postgres) {
            db = openDb();
            return;
        }
        const QString server = qEnvironmentVariable("PATRIMONIO_PG");
        if (server.isEmpty()) GTEST_SKIP() << "PATRIMONIO_PG not set: no PostgreSQL server";
        db = std::make_unique<Connection>();
        db->DatabaseName = server;
        db->Open();
        static int counter = 0;
        schema = QStringLiteral("pat_bulk_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        exec(*db, QStringLiteral("CREATE SCHEMA %1; SET search_path = %1").arg(schema));
    }
    void TearDown() override {
        if (schema.isEmpty() || !db || !db->Connected()) return;
        if (db->InTransaction()) db->Rollback();
        exec(*db, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
    }
    bool postgres() const { return GetParam().postgres; }
    // Parent and child tables, the child's key pointing at the parent.
    void family() {
        exec(*db, QStringLiteral("CREATE TABLE PAI (ID INTEGER PRIMARY KEY, NOME VARCHAR(2000));"
                                 "CREATE TABLE FILHO (ID INTEGER PRIMARY KEY, ID_PAI INTEGER NOT NULL"
                                 " REFERENCES PAI (ID), NOME VARCHAR(2000))"));
    }
    qint64 count(const QString& sql) { return scalar(*db, sql).toLongLong(); }

    std::unique_ptr<Connection> db;
    QString schema;
};

} // namespace

TEST_P(BulkLoadTest, ValuesComeBackAsTheyWereHandedOver) {
    exec(*db, postgres()
                  ? QStringLiteral("CREATE TABLE V (ID INTEGER, N NUMERIC, S VARCHAR(100), D TIMESTAMP(0),"
                                   " B BYTEA)")
                  : QStringLiteral("CREATE TABLE V (ID INTEGER, N NUMBER, S VARCHAR2(100), D DATE, B BLOB)"));
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += char(b);
    struct Row {
        double number;
        std::string text;
        std::string blob;
    } rows[] = {
        {0.1, "tab\there", "\x00\x01\xff"},
        {-1234567.89, "new\nline and\r\nreturn", everyByte},
        {2.5e-7, "back\\slash \\N not null", std::string()},
        {1e300, "AÇÚCAR ÔNIBUS – “aspas”", "\\x41"},
        {42, "", "\t\n"},
    };
    {
        auto load = db->driver().bulkLoad(QStringLiteral("V"), {"ID", "N", "S", "D", "B"});
        for (int k = 0; k < int(std::size(rows)); ++k) {
            load->addInt64(k);
            load->addDouble(rows[k].number);
            load->addText(rows[k].text);
            load->addText("2026-12-01 08:30:05");
            load->addBlob(rows[k].blob);
            load->endRow();
        }
        for (int k = 0; k < 5; ++k)
            load->addNull();
        load->endRow();
    }
    auto st = db->driver().prepare(QStringLiteral("SELECT ID, N, S, D, B FROM V ORDER BY ID NULLS LAST"));
    for (int k = 0; k < int(std::size(rows)); ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(st->step());
        EXPECT_EQ(st->columnInt64(0), k);
        EXPECT_EQ(st->columnDouble(1), rows[k].number);
        EXPECT_EQ(st->columnText(2), rows[k].text);
        EXPECT_EQ(st->columnText(3), "2026-12-01 08:30:05");
        EXPECT_EQ(st->columnBlob(4), rows[k].blob);
    }
    ASSERT_TRUE(st->step());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(st->storage(i), Storage::Null) << i;
    EXPECT_FALSE(st->step());
}

// The rows are handed over as a generator writes them: each child after its parent, the two
// tables interleaved, the child's load opened first, past the size at which held rows are sent
// while others are still held, and the loads gone before anything reads the last of them.
TEST_P(BulkLoadTest, RowsArriveParentsFirstBeforeTheNextStatement) {
    family();
    const std::string filler(1000, 'x');
    constexpr int kParents = 12'000;
    {
        auto child = db->driver().bulkLoad(QStringLiteral("FILHO"), {"ID", "ID_PAI", "NOME"});
        auto parent = db->driver().bulkLoad(QStringLiteral("PAI"), {"ID", "NOME"});
        for (int p = 1, c = 0; p <= kParents; ++p) {
            parent->addInt64(p);
            parent->addText(filler);
            parent->endRow();
            // A statement half-way sees every row so far; the child's rows are then held first.
            if (p == kParents / 2) {
                EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAI")), p);
            }
            for (int k = 0; k < 2; ++k) {
                child->addInt64(++c);
                child->addInt64(p);
                child->addText(filler);
                child->endRow();
            }
        }
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FILHO F JOIN PAI P ON P.ID = F.ID_PAI")),
              2 * kParents);

    // A row its key refuses is reported, by whatever sends it.
    EXPECT_THROW(
        {
            auto child = db->driver().bulkLoad(QStringLiteral("FILHO"), {"ID", "ID_PAI", "NOME"});
            child->addInt64(1'000'000);
            child->addInt64(kParents + 1);
            child->addNull();
            child->endRow();
            count(QStringLiteral("SELECT COUNT(*) FROM FILHO"));
        },
        DatabaseError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM FILHO")), 2 * kParents) << "the refused row is gone";
}

TEST_P(BulkLoadTest, RefusalsLeaveTheLoadAndTheTransactionUsable) {
    family();
    db->StartTransaction();
    EXPECT_THROW(db->driver().bulkLoad(QStringLiteral("NAO_EXISTE"), {"ID"}), DatabaseError);
    auto load = db->driver().bulkLoad(QStringLiteral("PAI"), {"ID", "NOME"});
    load->addInt64(1);
    EXPECT_THROW(load->endRow(), DatabaseError) << "one value for two columns";
    load->addInt64(2);
    load->addText("DOIS");
    load->addText("A MAIS");
    EXPECT_THROW(load->endRow(), DatabaseError) << "three values for two columns";
    load->addInt64(3);
    load->addText("TRES");
    load->endRow();
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT NOME FROM PAI")).toString(), QStringLiteral("TRES"));
    db->Commit();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAI")), 1);

    // Held rows belong to the transaction: undone with it.
    db->StartTransaction();
    load->addInt64(4);
    load->addText("QUATRO");
    load->endRow();
    db->Rollback();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PAI")), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, BulkLoadTest,
                         ::testing::Values(EngineCase{"SQLite", false}, EngineCase{"PostgreSQL", true}),
                         [](const auto& test) { return std::string(test.param.name); });
