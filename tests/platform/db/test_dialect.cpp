/*
 * Checks, by exact string comparison and without opening a connection, how one SQL text is
 * rewritten for Oracle, SQLite and PostgreSQL. Brace escapes and dotted routine calls go through
 * expand(), while named parameters go through parseParameters(), whose text
 * positionalPlaceholders() can then reduce to bare marks. The remaining tests cover the statement
 * that enables a role, single placeholders, quoted column names and the row-locking clause. The
 * expected SQLite and PostgreSQL spellings of package routines and of the role call depend on the
 * conventions that the StandInConventions environment installs before the first test runs.
 */
#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace platform::db;

namespace {

// Used by the tests whose expectation is the same whatever the engine. An engine left out of this
// list would silently go unchecked there.
const Engine allEngines[] = {Engine::Oracle, Engine::SQLite, Engine::PostgreSQL};

// Gives the engine a readable label for SCOPED_TRACE, so that a failure inside a nested loop says
// which engine it came from.
const char* engineName(Engine engine) {
    switch (engine) {
    case Engine::Oracle:
        return "Oracle";
    case Engine::SQLite:
        return "SQLite";
    case Engine::PostgreSQL:
        return "PostgreSQL";
    }
    // Reached only by a value outside the three enumerators. The switch has no default, which lets
    // a compiler that checks enum switches report an engine added without a label.
    return "?";
}

// One input with the exact text expected from each engine. Fill all four columns in a new row: an
// omitted pointer is null, QString::fromUtf8 turns it into a null string, and the test would then
// expect empty SQL.
struct ExpandCase {
    const char* input;
    const char* oracle;
    const char* sqlite;
    const char* postgres;
};

// The Oracle column is the text the system has always sent; it must not change by a byte.
const ExpandCase expandCases[] = {
    {"SELECT {NEXTVAL VELDO_FIS.SQ_BEM} SEQUENCIAL FROM DUAL",
     "SELECT VELDO_FIS.SQ_BEM.NEXTVAL SEQUENCIAL FROM DUAL",
     "SELECT NEXTVAL('VELDO_FIS.SQ_BEM') SEQUENCIAL FROM DUAL",
     "SELECT nextval('VELDO_FIS.SQ_BEM') SEQUENCIAL FROM DUAL"},
    {"SELECT { nextval veldo_fis.sq_bem#2 } FROM DUAL", "SELECT veldo_fis.sq_bem#2.NEXTVAL FROM DUAL",
     "SELECT NEXTVAL('veldo_fis.sq_bem#2') FROM DUAL", "SELECT nextval('veldo_fis.sq_bem#2') FROM DUAL"},
    {"SELECT {SYSDATE} AGORA, {User} USUARIO FROM DUAL", "SELECT SYSDATE AGORA, USER USUARIO FROM DUAL",
     "SELECT datetime('now','localtime') AGORA, USER() USUARIO FROM DUAL",
     "SELECT LOCALTIMESTAMP(0) AGORA, UPPER(SESSION_USER) USUARIO FROM DUAL"},
    {"{CALL VELDO.PKG_VELDO.SET_EMPRESA(:empresa)}", "BEGIN VELDO.PKG_VELDO.SET_EMPRESA(:empresa); END;",
     "SELECT \"VELDO.PKG_VELDO.SET_EMPRESA\"(:empresa)", "SELECT VELDO.PKG_VELDO__SET_EMPRESA(:empresa)"},
    {"{CALL VELDO.SET_NLS_PARAMETERS}", "BEGIN VELDO.SET_NLS_PARAMETERS; END;",
     "SELECT \"VELDO.SET_NLS_PARAMETERS\"()", "SELECT VELDO.SET_NLS_PARAMETERS()"},
    // Arguments are copied as written, but nested escapes and routine calls inside them still expand.
    {"{call VELDO.PKG_BEM.BAIXAR(:id, NVL(:data, {SYSDATE}), 'a)}b', veldo.pkg_x.fn(:y))}",
     "BEGIN VELDO.PKG_BEM.BAIXAR(:id, NVL(:data, SYSDATE), 'a)}b', veldo.pkg_x.fn(:y)); END;",
     "SELECT \"VELDO.PKG_BEM.BAIXAR\"(:id, NVL(:data, datetime('now','localtime')), 'a)}b', "
     "\"veldo.pkg_x.fn\"(:y))",
     "SELECT VELDO.PKG_BEM__BAIXAR(:id, NVL(:data, LOCALTIMESTAMP(0)), 'a)}b', veldo.pkg_x__fn(:y))"},
    {"SELECT {FN VELDO.PKG_VELDO.GET_NO_INSERT} FROM DUAL", "SELECT VELDO.PKG_VELDO.GET_NO_INSERT FROM DUAL",
     "SELECT \"VELDO.PKG_VELDO.GET_NO_INSERT\"() FROM DUAL",
     "SELECT VELDO.PKG_VELDO__GET_NO_INSERT() FROM DUAL"},
    {"SELECT * FROM VELDO_FIS.BEM WHERE {EMPTY}", "SELECT * FROM VELDO_FIS.BEM WHERE ROWNUM = 0",
     "SELECT * FROM VELDO_FIS.BEM WHERE 1 = 0", "SELECT * FROM VELDO_FIS.BEM WHERE 1 = 0"},
    {"{BEGIN}\n UPDATE VELDO_FIS.BEM SET DATA_BAIXA = NULL WHERE ID_BEM = :ID_BEM; \n{END}",
     "BEGIN\n UPDATE VELDO_FIS.BEM SET DATA_BAIXA = NULL WHERE ID_BEM = :ID_BEM; \nEND;",
     "\n UPDATE VELDO_FIS.BEM SET DATA_BAIXA = NULL WHERE ID_BEM = :ID_BEM; \n",
     "\n UPDATE VELDO_FIS.BEM SET DATA_BAIXA = NULL WHERE ID_BEM = :ID_BEM; \n"},
    {"SELECT COUNT(*) FROM (SELECT 1 X FROM DUAL) {ALIAS T}", "SELECT COUNT(*) FROM (SELECT 1 X FROM DUAL) ",
     "SELECT COUNT(*) FROM (SELECT 1 X FROM DUAL) ", "SELECT COUNT(*) FROM (SELECT 1 X FROM DUAL)  T "},
    {"SELECT * FROM (SELECT 1 X FROM DUAL){ALIAS}", "SELECT * FROM (SELECT 1 X FROM DUAL)",
     "SELECT * FROM (SELECT 1 X FROM DUAL)", "SELECT * FROM (SELECT 1 X FROM DUAL) DT "},
    {"WHERE B.DATA <= {ENDOFDAY :DATA_FINAL}", "WHERE B.DATA <= :DATA_FINAL + 0.99999",
     "WHERE B.DATA <= datetime(:DATA_FINAL, '+86399 seconds')",
     "WHERE B.DATA <= (CAST(:DATA_FINAL AS TIMESTAMP) + interval '86399 seconds')"},
    {"WHERE B.DATA <= {ENDOFDAY TRUNC({SYSDATE})}", "WHERE B.DATA <= TRUNC(SYSDATE) + 0.99999",
     "WHERE B.DATA <= datetime(TRUNC(datetime('now','localtime')), '+86399 seconds')",
     "WHERE B.DATA <= (CAST(TRUNC(LOCALTIMESTAMP(0)) AS TIMESTAMP) + interval '86399 seconds')"},
    {"WITH {RECURSIVE} T (N) AS (SELECT 1 FROM DUAL)", "WITH  T (N) AS (SELECT 1 FROM DUAL)",
     "WITH RECURSIVE T (N) AS (SELECT 1 FROM DUAL)", "WITH RECURSIVE T (N) AS (SELECT 1 FROM DUAL)"},

    // Routine calls written directly in the statement.
    {"select veldo.primeiro_dia_mes(:data) primeiro_dia_mes from veldo.config_veldo",
     "select veldo.primeiro_dia_mes(:data) primeiro_dia_mes from veldo.config_veldo",
     "select \"veldo.primeiro_dia_mes\"(:data) primeiro_dia_mes from veldo.config_veldo",
     "select veldo.primeiro_dia_mes(:data) primeiro_dia_mes from veldo.config_veldo"},
    {"SELECT NVL(X,0) FROM VELDO_FIS.BEM B WHERE VELDO.PERMISSAO_EMPRESA(B.CODIGO_EMPRESA) = 1",
     "SELECT NVL(X,0) FROM VELDO_FIS.BEM B WHERE VELDO.PERMISSAO_EMPRESA(B.CODIGO_EMPRESA) = 1",
     "SELECT NVL(X,0) FROM VELDO_FIS.BEM B WHERE \"VELDO.PERMISSAO_EMPRESA\"(B.CODIGO_EMPRESA) = 1",
     "SELECT NVL(X,0) FROM VELDO_FIS.BEM B WHERE VELDO.PERMISSAO_EMPRESA(B.CODIGO_EMPRESA) = 1"},
    {"SELECT VELDO.PKG_VELDO.GET_EMPRESA(VELDO.FN(1)) FROM DUAL",
     "SELECT VELDO.PKG_VELDO.GET_EMPRESA(VELDO.FN(1)) FROM DUAL",
     "SELECT \"VELDO.PKG_VELDO.GET_EMPRESA\"(\"VELDO.FN\"(1)) FROM DUAL",
     "SELECT VELDO.PKG_VELDO__GET_EMPRESA(VELDO.FN(1)) FROM DUAL"},
    {"INSERT INTO VELDO_FIS.BEM(ID_BEM) VALUES (1)", "INSERT INTO VELDO_FIS.BEM(ID_BEM) VALUES (1)",
     "INSERT INTO VELDO_FIS.BEM(ID_BEM) VALUES (1)", "INSERT INTO VELDO_FIS.BEM(ID_BEM) VALUES (1)"},
    // A comment does not separate the keyword from its table; the keyword covers one name only.
    {"insert into /*bens*/ veldo_fis.bem(id_bem) select veldo.pkg.novo_id(1) from dual",
     "insert into /*bens*/ veldo_fis.bem(id_bem) select veldo.pkg.novo_id(1) from dual",
     "insert into /*bens*/ veldo_fis.bem(id_bem) select \"veldo.pkg.novo_id\"(1) from dual",
     "insert into /*bens*/ veldo_fis.bem(id_bem) select veldo.pkg__novo_id(1) from dual"},
    {"ALTER TABLE A.B ADD FOREIGN KEY (X) REFERENCES VELDO.EMPRESA(CODIGO)",
     "ALTER TABLE A.B ADD FOREIGN KEY (X) REFERENCES VELDO.EMPRESA(CODIGO)",
     "ALTER TABLE A.B ADD FOREIGN KEY (X) REFERENCES VELDO.EMPRESA(CODIGO)",
     "ALTER TABLE A.B ADD FOREIGN KEY (X) REFERENCES VELDO.EMPRESA(CODIGO)"},
    // Not calls: a blank before '(', one or four parts, a quoted chain or part, a bind variable.
    {"SELECT VELDO.FN (1), NVL(1,2), A.B.C.D(1), \"VELDO.FN\"(1), \"VELDO\".PKG.FN(1), :NEW.X(1) FROM DUAL",
     "SELECT VELDO.FN (1), NVL(1,2), A.B.C.D(1), \"VELDO.FN\"(1), \"VELDO\".PKG.FN(1), :NEW.X(1) FROM DUAL",
     "SELECT VELDO.FN (1), NVL(1,2), A.B.C.D(1), \"VELDO.FN\"(1), \"VELDO\".PKG.FN(1), :NEW.X(1) FROM DUAL",
     "SELECT VELDO.FN (1), NVL(1,2), A.B.C.D(1), \"VELDO.FN\"(1), \"VELDO\".PKG.FN(1), :NEW.X(1) FROM DUAL"},

    // Quotes and comments are left alone, braces in them included.
    {"SELECT 'it''s {SYSDATE} veldo.fn(1) {' A, \"B {USER}\" /*PRG# 7686*/ -- {EMPTY} veldo.fn(2)\n"
     "FROM DUAL /* {ALIAS} veldo.fn(3) */",
     "SELECT 'it''s {SYSDATE} veldo.fn(1) {' A, \"B {USER}\" /*PRG# 7686*/ -- {EMPTY} veldo.fn(2)\n"
     "FROM DUAL /* {ALIAS} veldo.fn(3) */",
     "SELECT 'it''s {SYSDATE} veldo.fn(1) {' A, \"B {USER}\" /*PRG# 7686*/ -- {EMPTY} veldo.fn(2)\n"
     "FROM DUAL /* {ALIAS} veldo.fn(3) */",
     "SELECT 'it''s {SYSDATE} veldo.fn(1) {' A, \"B {USER}\" /*PRG# 7686*/ -- {EMPTY} veldo.fn(2)\n"
     "FROM DUAL /* {ALIAS} veldo.fn(3) */"},
    {"/*PRG# 7686*/SELECT {SYSDATE} FROM DUAL", "/*PRG# 7686*/SELECT SYSDATE FROM DUAL",
     "/*PRG# 7686*/SELECT datetime('now','localtime') FROM DUAL",
     "/*PRG# 7686*/SELECT LOCALTIMESTAMP(0) FROM DUAL"},
};

// Blanks count in these comparisons. {ALIAS T} becomes " T " on PostgreSQL, so after the blank
// already in the text there are two, and {RECURSIVE} vanishes on Oracle leaving two blanks behind
// WITH. The end of a day is reached by adding to midnight: 86399 seconds is 24 * 3600 - 1, giving
// 23:59:59, and Oracle's 0.99999 of a day is 86399.136 seconds, which falls within that same
// second.
TEST(DialectExpand, ExpandsEscapesAndRoutineCallsPerEngine) {
    for (const ExpandCase& c : expandCases) {
        SCOPED_TRACE(c.input);
        // The table holds UTF-8 bytes, so both the input and the expected texts are decoded the
        // same way before they are compared.
        const QString input = QString::fromUtf8(c.input);
        // EXPECT rather than ASSERT keeps the loop going, so one run shows every engine and every
        // row that differs.
        EXPECT_EQ(Dialect(Engine::Oracle).expand(input), QString::fromUtf8(c.oracle));
        EXPECT_EQ(Dialect(Engine::SQLite).expand(input), QString::fromUtf8(c.sqlite));
        EXPECT_EQ(Dialect(Engine::PostgreSQL).expand(input), QString::fromUtf8(c.postgres));
    }
}

TEST(DialectExpand, MalformedEscapesThrowOnEveryEngine) {
    const char* malformed[] = {
        "SELECT {FOO} FROM DUAL",
        "SELECT {} FROM DUAL",
        "SELECT {SYSDATE FROM DUAL",
        "SELECT '}' FROM DUAL WHERE {EMPTY",
        "SELECT {SYSDATE /* } */ FROM DUAL",
        "SELECT {NEXTVAL} FROM DUAL",
        "SELECT {NEXTVAL VELDO.SQ BEM} FROM DUAL",
        "SELECT {NEXTVAL 'VELDO.SQ_BEM'} FROM DUAL",
        "SELECT {NEXTVAL VELDO..SQ_BEM} FROM DUAL",
        "SELECT {NEXTVAL VELDO.SQ_BEM;DROP} FROM DUAL",
        "SELECT {SYSDATE - 1} FROM DUAL",
        "{CALL}",
        "{CALL (1)}",
        "{CALL VELDO.PROC(:a}",
        "{CALL VELDO.PROC(:a) + 1}",
        "{CALL VELDO.PROC :a}",
        "SELECT {FN VELDO.FN(1)} FROM DUAL",
        "SELECT * FROM (SELECT 1 FROM DUAL) {ALIAS A B}",
        "WHERE DATA <= {ENDOFDAY}",
        "WHERE DATA <= {ENDOFDAY {BOGUS}}",
        "WITH {RECURSIVE T} T (N) AS (SELECT 1 FROM DUAL)",
    };
    for (const char* sql : malformed)
        for (const Engine engine : allEngines) {
            SCOPED_TRACE(std::string(sql) + " on " + engineName(engine));
            // The exception type matters: anything other than DatabaseError fails the case too.
            EXPECT_THROW(Dialect(engine).expand(QString::fromUtf8(sql)), DatabaseError);
        }
}

// The message must quote the escape with its braces, while context() must carry the whole
// statement unchanged. A try block is used because EXPECT_THROW would not hand over the exception
// to inspect.
TEST(DialectExpand, ErrorNamesTheOffendingEscapeAndStatement) {
    const QString sql = QStringLiteral("SELECT {NOW} FROM DUAL");
    try {
        Dialect(Engine::Oracle).expand(sql);
        // Without this the test would pass when expand() throws nothing, since the checks sit in
        // the handler.
        FAIL() << "expected DatabaseError";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("{NOW}"))) << e.what();
        EXPECT_EQ(e.context(), sql);
    }
}

