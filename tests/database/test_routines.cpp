// The routines the module relies on and the Oracle functions its statements call.
#include "tests/database/StandInDb.h"

#include "platform/db/Errors.h"
#include "platform/db/Query.h"

#include <QFile>

using namespace testdb;

namespace {

// One row with the three flags in the order NO_INSERT, NO_UPDATE, NO_DELETE, so "1|0|0" below
// reads as insert forbidden, update and delete allowed. Each {FN ...} is an escape the dialect has
// to expand before the engine sees it, and NVL turns a function's null into 0.
const QString kProhibitions =
    QStringLiteral("SELECT NVL({FN veldo.pkg_veldo.get_NO_INSERT},0) NO_INSERT, NVL({FN "
                   "veldo.pkg_veldo.get_NO_UPDATE},0) NO_UPDATE,"
                   " NVL({FN veldo.pkg_veldo.get_NO_DELETE},0) NO_DELETE from DUAL");

} // namespace

// Each expression is evaluated by one() and compared as text, so the expected values also fix how
// results are shown: null as "null", a comma for decimals, dates as DD/MM/YYYY with the time added
// when it is not midnight.
TEST_F(StandInDb, OracleFunctionsGiveOraclesResults) {
    SKIP_ON_POSTGRES("dates as text; the server twin with typed dates is in test_standin_pg");
    auto c = open();
    // Rules the cases pin down: DECODE takes its last unpaired argument as the default, so 7 gives
    // 'Tempo', and null when there is none, as for 'X'; it also matches NULL with NULL, which =
    // does not. The mask '09' keeps a place for the sign, so 3 gives " 03", while FM drops the
    // padding. ADD_MONTHS stays within the target month: 31 January 2024 plus one month is 29
    // February.
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"NVL(NULL, 'x')", "x"},
        {"NVL('', 'x')", "x"}, // Oracle has no empty text
        {"NVL('a', 'x')", "a"},
        {"NVL2(NULL, 'a', 'b')", "b"},
        {"NVL2(0, 'a', 'b')", "a"},
        {"DECODE(1, 0, 'Sob Demanda', 1, 'Por KM', 'Tempo')", "Por KM"},
        {"DECODE(7, 0, 'Sob Demanda', 1, 'Por KM', 'Tempo')", "Tempo"},
        {"DECODE('I', 'I', 'Inserido', 'E', 'Excluído')", "Inserido"},
        {"DECODE('X', 'I', 'Inserido', 'E', 'Excluído')", "null"},
        {"DECODE(NULL, NULL, 'vazio', 'cheio')", "vazio"},
        {"DECODE('1', 1, 'um', 'outro')", "um"},
        {"TO_CHAR(3, '09')", " 03"},
        {"TO_CHAR(12, '09')", " 12"},
        {"TO_CHAR(1234.5, 'FM999G999G990D00')", "1.234,50"},
        {"TO_CHAR(1234.5, 'fm9G999G999G990D0')", "1.234,5"},
        {"TO_CHAR(1500, 'fm999G999G999D00')", "1.500,00"},
        {"TO_CHAR(0.5)", ",5"},
        {"TO_CHAR(42)", "42"},
        {"TO_CHAR('2024-03-05 14:07:09', 'DD/MM/YYYY')", "05/03/2024"},
        {"TO_CHAR('2024-03-05 14:07:09', 'DD/MM/YYYY HH24:MI:SS')", "05/03/2024 14:07:09"},
        {"TO_CHAR('2024-03-05 14:07:09')", "05/03/2024"},
        {"TRUNC('2024-03-05 14:07:09') = '2024-03-05 00:00:00'", "1"}, // the stored form
        {"TRUNC('2024-03-05 14:07:09')", "05/03/2024"},
        {"TRUNC('2024-03-05 14:07:09', 'MM')", "01/03/2024"},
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
        {"ADD_MONTHS('2024-01-31 00:00:00', 1)", "29/02/2024"},
        {"ADD_MONTHS('2024-12-15 08:00:00', 1)", "15/01/2025 08:00:00"},
        {"veldo.primeiro_dia_mes('2024-03-15 10:30:00') = '2024-03-01 00:00:00'", "1"},
        {"veldo.primeiro_dia_mes(NULL)", "null"},
        {"VELDO.SO_NUMERO('12.345.678/0001-90')", "12345678000190"},
        {"VELDO.SO_NUMERO('sem números')", "null"},
        {"SUBSTR(VELDO.SO_NUMERO('123.456.789-09'), 1, 3)", "123"},
    };
    // The table holds accented text ('Excluído', 'AÇÃO'), so both sides are decoded as UTF-8
    // before they are compared. EXPECT lets the remaining cases run after a mismatch, and the
    // expression is printed to tell which one failed.
    for (const auto& k : cases)
        EXPECT_EQ(one(*c, QString::fromUtf8(k.expression)), QString::fromUtf8(k.expected)) << k.expression;

    // A day that does not exist must raise an error: giving null or rolling over into March would
    // let a wrong date through unnoticed.
    EXPECT_FALSE(
        errorOf(*c, QStringLiteral("SELECT TO_DATE('31/02/2024', 'DD/MM/YYYY') FROM DUAL")).isEmpty());
    // Text that is no date is refused, unlike NULL, which the table above expects to pass through
    // as null.
    EXPECT_FALSE(errorOf(*c, QStringLiteral("SELECT veldo.primeiro_dia_mes('ontem') FROM DUAL")).isEmpty());
    // The call the save rules make, reading through the configuration row.
    EXPECT_EQ(
        rows(*c,
             QStringLiteral("select veldo.primeiro_dia_mes(:data) primeiro_dia_mes from veldo.config_veldo"),
             {{"data", QDateTime(QDate(2024, 3, 15), QTime(0, 0))}}),
        QStringList{"01/03/2024"});
}

