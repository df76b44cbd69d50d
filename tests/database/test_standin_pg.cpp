// The stand-in database on PostgreSQL: the same routines as on SQLite, answered by a real server
// (PATRIMONIO_PG names one; scripts/pg-cluster starts a private one): what only the server has
// (typed dates, its role and grants, its constraints and sequences). What both engines share runs
// in the stand-in tests of both. Each test works on a copy of the stand-in, dropped at its end.
// Without a server every test skips.
#include "assets/U_Bem.h"
#include "platform/db/Errors.h"
#include "platform/db/PgDriver.h"
#include "platform/db/Query.h"
#include "tests/database/StandInDb.h"

#include <QCoreApplication>

using namespace testdb;

namespace {

QString serverText() {
    return qEnvironmentVariable("PATRIMONIO_PG");
}

class PgStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        if (serverText().isEmpty())
            GTEST_SKIP() << "PATRIMONIO_PG not set: no PostgreSQL server to build the stand-in on";
        // As the host does at start-up: the dialect learns how the stand-in enables its role.
        database::installRoutines();
        admin = connect(serverText());
        // The logins the tests connect with: no rights of their own on anything.
        ensurePgLogin(QStringLiteral("tester"));
        ensurePgLogin(QStringLiteral("outro"));
        text = newPgDatabase(standInTemplate());
        // The role is the cluster's: a membership an earlier run left behind would open the tables.
        exec(*admin, QStringLiteral("REVOKE veldo_user FROM tester, outro"));
    }

    static std::unique_ptr<Connection> connect(const QString& databaseText, const QString& user = {}) {
        auto c = std::make_unique<Connection>();
        c->DatabaseName = databaseText;
        c->UserName = user;
        c->Open();
        return c;
    }
    // The stand-in's owner, who may write anything: for the rows a test starts from.
    std::unique_ptr<Connection> owner() { return connect(text); }
    // A login as the module connects: the role enabled with its password.
    std::unique_ptr<Connection> open(const QString& user = QStringLiteral("tester")) {
        return openModuleSession(text, user);
    }
    void seedRows() { exec(*owner(), QString::fromUtf8(kSeed)); }

    std::unique_ptr<Connection> admin;
    QString text;
};

} // namespace