// Oracle's SET ROLE accepts no bind variables, so the password has to be part of the text and the
// parameter map stays empty.
TEST(DialectEnableRole, OracleWritesAPlainPasswordIntoTheText) {
    const Dialect::Statement s = Dialect(Engine::Oracle).enableRole("VELDO_USER", "Senha2024");
    EXPECT_EQ(s.sql, "SET ROLE VELDO_USER IDENTIFIED BY Senha2024");
    EXPECT_TRUE(s.params.isEmpty());
}

// The password stands unquoted in Oracle's text, so a blank, quote or semicolon would change what
// the statement says. The rule is stricter than that: an accented letter, a '#' and an empty
// password are refused as well. The refusal must not repeat the password, because error texts tend
// to end up in logs and dialogs.
TEST(DialectEnableRole, OracleRefusesPasswordsThatCouldEscapeTheStatement) {
    for (const char* password : {"abc'def", "abc def", "abc;DROP", "s\xC3\xA9nha1", "senha#1", ""}) {
        SCOPED_TRACE(password);
        const QString secret = QString::fromUtf8(password);
        try {
            Dialect(Engine::Oracle).enableRole("VELDO_USER", secret);
            // Non-fatal, unlike FAIL(), so the remaining passwords are still tried.
            ADD_FAILURE() << "expected DatabaseError";
        } catch (const DatabaseError& e) {
            // Every string contains the empty string, so for the empty password the checks below
            // would fail whatever the error said.
            if (!secret.isEmpty()) {
                EXPECT_FALSE(e.message().contains(secret)) << e.what();
                EXPECT_FALSE(e.context().contains(secret));
                EXPECT_EQ(std::string(e.what()).find(password), std::string::npos);
            }
        }
    }
}