// The company is state of the session, as a package variable is in Oracle. Two connections stay
// open side by side so that a value set in one can be looked for in the other.
TEST_F(StandInDb, TheCompanyBelongsToEachSessionAndStartsAtZero) {
    auto a = open();
    auto b = open();
    // Read before any SET_EMPRESA: a fresh session answers 0, not null.
    EXPECT_EQ(scalar(*a, QStringLiteral("select {FN VELDO.PKG_VELDO.Get_Empresa} EMPRESA from dual")),
              QVariant(0.0));
    // Nothing below checks an effect of this call; it has to be accepted without arguments, and
    // the company is set after it.
    a->ExecSQL(QStringLiteral("{CALL VELDO.SET_NLS_PARAMETERS}"));
    a->ExecSQL(QStringLiteral("{CALL VELDO.PKG_VELDO.SET_EMPRESA(:empresa)}"), {{"empresa", 12.0}});
    EXPECT_EQ(scalar(*a, QStringLiteral("select {FN VELDO.PKG_VELDO.Get_Empresa} EMPRESA from dual")),
              QVariant(12.0));
    // The other session still reads 0 after 12 was set in the first one. If the company were kept
    // in the shared tables instead of the connection, 12 would show up here.
    EXPECT_EQ(scalar(*b, QStringLiteral("select {FN VELDO.PKG_VELDO.Get_Empresa} EMPRESA from dual")),
              QVariant(0.0));
    // A null company puts the session back to 0, the same answer as before one was set.
    a->ExecSQL(QStringLiteral("{CALL VELDO.PKG_VELDO.SET_EMPRESA(:empresa)}"), {{"empresa", QVariant()}});
    EXPECT_EQ(scalar(*a, QStringLiteral("select {FN VELDO.PKG_VELDO.Get_Empresa} EMPRESA from dual")),
              QVariant(0.0));
    // Text that is not a number must end in an error instead of being taken as some company.
    EXPECT_FALSE(
        errorOf(*a, QStringLiteral("{CALL VELDO.PKG_VELDO.SET_EMPRESA(:empresa)}"), {{"empresa", "abc"}})
            .isEmpty());
}