TEST_F(PgStandIn, OracleFunctionsGiveOraclesResults) {
    auto c = open();
    // The dates are typed: PostgreSQL does not guess a date from a text the way SQLite's stand-in does.
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"NVL(NULL, 'x')", "x"},
        {"NVL('', 'x')", "x"}, // Oracle has no empty text
        {"NVL('a', 'x')", "a"},
        {"NVL(CAST(NULL AS NUMERIC), 0)", "0"},
        {"NVL2(NULL, 'a', 'b')", "b"},
        {"NVL2(0, 'a', 'b')", "a"},
        {"DECODE(1, 0, 'Sob Demanda', 1, 'Por KM', 'Tempo')", "Por KM"},
        {"DECODE(7, 0, 'Sob Demanda', 1, 'Por KM', 'Tempo')", "Tempo"},
        {"DECODE('I', 'I', 'Inserido', 'E', 'Excluído')", "Inserido"},
        {"DECODE('X', 'I', 'Inserido', 'E', 'Excluído')", "null"},
        {"DECODE(NULL, NULL, 'vazio', 'cheio')", "vazio"},
        {"DECODE(CAST(NULL AS NUMERIC), 1, 'um', 'nada')", "nada"},
        {"DECODE('1', 1, 'um', 'outro')", "um"},
        {"DECODE(2.0, 1, 'um', 2, 'dois', 3, 'tres', 4, 'quatro', 5, 'cinco', 6, 'seis')", "dois"},
        {"DECODE(5, 0, NULL, 5)", "5"}, // a result that is a number stays a number
        {"DECODE(0, 0, NULL, 5)", "null"},
        {"TO_CHAR(3, '09')", " 03"},
        {"TO_CHAR(12, '09')", " 12"},
        {"TO_CHAR(1234.5, 'FM999G999G990D00')", "1.234,50"},
        {"TO_CHAR(1234.5, 'fm9G999G999G990D0')", "1.234,5"},
        {"TO_CHAR(1500, 'fm999G999G999D00')", "1.500,00"},
        {"TO_CHAR(0.5)", ",5"},
        {"TO_CHAR(42)", "42"},
        {"TO_CHAR(TIMESTAMP '2024-03-05 14:07:09', 'DD/MM/YYYY')", "05/03/2024"},
        {"TO_CHAR(TIMESTAMP '2024-03-05 14:07:09', 'DD/MM/YYYY HH24:MI:SS')", "05/03/2024 14:07:09"},
        {"TO_CHAR(TIMESTAMP '2024-03-05 14:07:09')", "05/03/2024"},
        {"TRUNC(TIMESTAMP '2024-03-05 14:07:09')", "05/03/2024"},
        {"TRUNC(TIMESTAMP '2024-03-05 14:07:09', 'MM')", "01/03/2024"},
        {"TRUNC(2.79)", "2"},
        {"TRUNC(-2.79)", "-2"},
        {"TRUNC(2.789, 2)", "2,78"},
        {"SUBSTR('ABCDEF', 0, 2)", "AB"}, // position 0 counts as 1
        {"SUBSTR('ABCDEF', 1, 2)", "AB"},
        {"SUBSTR('ABCDEF', 3)", "CDEF"},
        {"SUBSTR('ABCDEF', -2, 5)", "EF"},
        {"SUBSTR('ABCDEF', 9, 2)", "null"},
        {"SUBSTR('ABCDEF', 2, 0)", "null"},
        {"SUBSTR('AÇÃO', 2, 2)", "ÇÃ"},
        {"TO_DATE('01/03/2024', 'DD/MM/YYYY')", "01/03/2024"},
        {"TO_DATE('31/12/2024 23:59:58', 'DD/MM/YYYY HH24:MI:SS')", "31/12/2024 23:59:58"},
        {"LAST_DAY(TO_DATE('01/02/2024', 'DD/MM/YYYY'))", "29/02/2024"},
        {"ADD_MONTHS(TIMESTAMP '2024-01-31 00:00:00', 1)", "29/02/2024"},
        {"ADD_MONTHS(TIMESTAMP '2024-02-29 00:00:00', 1)", "31/03/2024"}, // the end stays the end
        {"ADD_MONTHS(TIMESTAMP '2024-12-15 08:00:00', 1)", "15/01/2025 08:00:00"},
        {"veldo.primeiro_dia_mes(TIMESTAMP '2024-03-15 10:30:00')", "01/03/2024"},
        {"veldo.primeiro_dia_mes(NULL)", "null"},
        {"VELDO.SO_NUMERO('12.345.678/0001-90')", "12345678000190"},
        {"VELDO.SO_NUMERO('sem números')", "null"},
        {"VELDO.SO_NUMERO(1234)", "1234"},
        {"SUBSTR(VELDO.SO_NUMERO('123.456.789-09'), 1, 3)", "123"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(one(*c, QString::fromUtf8(k.expression)), QString::fromUtf8(k.expected)) << k.expression;

    EXPECT_FALSE(
        errorOf(*c, QStringLiteral("SELECT TO_DATE('31/02/2024', 'DD/MM/YYYY') FROM DUAL")).isEmpty());
    EXPECT_FALSE(errorOf(*c, QStringLiteral("SELECT veldo.primeiro_dia_mes('ontem') FROM DUAL")).isEmpty());
    // The call the save rules make, reading through the configuration row.
    EXPECT_EQ(
        rows(*c,
             QStringLiteral("select veldo.primeiro_dia_mes(:data) primeiro_dia_mes from veldo.config_veldo"),
             {{"data", QDateTime(QDate(2024, 3, 15), QTime(0, 0))}}),
        QStringList{"01/03/2024"});
    // One parameter both compared with a number and given as the result: taken as the number.
    for (const int p : {0, 7})
        EXPECT_EQ(rows(*c, QStringLiteral("SELECT DECODE(:p, 0, NULL, :p) FROM DUAL"), {{"p", p}}),
                  QStringList{p ? QStringLiteral("7") : QStringLiteral("null")});
}