// The same characters that Oracle's form refuses are accepted here, because the password travels
// as the bound value :password and never enters the text. Only the role name is written into the
// statement, as a literal.
TEST(DialectEnableRole, OtherEnginesBindAnyPassword) {
    const QString password = QStringLiteral("it's a s\u00e9cret");
    const Dialect::Statement lite = Dialect(Engine::SQLite).enableRole("VELDO_USER", password);
    EXPECT_EQ(lite.sql, "SELECT SET_ROLE('VELDO_USER', :password)");
    // The key carries no colon, unlike the mark in the SQL. The extra parentheses are needed
    // because the preprocessor does not treat braces as grouping and would split the macro's
    // arguments at the comma.
    EXPECT_EQ(lite.params, (QVariantMap{{"password", password}}));
    const Dialect::Statement pg = Dialect(Engine::PostgreSQL).enableRole("VELDO_USER", password);
    EXPECT_EQ(pg.sql, "SELECT VELDO.SET_ROLE('VELDO_USER', :password)");
    EXPECT_EQ(pg.params, (QVariantMap{{"password", password}}));
}

// The role is written into the text on every engine, inside a literal on SQLite and PostgreSQL, so
// binding the password does not relax this rule. A dotted name and a leading digit are refused
// too. The password is one Oracle accepts, which leaves the role as the cause of the error.
TEST(DialectEnableRole, RoleMustBeAnIdentifierOnEveryEngine) {
    for (const char* role : {"", "VELDO_USER'", "VELDO USER", "VELDO.USER", "1ROLE"})
        for (const Engine engine : allEngines) {
            SCOPED_TRACE(std::string(role) + " on " + engineName(engine));
            EXPECT_THROW(Dialect(engine).enableRole(QString::fromUtf8(role), "Senha1"), DatabaseError);
        }
}