TEST_F(StandInDb, ProhibitionsFollowTheUserAndTheSessionsCompany) {
    {
        // The rows are written in a scope of their own, so this connection is gone before the
        // cases open theirs and they find the restrictions as data already stored.
        auto c = open();
        // The second value is the company, where 0 stands for every company, and the flags follow
        // it. The user is stored in capitals while the cases log in as "tester", so the look-up
        // must not depend on the case of the login name.
        exec(*c, QStringLiteral("INSERT INTO VELDO.USUARIO_RESTRICAO VALUES ('TESTER', 0, 1, 0, 0), "
                                "('TESTER', 2, 0, 1, 1);"));
    }
    // A company's own row replaces the general one and is not merged with it: for company 2 the
    // insert flag comes back as 0 although the row for company 0 has 1. Company 1 has no row of
    // its own and falls back to the general one.
    const struct {
        const char* user;
        double company;
        const char* expected;
    } cases[] = {
        {"tester", 0, "1|0|0"}, // the row for every company
        {"tester", 1, "1|0|0"},
        {"tester", 2, "0|1|1"}, // the company's own row wins
        {"other", 2, "0|0|0"},  // no row: nothing forbidden
    };
    // Each case needs a new session, because the user is fixed when the connection is opened and
    // the company is set inside it. The company must be set before the flags are read, since they
    // depend on both.
    for (const auto& k : cases) {
        auto c = open(QString::fromUtf8(k.user));
        c->ExecSQL(QStringLiteral("{CALL VELDO.PKG_VELDO.SET_EMPRESA(:empresa)}"), {{"empresa", k.company}});
        EXPECT_EQ(rows(*c, kProhibitions), QStringList{QString::fromUtf8(k.expected)})
            << k.user << " " << k.company;
    }
}

// The same permission is asked for in three ways, by calling the function, by filtering on it and
// through EMPRESAS_PERMITIDAS, and each way must give a user the same companies.
TEST_F(StandInDb, PermittedCompaniesAreTheUsersOwn) {
    {
        // Seeded and closed first; the two users' sessions opened next read the same stored data.
        auto c = open();
        seed(*c);
    }
    auto tester = open();
    auto other = open(QStringLiteral("outro"));
    const QString permission = QStringLiteral("SELECT VELDO.PERMISSAO_EMPRESA(:e) FROM DUAL");
    // Company 3 is refused to the default user and granted to the other, so the answer must come
    // from the session's user and not from the company number alone.
    EXPECT_EQ(rows(*tester, permission, {{"e", 1.0}}), QStringList{"1"});
    EXPECT_EQ(rows(*tester, permission, {{"e", 3.0}}), QStringList{"0"});
    EXPECT_EQ(rows(*other, permission, {{"e", 3.0}}), QStringList{"1"});

    // The company list of the asset list form and the company search of the detail form.
    const QString list = QStringLiteral(
        "SELECT /*PRG# 7686*/ E.CODIGO_EMPRESA \"Código\", TO_CHAR(E.CODIGO_EMPRESA, '09') || ' - ' || "
        "E.RAZAO_SOCIAL \"Nome\""
        "  FROM VELDO_FIS.EMPRESA E WHERE VELDO.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1 ORDER BY \"Nome\"");
    // The mask '09' gives " 01", hence the blank after the separator. Two padded digits also make
    // the order by "Nome" follow the company number.
    EXPECT_EQ(rows(*tester, list), (QStringList{"1| 01 - EMPRESA UM", "2| 02 - EMPRESA DOIS"}));
    const QString search = QStringLiteral(
        "SELECT /*PRG# 7687*/ E.CODIGO_EMPRESA \"Empresa\", E.RAZAO_SOCIAL \"Razão Social\" FROM "
        "VELDO_FIS.EMPRESA E"
        " WHERE E.CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM VELDO.EMPRESAS_PERMITIDAS) ORDER BY 1");
    // This list is restricted through EMPRESAS_PERMITIDAS and must agree with the one filtered by
    // PERMISSAO_EMPRESA above: companies 1 and 2 here, company 3 for the other user.
    EXPECT_EQ(rows(*tester, search), (QStringList{"1|EMPRESA UM", "2|EMPRESA DOIS"}));
    EXPECT_EQ(rows(*other, search), QStringList{"3|EMPRESA TRES"});
}