TEST_F(PgStandIn, TheRoleOpensTheTablesOnlyWithItsPasswordWhichNoMessageShows) {
    seedRows();
    const QString enabled = QStringLiteral("SELECT DBMS_SESSION.IS_ROLE_ENABLED('VELDO_USER') FROM DUAL");
    const QStringList tables = {QStringLiteral("VELDO_FIS.BEM"), QStringLiteral("VELDO.CONFIG_VELDO"),
                                QStringLiteral("VELDO_FRO.EQUIPAMENTO"), QStringLiteral("VELDO.PAPEL")};
    auto c = connect(text, QStringLiteral("tester"));
    const auto wrong =
        c->dialect().enableRole(QStringLiteral("VELDO_USER"), QStringLiteral("SENHAERRADA123"));
    EXPECT_FALSE(wrong.sql.contains(u"SENHAERRADA123")) << qPrintable(wrong.sql); // bound, not written
    const QString message = errorOf(*c, wrong.sql, wrong.params);
    EXPECT_TRUE(message.contains(u"VELDO_USER")) << qPrintable(message);
    EXPECT_FALSE(message.contains(u"SENHAERRADA123")) << qPrintable(message);
    EXPECT_EQ(scalar(*c, enabled).toInt(), 0);
    for (const QString& table : tables) {
        const QString denied = errorOf(*c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        EXPECT_TRUE(denied.contains(u"permission denied")) << qPrintable(table) << ": " << qPrintable(denied);
        EXPECT_FALSE(denied.contains(u"SENHAERRADA123")) << qPrintable(denied);
    }

    const auto right = c->dialect().enableRole(QStringLiteral("VELDO_USER"), kPassword);
    EXPECT_FALSE(right.sql.contains(kPassword));
    EXPECT_EQ(errorOf(*c, right.sql, right.params), QString());
    EXPECT_EQ(scalar(*c, enabled).toInt(), 1);
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM")).toInt(), 7);
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM VELDO.CONFIG_VELDO")).toInt(), 1);
    // The role's rights never include the hash.
    EXPECT_TRUE(
        errorOf(*c, QStringLiteral("SELECT COUNT(*) FROM VELDO.PAPEL")).contains(u"permission denied"));

    // Another session of the same login has not enabled it, and the login did not keep the role.
    auto later = connect(text, QStringLiteral("tester"));
    EXPECT_EQ(scalar(*later, enabled).toInt(), 0);
    EXPECT_TRUE(
        errorOf(*later, QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM")).contains(u"permission denied"));
    EXPECT_EQ(
        scalar(*admin, QStringLiteral("SELECT COUNT(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = "
                                      "m.roleid JOIN pg_roles u ON u.oid = m.member"
                                      " WHERE r.rolname = 'veldo_user' AND u.rolname = 'tester'"))
            .toInt(),
        0);

    // The stored hash is not the password, and building again with another password replaces it,
    // keeping the rows.
    EXPECT_EQ(rows(*owner(),
                   QStringLiteral("SELECT COUNT(*) FROM VELDO.PAPEL WHERE HASH = :p"
                                  " OR POSITION(CONVERT_TO(:p, 'UTF8') IN SAL) > 0"),
                   {{"p", kPassword}}),
              QStringList{"0"});
    database::createStandIn(text, QStringLiteral("OUTRASENHA"));
    auto d = connect(text, QStringLiteral("tester"));
    EXPECT_FALSE(errorOf(*d, right.sql, right.params).isEmpty());
    EXPECT_EQ(errorOf(*d, right.sql, {{"password", "OUTRASENHA"}}), QString());
    EXPECT_EQ(scalar(*d, QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM")).toInt(), 7);
}

TEST_F(PgStandIn, TheServerRefusesASecondAssetWithTheSameCodeInACompany) {
    seedRows();
    auto c = open();
    const QString insert =
        QStringLiteral("INSERT INTO VELDO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, DESCRICAO, "
                       "ID_CATEGORIA, ID_MODELO_BEM,"
                       " DATA_AQUISICAO) VALUES (:id, :empresa, :codigo, 'REPETIDO', 1, 1, :data)");
    const QDateTime day(QDate(2024, 1, 2), QTime(0, 0));
    try {
        c->ExecSQL(insert, {{"id", 100.0}, {"empresa", 1.0}, {"codigo", 1001.0}, {"data", day}});
        ADD_FAILURE() << "a second asset 1001 in company 1 was accepted";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), sqlStateCode("23505")) << qPrintable(e.message());
        EXPECT_EQ(e.duplicateKey(), QStringLiteral("UK_BEM_CODIGO_EMPRESA")) << qPrintable(e.message());
    }
    // The same code in another company is another asset.
    EXPECT_EQ(errorOf(*c, insert, {{"id", 101.0}, {"empresa", 2.0}, {"codigo", 1001.0}, {"data", day}}),
              QString());
    EXPECT_EQ(
        scalar(*c, QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM WHERE CODIGO_BEM = 1001")).toInt(), 2);
}

TEST_F(PgStandIn, TriggersFillWhatTheWritingProgramLeftOut) {
    seedRows();
    auto c = open();
    exec(*c,
         QStringLiteral(
             "UPDATE VELDO_FIS.BEM SET ID_LOCAL = 2, RESPONSAVEL = 'JOAO' WHERE ID_BEM = 1;"
             "UPDATE VELDO_FIS.BEM SET DATA_BAIXA = TIMESTAMP '2024-09-01 00:00:00' WHERE ID_BEM = 2;"
             "INSERT INTO VELDO_FIS.CONTA_CORRENTE_CIAP (ID_CONTA_CORRENTE_CIAP, ID_BEM, NUMERO_PARCELA, "
             "ANO, MES,"
             " VALOR) VALUES (1, 1, 1, 2024, 7, 10);"
             "INSERT INTO VELDO_FIS.BEM_AGREGADO (ID_BEM_AGREGADO, ID_BEM, ID_AGREGADO) VALUES (1, 2, 1);"));
    const struct {
        const char* sql;
        QStringList expected;
    } cases[] = {
        {"SELECT NOME_CAMPO, VALOR_ANTERIOR, VALOR_ATUAL, USUARIO, TIPO FROM VELDO_FIS.HISTORICO_BEM"
         " WHERE ID_BEM = 1 ORDER BY ID_HISTORICO_BEM",
         {"ID_LOCAL|1|2|TESTER|3", "RESPONSAVEL|null|JOAO|TESTER|3"}},
        {"SELECT USUARIO_BAIXA FROM VELDO_FIS.BEM WHERE ID_BEM = 2", {"TESTER"}},
        {"SELECT TO_CHAR(DATA_REFERENCIA, 'DD/MM/YYYY') FROM VELDO_FIS.CONTA_CORRENTE_CIAP", {"01/07/2024"}},
        {"SELECT TO_CHAR(DATA_ATIVACAO, 'DD/MM/YYYY'), VALOR_BASE_DEPRECIACAO FROM VELDO_FIS.BEM_AGREGADO",
         {"10/01/2023|1000"}},
        {"SELECT USUARIO_CRIACAO FROM VELDO_FIS.BEM_AGREGADO", {"TESTER"}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(rows(*c, QString::fromUtf8(k.sql)), k.expected) << k.sql;
}

// The asset list form's statement, as the form sends it, reads both branches with the user's
// visibility, as on SQLite; {USER} is the login, not the role the session set up enabled.
// Keys written by hand (demo data, imports) move the sequences that feed their columns past them.
TEST_F(PgStandIn, SequencesCatchUpWithKeysWrittenByHand) {
    seedRows();
    auto c = open();
    const QString next = QStringLiteral("SELECT {NEXTVAL %1} FROM DUAL");
    EXPECT_EQ(scalar(*c, next.arg(QStringLiteral("VELDO_FIS.SQ_BEM_AGREGADO"))).toInt(), 1);
    database::syncSequences(*c);
    const struct {
        const char* sequence;
        int expected;
    } cases[] = {
        {"VELDO_FIS.SQ_BEM", 8},             // asset keys 1 to 7
        {"VELDO_FRO.SQ_EQUIPAMENTO", 1008},  // two targets: asset codes up to 1007, vehicles up to 1002
        {"VELDO_FIS.SQ_BEM_AGREGADO", 2},    // no rows, but value 1 was handed out already
        {"VELDO_FIS.SQ_BEM_REAVALIACAO", 1}, // no rows, never used
    };
    for (const auto& k : cases)
        EXPECT_EQ(scalar(*c, next.arg(QString::fromLatin1(k.sequence))).toInt(), k.expected) << k.sequence;
}