// There is no Oracle column because that engine binds by name and its text must come back
// unchanged.
struct ParameterCase {
    const char* input;
    const char* sqlite;
    const char* postgres;
    // Upper-cased names in order of first use; the entry at index n belongs to placeholder number
    // n + 1.
    QStringList params;
};

// Names are matched without regard to case and numbered at first use: :id takes 1, :Empresa takes
// 2, and the later :ID reuses 1. The colon of := and the double colon of a cast start no
// parameter. A numeric name is still only a name: in the row with :1, :2, :1 and :fim the last one
// gets number 3 by order of appearance.
TEST(DialectParameters, NumbersDistinctNamesAndSkipsCastsQuotesAndComments) {
    const ParameterCase cases[] = {
        {"SELECT * FROM BEM WHERE ID = :id AND (EMPRESA = :Empresa OR :ID IS NULL)",
         "SELECT * FROM BEM WHERE ID = ?1 AND (EMPRESA = ?2 OR ?1 IS NULL)",
         "SELECT * FROM BEM WHERE ID = $1 AND (EMPRESA = $2 OR $1 IS NULL)",
         {"ID", "EMPRESA"}},
        {"BEGIN :resultado := VELDO.FN(:valor::numeric,:b_2); END;",
         "BEGIN ?1 := VELDO.FN(?2::numeric,?3); END;",
         "BEGIN $1 := VELDO.FN($2::numeric,$3); END;",
         {"RESULTADO", "VALOR", "B_2"}},
        {"SELECT ':no', \":no\", x::date FROM DUAL -- :no\nWHERE A = :yes /* :no */ AND B = 'it''s :no'",
         "SELECT ':no', \":no\", x::date FROM DUAL -- :no\nWHERE A = ?1 /* :no */ AND B = 'it''s :no'",
         "SELECT ':no', \":no\", x::date FROM DUAL -- :no\nWHERE A = $1 /* :no */ AND B = 'it''s :no'",
         {"YES"}},
        {"VALUES (:1, :2, :1, :fim)",
         "VALUES (?1, ?2, ?1, ?3)",
         "VALUES ($1, $2, $1, $3)",
         {"1", "2", "FIM"}},
        {"SELECT 1 FROM DUAL", "SELECT 1 FROM DUAL", "SELECT 1 FROM DUAL", {}},
    };
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.input);
        const QString input = QString::fromUtf8(c.input);
        const ParsedSql oracle = parseParameters(input, Dialect(Engine::Oracle));
        EXPECT_EQ(oracle.text, input);
        // Although Oracle's text keeps the spelling as written, the list is upper-cased as for the
        // other engines, so callers can look values up by one form of the name.
        EXPECT_EQ(oracle.params, c.params);
        const ParsedSql lite = parseParameters(input, Dialect(Engine::SQLite));
        EXPECT_EQ(lite.text, QString::fromUtf8(c.sqlite));
        EXPECT_EQ(lite.params, c.params);
        const ParsedSql pg = parseParameters(input, Dialect(Engine::PostgreSQL));
        EXPECT_EQ(pg.text, QString::fromUtf8(c.postgres));
        EXPECT_EQ(pg.params, c.params);
    }
}