// The role is tried with a wrong password, then with the right one, then from a second session,
// and last after the folder has been built again with a new password. The order matters, since the
// second half relies on the statement prepared in the first.
TEST_F(StandInDb, TheRoleIsEnabledOnlyWithItsPasswordWhichNoMessageShows) {
    SKIP_ON_POSTGRES("the files never hold the password; the server twin is in test_standin_pg");
    auto c = open();
    const QString enabled = QStringLiteral("SELECT DBMS_SESSION.IS_ROLE_ENABLED('VELDO_USER') FROM DUAL");
    // enableRole returns the statement and its parameters apart; the password travels as a
    // parameter, which the last check uses to send the same statement with another one.
    const auto wrong =
        c->dialect().enableRole(QStringLiteral("VELDO_USER"), QStringLiteral("SENHAERRADA123"));
    // The message must name the role, so that the failure can be understood, but must not repeat
    // the password that was tried.
    const QString message = errorOf(*c, wrong.sql, wrong.params);
    EXPECT_TRUE(message.contains(u"VELDO_USER")) << qPrintable(message);
    EXPECT_FALSE(message.contains(u"SENHAERRADA123")) << qPrintable(message);
    // A refused attempt leaves the role disabled in the session.
    EXPECT_EQ(scalar(*c, enabled).toInt(), 0);

    const auto right = c->dialect().enableRole(QStringLiteral("VELDO_USER"), kPassword);
    EXPECT_EQ(errorOf(*c, right.sql, right.params), QString());
    EXPECT_EQ(scalar(*c, enabled).toInt(), 1);
    EXPECT_EQ(scalar(*open(), enabled).toInt(), 0); // another session has not enabled it

    // The connection is closed before the database files are read from disk.
    c.reset();
    // The raw bytes of each .sqlite file are searched for the password in UTF-8, so a plain copy
    // would be found in whichever table or page it was left.
    for (const QString& f : QDir(dir.path()).entryList({QStringLiteral("*.sqlite")}, QDir::Files)) {
        QFile file(QDir(dir.path()).filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(kPassword.toUtf8())) << qPrintable(f);
    }

    // Building the folder again with another password replaces the old one.
    database::createStandIn(dir.path(), QStringLiteral("OUTRASENHA"));
    auto d = open();
    // The parameters still carry the first password, which must now fail; the next line keeps the
    // statement and changes only the parameter to the new one.
    EXPECT_FALSE(errorOf(*d, right.sql, right.params).isEmpty());
    EXPECT_EQ(errorOf(*d, right.sql, {{"password", "OUTRASENHA"}}), QString());
}

