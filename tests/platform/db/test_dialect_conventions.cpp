// The table-function escape, and what the dialect does before a database has told it how its
// routines are named.
#include "database/StandIn.h"
#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"

#include <gtest/gtest.h>

using namespace platform::db;

namespace {

TEST(DialectTableFunction, ReadsTheRowsOfATableFunctionOnEachEngine) {
    const struct {
        const char* input;
        const char* oracle;
        const char* sqlite;
        const char* postgres;
    } cases[] = {
        {"SELECT P.* FROM {TABLE VELDO_FRO.PKG_PPL.ULTIMA_ACAO(:codigo, {SYSDATE})} P",
         "SELECT P.* FROM TABLE(VELDO_FRO.PKG_PPL.ULTIMA_ACAO(:codigo, SYSDATE)) P",
         "SELECT P.* FROM \"VELDO_FRO.PKG_PPL.ULTIMA_ACAO\"(:codigo, datetime('now','localtime')) P",
         "SELECT P.* FROM VELDO_FRO.PKG_PPL__ULTIMA_ACAO(:codigo, LOCALTIMESTAMP(0)) P"},
        // Routine calls among the arguments are named as anywhere else; no arguments, no list on Oracle.
        {"LEFT JOIN {table veldo.pkg.linhas(veldo.pkg.chave(1))} L ON 1 = 1 JOIN {TABLE VELDO.TODAS} T",
         "LEFT JOIN TABLE(veldo.pkg.linhas(veldo.pkg.chave(1))) L ON 1 = 1 JOIN TABLE(VELDO.TODAS) T",
         "LEFT JOIN \"veldo.pkg.linhas\"(\"veldo.pkg.chave\"(1)) L ON 1 = 1 JOIN \"VELDO.TODAS\"() T",
         "LEFT JOIN veldo.pkg__linhas(veldo.pkg__chave(1)) L ON 1 = 1 JOIN VELDO.TODAS() T"},
    };
    database::installDialectConventions();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const QString input = QString::fromUtf8(c.input);
        EXPECT_EQ(Dialect(Engine::Oracle).expand(input), QString::fromUtf8(c.oracle));
        EXPECT_EQ(Dialect(Engine::SQLite).expand(input), QString::fromUtf8(c.sqlite));
        EXPECT_EQ(Dialect(Engine::PostgreSQL).expand(input), QString::fromUtf8(c.postgres));
    }
    for (const char* bad :
         {"FROM {TABLE}", "FROM {TABLE (1)}", "FROM {TABLE VELDO.F(1) X}", "FROM {TABLE VELDO.F(1}"})
        for (const Engine engine : {Engine::Oracle, Engine::SQLite, Engine::PostgreSQL}) {
            SCOPED_TRACE(bad);
            EXPECT_THROW(Dialect(engine).expand(QString::fromUtf8(bad)), DatabaseError);
        }
}

// Without the stand-in an engine's dialect writes routine names as they stand and has no role
// to enable; Oracle's text never depended on it.
TEST(DialectConventions, UntilADatabaseInstallsItsOwnNamesStayAsWritten) {
    const QString sql = QStringLiteral("{CALL VELDO.PKG_VELDO.SET_EMPRESA(VELDO.FN(:e))}");
    database::uninstallDialectConventions();
    EXPECT_EQ(Dialect(Engine::SQLite).expand(sql), "SELECT VELDO.PKG_VELDO.SET_EMPRESA(VELDO.FN(:e))");
    EXPECT_EQ(Dialect(Engine::PostgreSQL).expand(sql), "SELECT VELDO.PKG_VELDO.SET_EMPRESA(VELDO.FN(:e))");
    EXPECT_EQ(Dialect(Engine::Oracle).expand(sql), "BEGIN VELDO.PKG_VELDO.SET_EMPRESA(VELDO.FN(:e)); END;");
    EXPECT_THROW(Dialect(Engine::SQLite).enableRole("VELDO_USER", "Senha1"), DatabaseError);
    EXPECT_THROW(Dialect(Engine::PostgreSQL).enableRole("VELDO_USER", "Senha1"), DatabaseError);
    EXPECT_EQ(Dialect(Engine::Oracle).enableRole("VELDO_USER", "Senha1").sql,
              "SET ROLE VELDO_USER IDENTIFIED BY Senha1");

    database::installDialectConventions();
    EXPECT_EQ(Dialect(Engine::PostgreSQL).expand(sql), "SELECT VELDO.PKG_VELDO__SET_EMPRESA(VELDO.FN(:e))");
    EXPECT_EQ(Dialect(Engine::Oracle).expand(sql), "BEGIN VELDO.PKG_VELDO.SET_EMPRESA(VELDO.FN(:e)); END;");
}

} // namespace