// A driver layer that binds by position gets one bare mark per use, in every engine's text alike,
// each naming the parameter it stands for; a mark inside a literal or a comment is left alone.
TEST(DialectParameters, PositionalMarksNameTheirParameterInEveryEngine) {
    const struct {
        const char* input;
        const char* positional;
        // One entry per mark from left to right, holding the 1-based number of the parameter that
        // mark stands for.
        QList<int> occurrences;
    } cases[] = {
        {"SELECT * FROM BEM WHERE ID = :id AND (EMPRESA = :Empresa OR :ID IS NULL)",
         "SELECT * FROM BEM WHERE ID = ? AND (EMPRESA = ? OR ? IS NULL)",
         {1, 2, 1}},
        {"SELECT ':no', x::date, '$1', '?1' FROM DUAL -- :no ?1 $1\nWHERE A = :yes /* :no */",
         "SELECT ':no', x::date, '$1', '?1' FROM DUAL -- :no ?1 $1\nWHERE A = ? /* :no */",
         {1}},
        {"VALUES (:1, :2, :1, :fim)", "VALUES (?, ?, ?, ?)", {1, 2, 1, 3}},
        {"SELECT 1 FROM DUAL", "SELECT 1 FROM DUAL", {}},
    };
    for (const auto& c : cases) {
        for (const Engine engine : allEngines) {
            SCOPED_TRACE(std::string(c.input) + " / " + engineName(engine));
            const Dialect dialect(engine);
            // Both steps must get the same dialect, since the second reads the placeholders the
            // first wrote. On SQLite it meets ?1, ?2, ?1, but on Oracle it meets :id, :Empresa,
            // :ID and must itself recognise the first and last as one parameter to arrive at 1, 2,
            // 1.
            const PositionalSql p =
                positionalPlaceholders(parseParameters(QString::fromUtf8(c.input), dialect).text, dialect);
            EXPECT_EQ(p.text, QString::fromUtf8(c.positional));
            EXPECT_EQ(p.occurrences, c.occurrences);
            // Numbers start at 1 without gaps, so the highest is the count of distinct parameters:
            // 1, 2, 1, 3 gives 3 although there are four marks. The empty list is handled apart
            // because max_element would return end(), which must not be dereferenced.
            EXPECT_EQ(p.parameterCount, c.occurrences.isEmpty()
                                            ? 0
                                            : *std::max_element(c.occurrences.begin(), c.occurrences.end()));
        }
    }
}