// Assets 1, 3 and 5 stand for the three situations to tell apart: aggregated and active,
// aggregated but already written off, and not aggregated.
TEST_F(StandInDb, WriteOffOfAggregatesTouchesOnlyTheAggregatedAssets) {
    auto c = open();
    seed(*c);
    // 1 and 3 are aggregated to 2; 3 was written off earlier; 5 is aggregated to nothing.
    exec(*c, QStringLiteral("INSERT INTO VELDO_FIS.BEM_AGREGADO (ID_BEM_AGREGADO, ID_BEM, ID_AGREGADO) "
                            "VALUES (1, 2, 1), (2, 2, 3)"));
    const QString state = QStringLiteral(
        "SELECT ID_BEM, TO_CHAR(DATA_BAIXA, 'DD/MM/YYYY'), ID_TIPO_BAIXA_BEM, OBSERVACAO_BAIXA, USUARIO_BAIXA"
        "  FROM VELDO_FIS.BEM WHERE ID_BEM IN (1, 3, 5) ORDER BY ID_BEM");

    // The asset passed is the one the others are aggregated to, here 2. The user is not a
    // parameter, so the routine has to take it from the session.
    c->ExecSQL(QStringLiteral(
                   "{CALL veldo_fis.pkg_bem.Baixar_bens_agregados(:ID_BEM, :DATA_BAIXA, :ID_TIPO_BAIXA_BEM,"
                   " :OBSERVACAO_BAIXA)}"),
               {{"ID_BEM", 2.0},
                {"DATA_BAIXA", QDateTime(QDate(2024, 8, 20), QTime(0, 0))},
                {"ID_TIPO_BAIXA_BEM", 2.0},
                {"OBSERVACAO_BAIXA", "VENDIDO JUNTO"}});
    // Only asset 1 takes the new date, type, note and user. Asset 3 keeps its earlier date
    // 01/05/2024 and its empty fields, so a write-off already made is not overwritten.
    EXPECT_EQ(rows(*c, state), (QStringList{"1|20/08/2024|2|VENDIDO JUNTO|TESTER",
                                            "3|01/05/2024|null|null|null", "5|null|null|null|null"}));

    // Cancelling goes by the aggregation alone: it clears asset 3 too, although that one was
    // written off before the call above.
    c->ExecSQL(QStringLiteral("{CALL veldo_fis.pkg_bem.Cancelar_baixa_bem_agregados(:ID_BEM)}"),
               {{"ID_BEM", 2.0}});
    EXPECT_EQ(rows(*c, state),
              (QStringList{"1|null|null|null|null", "3|null|null|null|null", "5|null|null|null|null"}));
    // One written-off asset remains outside the three watched ones, which shows that the
    // cancellation did not clear the whole table.
    EXPECT_EQ(
        scalar(*c, QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.BEM WHERE DATA_BAIXA IS NOT NULL")).toInt(),
        1);
}

// Both generators delete the old instalments of one owner, an asset or an entry item, and write
// new ones whose sum is exactly the base value. Rows of another asset and another item are there
// to show that nothing else is touched.
TEST_F(StandInDb, CiapGeneratorsReplaceThePlanByOneThatAddsUp) {
    auto c = open();
    seed(*c);
    // Asset 1 starts with instalments 901 and 902, asset 2 with 903, and items 1 and 2 of the same
    // entry note with one instalment each. Key 903 is used again further down to provoke a
    // collision.
    exec(*c, QStringLiteral(
                 "INSERT INTO VELDO_FIS.CONTA_CORRENTE_CIAP (ID_CONTA_CORRENTE_CIAP, ID_BEM, NUMERO_PARCELA, "
                 "ANO, MES, VALOR, ATIVO)"
                 " VALUES (901, 1, 1, 2020, 1, 5, 0), (902, 1, 2, 2020, 2, 5, 1), (903, 2, 1, 2020, 1, 7, 1);"
                 "INSERT INTO VELDO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, "
                 "DATA_ENTRADA)"
                 " VALUES (1, 1, 555, '2024-11-20 00:00:00');"
                 "INSERT INTO VELDO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA) "
                 "VALUES (1, 1), (2, 1);"
                 "INSERT INTO VELDO_MAT.ITEM_ENTRADA_BEM_CIAP VALUES (801, 1, 1, 99), (802, 2, 1, 98);"));
    const QString plan =
        QStringLiteral("SELECT NUMERO_PARCELA, ANO, MES, VALOR, ATIVO, TO_CHAR(DATA_REFERENCIA, 'DD/MM/YYYY')"
                       "  FROM VELDO_FIS.CONTA_CORRENTE_CIAP WHERE ID_BEM = 1 ORDER BY NUMERO_PARCELA");
    const QString generate = QStringLiteral(
        "{CALL veldo_fis.pkg_conta_corrente_ciap.gerar_parcela(:ID_BEM, :DATA_AQUISICAO, :VALOR_BASE_CIAP,"
        " :NUMERO_PARCELA_CIAP)}");
    c->ExecSQL(generate, {{"ID_BEM", 1.0},
                          {"DATA_AQUISICAO", QDateTime(QDate(2024, 11, 20), QTime(10, 0))},
                          {"VALOR_BASE_CIAP", 1000.0},
                          {"NUMERO_PARCELA_CIAP", 3.0}});
    // 1000 over 3 is rounded to 333,33, and the last instalment takes what is left: 1000 - 2 x
    // 333,33 = 333,34. The plan starts on the first day of the acquisition month, whatever its day
    // and time, and runs over the year's end into January 2025.
    EXPECT_EQ(rows(*c, plan), (QStringList{"1|2024|11|333,33|1|01/11/2024", "2|2024|12|333,33|1|01/12/2024",
                                           "3|2025|1|333,34|1|01/01/2025"}));
    // The old keys 901 and 902 are gone and the new ones come from the sequence, which had not
    // been used yet.
    EXPECT_EQ(rows(*c, QStringLiteral("SELECT ID_CONTA_CORRENTE_CIAP FROM VELDO_FIS.CONTA_CORRENTE_CIAP"
                                      " WHERE ID_BEM = 1 ORDER BY 1")),
              (QStringList{"1", "2", "3"}));
    EXPECT_EQ(rows(*c, QStringLiteral("SELECT VALOR FROM VELDO_FIS.CONTA_CORRENTE_CIAP WHERE ID_BEM = 2")),
              QStringList{"7"});

    // A refused plan changes nothing.
    EXPECT_FALSE(errorOf(*c, generate,
                         {{"ID_BEM", 1.0},
                          {"DATA_AQUISICAO", QDateTime(QDate(2024, 1, 1), QTime())},
                          {"VALOR_BASE_CIAP", 1000.0},
                          {"NUMERO_PARCELA_CIAP", 49.0}})
                     .isEmpty());
    // The second new instalment collides with a key of another asset's plan, after the old
    // plan was deleted: all of it is undone.
    exec(*c, onPostgres() ? QStringLiteral("SELECT setval('VELDO_FIS.SQ_CONTA_CORRENTE_CIAP', 901)")
                          : QStringLiteral("UPDATE main.SEQUENCIA SET VALOR = 901 WHERE NOME = "
                                           "'VELDO_FIS.SQ_CONTA_CORRENTE_CIAP'"));
    // With the sequence at 901 the first instalment gets key 902, free since the first plan was
    // replaced, and the second gets 903, which asset 2 holds. The error therefore comes halfway
    // through the insertions.
    EXPECT_FALSE(errorOf(*c, generate,
                         {{"ID_BEM", 1.0},
                          {"DATA_AQUISICAO", QDateTime(QDate(2024, 1, 1), QTime())},
                          {"VALOR_BASE_CIAP", 500.0},
                          {"NUMERO_PARCELA_CIAP", 2.0}})
                     .isEmpty());
    // The plan must be the one from before the call: three instalments adding up to 1000, not the
    // two of 500 that were asked for, nor an empty plan left by the deletion.
    EXPECT_EQ(rows(*c, plan).size(), 3);
    EXPECT_EQ(
        rows(*c, QStringLiteral("SELECT SUM(VALOR) FROM VELDO_FIS.CONTA_CORRENTE_CIAP WHERE ID_BEM = 1")),
        QStringList{"1000"});

    // The instalment is passed unrounded, 1000 / 48 = 20,8333..., so the routine has to round it
    // and settle the difference itself.
    c->ExecSQL(
        QStringLiteral(
            "{CALL VELDO_MAT.PKG_ITEM_ENTRADA_BEM_CIAP.GERAR_PARCELA_ITEM_ENTRADA(:SEQUENCIAL_ITEM_ENTRADA,"
            " :NUMERO_PARCELAS, :VALOR_CREDITO, :VALOR_PARCELA)}"),
        {{"SEQUENCIAL_ITEM_ENTRADA", 1.0},
         {"NUMERO_PARCELAS", 48.0},
         {"VALOR_CREDITO", 1000.0},
         {"VALOR_PARCELA", 1000.0 / 48}});
    // 47 instalments of 20,83 make 979,01, and the last one is 1000 - 979,01 = 20,99. A count of
    // 48 and a maximum of 20,99 also show that the old instalment of 99 was removed.
    EXPECT_EQ(rows(*c, QStringLiteral(
                           "SELECT COUNT(*), MIN(NUMERO_PARCELA), MAX(NUMERO_PARCELA), ROUND(SUM(VALOR), 2),"
                           " MIN(VALOR), MAX(VALOR) FROM VELDO_MAT.ITEM_ENTRADA_BEM_CIAP"
                           " WHERE SEQUENCIAL_ITEM_ENTRADA = 1")),
              QStringList{"48|1|48|1000|20,83|20,99"});
    EXPECT_EQ(
        rows(*c, QStringLiteral(
                     "SELECT VALOR FROM VELDO_MAT.ITEM_ENTRADA_BEM_CIAP WHERE SEQUENCIAL_ITEM_ENTRADA = 2")),
        QStringList{"98"});
}

TEST_F(StandInDb, VehicleDescriptionAndTyreDistances) {
    auto c = open();
    seed(*c);
    // Tyre 1 is in life 2 and has a distance for each of the lives 0, 1 and 2; tyre 2 is in life 0
    // and has no distances, which gives the null cases below.
    exec(*c, QStringLiteral("INSERT INTO VELDO_FRO.MARCA_PNEU VALUES (1, 'MICHELIN'); INSERT INTO "
                            "VELDO_FRO.MEDIDA VALUES (1, '295/80');"
                            "INSERT INTO VELDO_FRO.TIPO_PNEU VALUES (1, 'RADIAL');"
                            "INSERT INTO VELDO_FRO.PNEU (CODIGO_PNEU, CODIGO_MARCA_PNEU, CODIGO_MEDIDA, "
                            "CODIGO_TIPO_PNEU, NR_VIDA_ATUAL)"
                            " VALUES (1, 1, 1, 1, 2), (2, 1, 1, 1, 0);"
                            "INSERT INTO VELDO_FRO.PNEUS_VIDAS (CODIGO_PNEU, NR_VIDA, KMHS_ACUMULADO)"
                            " VALUES (1, 0, 80000), (1, 1, 50000), (1, 2, 12000);"));
    // kmhs_acumulados_pneus adds all lives, 80000 + 50000 + 12000 = 142000, while kmhs_vida_pneu
    // adds them up to and including the given life, 80000 + 50000 = 130000. Their difference is
    // what the current life ran, 12000. Without distances the result is null, which the caller's
    // NVL turns into 0.
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"VELDO_FRO.DESCRICAO_EQUIPAMENTO(1002)", "CAMINHAO VOLVO FH 540 - ABC1D23"},
        {"SUBSTR(VELDO_FRO.DESCRICAO_EQUIPAMENTO(1002), 1, 8)", "CAMINHAO"},
        {"VELDO_FRO.DESCRICAO_EQUIPAMENTO(4242)", "null"},
        {"veldo_fro.kmhs_acumulados_pneus(1)", "142000"},
        {"veldo_fro.kmhs_vida_pneu(1, 1)", "130000"},
        // what the current life ran, as the tyre history computes it
        {"veldo_fro.kmhs_acumulados_pneus(1) - veldo_fro.kmhs_vida_pneu(1, 2 - 1)", "12000"},
        {"NVL(veldo_fro.kmhs_acumulados_pneus(2) - veldo_fro.kmhs_vida_pneu(2, 0 - 1), 0)", "0"},
        {"veldo_fro.kmhs_acumulados_pneus(99)", "null"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(one(*c, QString::fromUtf8(k.expression)), QString::fromUtf8(k.expected)) << k.expression;
}

TEST_F(StandInDb, LastPreventiveActionIsATableFunction) {
    auto c = open();
    seed(*c);
    // Orders 1 and 2 are closed and order 3 has no closing date. Items 1 to 3 belong to those
    // orders; items 4 and 5 have no order and are the plans still in force.
    exec(*c,
         QStringLiteral(
             "INSERT INTO VELDO_FRO.PREVENTIVA_TIPO VALUES (1, 'TROCA DE OLEO', 1, 'KM'), (2, 'REVISAO "
             "ANUAL', 3, 'DIAS');"
             "INSERT INTO VELDO_FRO.PREVENTIVA_PLANO_MODELO VALUES (1, 1, 1, 10000, 500), (2, 2, 1, 365, 30);"
             "INSERT INTO VELDO_FRO.ORDEM_SERVICO VALUES"
             " (1, 1002, '2024-01-05 08:00:00', '2024-01-06 17:00:00', 150000, NULL),"
             " (2, 1002, '2024-03-01 08:00:00', '2024-03-02 12:00:00', 160000, NULL),"
             " (3, 1002, '2024-04-01 08:00:00', NULL, NULL, NULL);"
             "INSERT INTO VELDO_FRO.PREVENTIVA_PLANO_MODELO_ITEM (ID_PREVENTIVA_PLANO_MODELO_ITEM, "
             "ID_PREVENTIVA_PLANO_MODELO,"
             " CODIGO_EQUIPAMENTO, SEQUENCIAL_ORDEM_SERVICO, KM_INICIAL, KM_ATUAL, KM_PROXIMA_ACAO, "
             "DATA_INICIAL,"
             " DATA_PROXIMA_ACAO, UNIDADE_MEDIDA_INICIAL, UNIDADE_MEDIDA_ATUAL) VALUES"
             " (1, 1, 1002, 1, 140000, 150000, 150000, NULL, NULL, 'KM', 'KM'),"
             " (2, 1, 1002, 2, 150000, 160000, 160000, NULL, NULL, 'KM', 'KM'),"
             " (3, 2, 1002, 3, NULL, NULL, NULL, '2024-01-01 00:00:00', '2025-01-01 00:00:00', 'DIAS', "
             "'DIAS'),"
             " (4, 1, 1002, NULL, 160000, 163000, 170000, NULL, NULL, 'KM', 'KM'),"
             " (5, 2, 1002, NULL, NULL, NULL, NULL, '2024-03-02 00:00:00', '2025-03-02 00:00:00', 'DIAS', "
             "'DIAS');"));
    // The {TABLE ...} escape lets a function with a parameter stand in FROM like a table, so its
    // columns can be selected and joined under the alias PPL.
    const QString last = QStringLiteral(
        "SELECT PPL.CODIGO_EQUIPAMENTO, PPL.CODIGO_PREVENTIVA, TO_CHAR(PPL.DATA_ULTIMA_ACAO, 'DD/MM/YYYY'),"
        " PPL.KM_ULTIMA_ACAO, PPL.UNIDADE_ULTIMA_ACAO"
        "  FROM {TABLE veldo_fro.pkg_preventiva_plano_mod_item.PPL_ultima_acao(:codigo_equipamento)} PPL");
    // Order 2 wins over order 1 as the later one, and the date is that of its closing, 02/03/2024,
    // not of its opening the day before. Item 3 does not count because order 3 is still open.
    EXPECT_EQ(rows(*c, last, {{"codigo_equipamento", 1002.0}}), QStringList{"1002|1|02/03/2024|160000|KM"});
    // Equipment without any action gives no row at all, not a row of nulls.
    EXPECT_EQ(rows(*c, last, {{"codigo_equipamento", 900.0}}), QStringList{});

    // The plans in force of the vehicle form.
    const QString plans = QStringLiteral(
        "SELECT /*PRG# 7691*/ pv.codigo_preventiva, pv.descricao,"
        "       DECODE(pv.gatilho, 0, 'Sob Demanda', 1, 'Por KM/Horímetro', 2, 'Entrada Oficina', 'Tempo') "
        "DESCRICAO_GATILHO,"
        "       DECODE(pv.gatilho, 1, TO_CHAR(pvmi.km_inicial, 'fm9G999G999G990D0'), "
        "TO_CHAR(pvmi.data_inicial, 'DD/MM/YYYY')) incial,"
        "       DECODE(pv.gatilho, 1, TO_CHAR(ppl.km_ultima_acao, 'fm9G999G999G990D0'),"
        "              TO_CHAR(ppl.data_ultima_acao, 'DD/MM/YYYY')) ultima_acao,"
        "       ppl.unidade_ultima_acao unidade_medida_acao"
        "  FROM veldo_fro.preventiva_tipo pv"
        "  JOIN veldo_fro.preventiva_plano_modelo pvm ON pvm.codigo_preventiva = pv.codigo_preventiva"
        "  JOIN veldo_fro.preventiva_plano_modelo_item pvmi ON pvmi.id_preventiva_plano_modelo = "
        "pvm.id_preventiva_plano_modelo"
        "  LEFT JOIN {TABLE veldo_fro.pkg_preventiva_plano_mod_item.PPL_ultima_acao(:codigo_equipamento)} PPL"
        "         ON PPL.codigo_equipamento = pvmi.codigo_equipamento"
        " WHERE pvmi.sequencial_ordem_servico IS NULL AND pvmi.codigo_equipamento = :codigo_equipamento"
        " ORDER BY pv.codigo_preventiva");
    // Items 4 and 5 pass the filter on the empty order. With gatilho 1 the initial value is a
    // distance, 160000 shown as 160.000,0; gatilho 3 matches no listed value, so it is described
    // as 'Tempo' and dates are shown. The statement names :codigo_equipamento twice, and one value
    // has to serve both places.
    EXPECT_EQ(rows(*c, plans, {{"codigo_equipamento", 1002.0}}),
              (QStringList{"1|TROCA DE OLEO|Por KM/Horímetro|160.000,0|160.000,0|KM",
                           "2|REVISAO ANUAL|Tempo|02/03/2024|02/03/2024|KM"}));
    EXPECT_EQ(rows(*c, plans, {{"codigo_equipamento", 900.0}}), QStringList{});
}