// Oracle ignores the number and the other two ignore the name. The 12 shows that a number of two
// digits is written whole.
TEST(DialectParameters, OraclePlaceholderKeepsTheNameAsWritten) {
    EXPECT_EQ(Dialect(Engine::Oracle).placeholder(3, "Data_Final"), ":Data_Final");
    EXPECT_EQ(Dialect(Engine::SQLite).placeholder(3, "Data_Final"), "?3");
    EXPECT_EQ(Dialect(Engine::PostgreSQL).placeholder(12, "Data_Final"), "$12");
}

} // namespace

// PostgreSQL folds unquoted names to lower case, so a plain upper-case name must be lowered before
// quoting or it would not match the column; '$' and digits still count as plain. An embedded quote
// is doubled, and it makes the name not plain, so A"B keeps its capitals on PostgreSQL too.
TEST(DialectNames, TheProvidersColumnNamesMatchHowEachEngineKeepsUnquotedNames) {
    const struct {
        const char* name;
        const char* oracleAndSqlite;
        const char* postgresql;
    } cases[] = {
        {"ID_BEM", "\"ID_BEM\"", "\"id_bem\""},
        {"VALOR$2", "\"VALOR$2\"", "\"valor$2\""},
        // Not a plain upper-case name: a mixed-case or quoted alias is kept exactly.
        {"Código", "\"Código\"", "\"Código\""},
        {"A\"B", "\"A\"\"B\"", "\"A\"\"B\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString n = QString::fromUtf8(c.name);
        EXPECT_EQ(Dialect(Engine::Oracle).quoteName(n), QString::fromUtf8(c.oracleAndSqlite));
        EXPECT_EQ(Dialect(Engine::SQLite).quoteName(n), QString::fromUtf8(c.oracleAndSqlite));
        EXPECT_EQ(Dialect(Engine::PostgreSQL).quoteName(n), QString::fromUtf8(c.postgresql));
    }
    // A row read before its update is held by the server engines until the transaction ends.
    EXPECT_EQ(Dialect(Engine::Oracle).lockRowsClause(), QStringLiteral(" FOR UPDATE"));
    // The leading blank is part of the clause, so it can be appended straight to a SELECT.
    EXPECT_EQ(Dialect(Engine::PostgreSQL).lockRowsClause(), QStringLiteral(" FOR UPDATE"));
    // SQLite has no FOR UPDATE syntax, so its clause is empty and the SELECT stays as it was.
    EXPECT_EQ(Dialect(Engine::SQLite).lockRowsClause(), QString());
}
