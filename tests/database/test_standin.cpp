// The stand-in folder: files, schema upgrade, views confined to their owner, what the schema
// fills on its own, sequences and the field types the data layer reads from the declarations.
#include "database/StandIn.h"
#include "tests/database/StandInDb.h"

#include "platform/db/Errors.h"
#include "platform/db/Query.h"

#include <sqlite3.h>

using namespace testdb;

namespace {

QStringList column(Connection& c, const QString& sql) {
    QStringList out;
    Query q(&c);
    q.SetSQL(sql);
    for (q.Open(); !q.Eof(); q.Next())
        out << q.Fields(0)->AsString();
    return out;
}

} // namespace

TEST_F(StandInDb, AttachesOneFilePerOwnerAndKeepsDualToOneRow) {
    SKIP_ON_POSTGRES("one file per owner, attached");
    auto c = open();
    QStringList attached = column(*c, QStringLiteral("SELECT UPPER(name) FROM pragma_database_list"
                                                     " WHERE name NOT IN ('main', 'temp')"));
    attached.sort();
    QStringList expected = database::owners();
    expected.sort();
    EXPECT_EQ(attached, expected);
    EXPECT_EQ(column(*c, QStringLiteral("SELECT DUMMY FROM DUAL")), QStringList{QStringLiteral("X")});
    EXPECT_FALSE(errorOf(*c, QStringLiteral("INSERT INTO DUAL VALUES ('Y')")).isEmpty());
}

TEST_F(StandInDb, RebuildingKeepsRowsAndAddsColumnsAnOlderSchemaLacked) {
    SKIP_ON_POSTGRES("an older schema in the files; the server twin rebuilds in test_standin_pg");
    {
        auto c = open();
        exec(*c, QStringLiteral(
                     "INSERT INTO VELDO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (7, 'SETE')"));
        // An older cost-object table without ATIVO, holding a row.
        exec(*c, QStringLiteral("DROP TABLE VELDO_GER.OBJETO_CUSTO; "
                                "CREATE TABLE VELDO_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO NUMBER PRIMARY KEY,"
                                " DESCRICAO VARCHAR2(60)); "
                                "INSERT INTO VELDO_GER.OBJETO_CUSTO VALUES (5, 'ANTIGO')"));
    }
    database::createStandIn(dir.path(), kPassword);
    auto c = open();
    EXPECT_EQ(column(*c, QStringLiteral("SELECT RAZAO_SOCIAL FROM VELDO_FIS.EMPRESA")), QStringList{"SETE"});
    EXPECT_EQ(column(*c, QStringLiteral("SELECT DESCRICAO || ':' || ATIVO FROM VELDO_GER.OBJETO_CUSTO")),
              QStringList{"ANTIGO:1"});
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM DUAL")).toInt(), 1);
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM VELDO.CONFIG_VELDO")).toInt(), 1);
}

// SQLite lets a view or trigger of an attached file see only that file: each one must work
// when its file is opened alone.
TEST_F(StandInDb, ViewsAndTriggersUseOnlyTheirOwnFile) {
    SKIP_ON_POSTGRES("views and triggers confined to their file");
    for (const QString& owner : database::owners()) {
        auto c = openDb(QDir(dir.path()).filePath(owner + QStringLiteral(".sqlite")));
        const QStringList views =
            column(*c, QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'view'"));
        for (const QString& v : views)
            EXPECT_NO_THROW(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(v)))
                << qPrintable(owner) << "." << qPrintable(v);
    }
    auto c = open();
    seed(*c);
    // Fires every trigger of the schema.
    exec(*c, QStringLiteral(
                 "UPDATE VELDO_FIS.BEM SET ID_LOCAL = 2, RESPONSAVEL = 'JOAO' WHERE ID_BEM = 1;"
                 "UPDATE VELDO_FIS.BEM SET DATA_BAIXA = '2024-07-01 00:00:00' WHERE ID_BEM = 5;"
                 "INSERT INTO VELDO_FIS.BEM_AGREGADO (ID_BEM_AGREGADO, ID_BEM, ID_AGREGADO) VALUES (1, 2, 1);"
                 "INSERT INTO VELDO_FIS.CONTA_CORRENTE_CIAP (ID_CONTA_CORRENTE_CIAP, ID_BEM, NUMERO_PARCELA, "
                 "ANO, MES, VALOR)"
                 " VALUES (1, 1, 1, 2024, 3, 10);"
                 "INSERT INTO VELDO_FRO.EQUIPAMENTO_VINCULADO VALUES (1, 1002, 900);"
                 "DELETE FROM VELDO_FRO.EQUIPAMENTO_VINCULADO;"
                 "UPDATE VELDO_FRO.EQUIPAMENTO SET ID_CATEGORIA_META = 1 WHERE CODIGO_EQUIPAMENTO = 1002;"));
    EXPECT_EQ(
        column(
            *c,
            QStringLiteral(
                "SELECT NOME_CAMPO || '=' || NVL(VALOR_ANTERIOR, '-') || '>' || VALOR_ATUAL || ':' || USUARIO"
                " FROM VELDO_FIS.HISTORICO_BEM WHERE ID_BEM = 1 AND TIPO = 3 ORDER BY NOME_CAMPO")),
        (QStringList{"ID_LOCAL=1>2:TESTER", "RESPONSAVEL=->JOAO:TESTER"}));
    EXPECT_EQ(
        scalar(*c, QStringLiteral("SELECT USUARIO_BAIXA FROM VELDO_FIS.BEM WHERE ID_BEM = 5")).toString(),
        "TESTER");
    EXPECT_EQ(
        scalar(*c, QStringLiteral("SELECT USUARIO_CRIACAO FROM VELDO_FIS.BEM WHERE ID_BEM = 5")).toString(),
        "TESTER");
    EXPECT_EQ(column(*c, QStringLiteral(
                             "SELECT DATA_ATIVACAO || ' ' || VALOR_BASE_DEPRECIACAO || ' ' || USUARIO_CRIACAO"
                             " FROM VELDO_FIS.BEM_AGREGADO")),
              QStringList{"2023-01-10 00:00:00 1000 TESTER"});
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM VELDO_FIS.CONTA_CORRENTE_CIAP"
                                        " WHERE DATA_REFERENCIA = '2024-03-01 00:00:00'"))
                  .toInt(),
              1);
    EXPECT_EQ(
        column(
            *c,
            QStringLiteral(
                "SELECT OPERACAO || NVL(CODIGO_EQUIPAMENTO_CONJUNTO, 0) FROM VELDO_FRO.EQUIPAMENTO_HISTORICO"
                " ORDER BY ID_EQUIPAMENTO_HISTORICO")),
        (QStringList{"I900", "E900", "A0"}));
}

TEST_F(StandInDb, ConstraintsRefuseRowsTheModuleMustNotStore) {
    auto c = open();
    seed(*c);
    exec(*c,
         QStringLiteral(
             "INSERT INTO VELDO_FIS.BEM_AGREGADO (ID_BEM_AGREGADO, ID_BEM, ID_AGREGADO) VALUES (9, 1, 3)"));
    const QString refused[] = {
        // an asset without description, of an unknown category, aggregated to itself or twice
        "INSERT INTO VELDO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, ID_CATEGORIA, ID_MODELO_BEM, "
        "DATA_AQUISICAO)"
        " VALUES (50, 1, 50, 1, 1, '2024-01-01 00:00:00')",
        "INSERT INTO VELDO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, DESCRICAO, ID_CATEGORIA, "
        "ID_MODELO_BEM, DATA_AQUISICAO)"
        " VALUES (50, 1, 50, 'X', 99, 1, '2024-01-01 00:00:00')",
        "INSERT INTO VELDO_FIS.BEM_AGREGADO (ID_BEM_AGREGADO, ID_BEM, ID_AGREGADO) VALUES (9, 1, 1)",
        "INSERT INTO VELDO_FIS.BEM_AGREGADO (ID_BEM_AGREGADO, ID_BEM, ID_AGREGADO) VALUES (10, 2, 3)",
        // a CIAP instalment number twice, a month 13
        "INSERT INTO VELDO_FIS.CONTA_CORRENTE_CIAP (ID_CONTA_CORRENTE_CIAP, ID_BEM, NUMERO_PARCELA, ANO, "
        "MES, VALOR)"
        " VALUES (1, 1, 1, 2024, 1, 1), (2, 1, 1, 2024, 2, 1)",
        "INSERT INTO VELDO_FIS.CONTA_CORRENTE_CIAP (ID_CONTA_CORRENTE_CIAP, ID_BEM, NUMERO_PARCELA, ANO, "
        "MES, VALOR)"
        " VALUES (1, 1, 1, 2024, 13, 1)",
        // a vehicle coupled to two rigs; a tool code that does not exist; an attachment without a file
        "INSERT INTO VELDO_FRO.EQUIPAMENTO_VINCULADO VALUES (1, 1002, 900), (2, 1002, 900)",
        "INSERT INTO VELDO_FRO.FERRAMENTA_EQUIPAMENTO VALUES (77, 1002)",
        "INSERT INTO VELDO_MAN.ANEXO_EQUIPAMENTO (ID_ANEXO, SEQUENCIAL_OBJETO_INDUSTRIA) VALUES (1, 1)",
        "INSERT INTO VELDO_MAN.FERRAMENTA_OBJETO (SEQUENCIAL_FERRAMENTA_OBJETO, SEQUENCIAL_OBJETO_INDUSTRIA) "
        "VALUES (1, 1)",
    };
    for (const QString& sql : refused) {
        c->StartTransaction();
        EXPECT_FALSE(errorOf(*c, sql).isEmpty()) << qPrintable(sql);
        c->Rollback();
    }
}

TEST_F(StandInDb, EverySequenceStartsAtOneAndCountsOnItsOwn) {
    SKIP_ON_POSTGRES("the sequence table of main.sqlite; server sequences in test_standin_pg");
    // Spelled as the statements spell them.
    const char* names[] = {
        "VELDO_FIS.SQ_BEM",
        "VELDO_FRO.SQ_EQUIPAMENTO",
        "veldo_fis.sq_bem_reavaliacao",
        "VELDO_FIS.SQ_CONTA_CORRENTE_CIAP",
        "veldo_fis.sq_bem_agregado",
        "VELDO_MAN.SQ_OBJETO_INDUSTRIA",
        "VELDO_MAT.SQ_ITEM_ENTRADA_BEM_CIAP",
        "VELDO_FRO.SQ_META_COMBUSTIVEL",
        "VELDO_FRO.SQ_EQUIPAMENTO_VINCULADO",
        "VELDO_FRO.SQ_EQUIPAMENTO_FOTO",
        "VELDO_MAN.SQ_FERRAMENTA_OBJETO",
        "VELDO_MAN.SQ_LUBRIFICANTE_OBJETO",
        "VELDO_MAN.SQ_CLASSIFICACAO_EQUIPAMENTO",
        "VELDO_MAN.SQ_PROCESSO_OBJETO",
        "VELDO_MAN.SQ_COMPONENTE_OBJETO_INDUSTRIA",
        "VELDO_MAN.SQ_PARAMETROS_PREVENTIVA",
        "VELDO_MAN.SQ_OBJ_INDUSTRIA_CARACTERISTIC",
        "VELDO_MAN.SQ_VERIFICACAO_OBJETO",
        "VELDO_MAN.SQ_ANEXO_EQUIPAMENTO",
    };
    auto c = open();
    for (const char* name : names) {
        const QString sql =
            QStringLiteral("SELECT {NEXTVAL %1} SEQUENCIAL FROM DUAL").arg(QLatin1String(name));
        EXPECT_EQ(scalar(*c, sql), QVariant(1.0)) << name;
        EXPECT_EQ(scalar(*c, sql), QVariant(2.0)) << name;
    }
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM main.SEQUENCIA")).toInt(),
              int(std::size(names)));

    try {
        scalar(*c, QStringLiteral("SELECT {NEXTVAL VELDO_FIS.SQ_NADA} FROM DUAL"));
        ADD_FAILURE() << "an unknown sequence gave a value";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.message().contains(u"VELDO_FIS.SQ_NADA")) << qPrintable(e.message());
    }
}

TEST_F(StandInDb, SequenceValuesInsideAnInsertSelectAreDistinctAndSyncCatchesUp) {
    auto c = open();
    seed(*c);
    exec(*c,
         QStringLiteral(
             "INSERT INTO VELDO_MAN.CARACTERISTICA_GERAL VALUES (1, 'V', 'VOLTAGEM'), (2, 'P', 'POTENCIA');"
             "INSERT INTO VELDO_MAN.CARACTERISTICA VALUES (1, 1, 1, 'V'), (2, 1, 2, 'CV');"));
    // The characteristics rebuild of the equipment form, one sequence value per row.
    c->ExecSQL(
        QStringLiteral(
            "INSERT /*PRG# 7690*/ INTO VELDO_MAN.OBJETO_INDUSTRIA_CARACTERISTIC"
            " (SEQUENCIAL_OBJETO_CARACT, SEQUENCIAL_CARACTERISTICA, SEQUENCIAL_OBJETO_INDUSTRIA)"
            " SELECT {NEXTVAL VELDO_MAN.SQ_OBJ_INDUSTRIA_CARACTERISTIC}, SEQUENCIAL_CARACTERISTICA, :obj"
            " FROM VELDO_MAN.CARACTERISTICA WHERE SEQUENCIAL_TIPO = :tipo"),
        {{"obj", 1.0}, {"tipo", 1.0}});
    EXPECT_EQ(column(*c, QStringLiteral(
                             "SELECT SEQUENCIAL_OBJETO_CARACT FROM VELDO_MAN.OBJETO_INDUSTRIA_CARACTERISTIC"
                             " ORDER BY 1")),
              (QStringList{"1", "2"}));

    // The seed wrote asset keys up to 7 and codes up to 1007 (vehicles share that sequence).
    database::syncSequences(*c);
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT {NEXTVAL VELDO_FIS.SQ_BEM} FROM DUAL")), QVariant(8.0));
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT {NEXTVAL VELDO_FRO.SQ_EQUIPAMENTO} FROM DUAL")),
              QVariant(1008.0));
    EXPECT_EQ(
        scalar(*c, QStringLiteral("SELECT {NEXTVAL VELDO_MAN.SQ_OBJ_INDUSTRIA_CARACTERISTIC} FROM DUAL")),
        QVariant(3.0));
}

// The declarations decide the field types: NUMBER a double, NUMBER(1) a small integer, DATE a
// date, VARCHAR2 text, CLOB a memo, BLOB binary; also through views and the table function.
TEST_F(StandInDb, DeclaredTypesGiveTheFieldTypesTheFormsExpect) {
    auto c = open();
    const struct {
        const char* sql;
        FieldType type;
    } cases[] = {
        {"SELECT ID_BEM FROM VELDO_FIS.BEM", FieldType::Float},
        {"SELECT VALOR_AQUISICAO FROM VELDO_FIS.BEM", FieldType::Float},
        {"SELECT DEPRECIADO FROM VELDO_FIS.BEM", FieldType::Integer},
        {"SELECT NUMERO_PARCELA_CIAP FROM VELDO_FIS.BEM", FieldType::Integer},
        {"SELECT DATA_AQUISICAO FROM VELDO_FIS.BEM", FieldType::DateTime},
        {"SELECT DESCRICAO FROM VELDO_FIS.BEM", FieldType::String},
        {"SELECT FOTO FROM VELDO_FIS.BEM", FieldType::Blob},
        {"SELECT OBSERVACAO FROM VELDO_FRO.EQUIPAMENTO_HISTORICO", FieldType::Memo},
        {"SELECT TIPO FROM VELDO_FRO.TIPO_FROTA", FieldType::Integer},
        {"SELECT DESCRICAO FROM VELDO_FIS.V_CTE_TIPO_RODADO", FieldType::String},
        {"SELECT NR_VIDA_ATUAL FROM VELDO_FRO.V_PNEU", FieldType::Integer},
        {"SELECT DATA_AQUIS_RECONS FROM VELDO_FRO.V_PNEUS_VIDAS", FieldType::DateTime},
        {"SELECT DATA_ULTIMA_ACAO FROM {TABLE veldo_fro.pkg_preventiva_plano_mod_item.PPL_ultima_acao(1)}",
         FieldType::DateTime},
    };
    for (const auto& k : cases) {
        Query q(c.get());
        q.SetSQL(QString::fromUtf8(k.sql));
        q.Open();
        EXPECT_EQ(q.Fields(0)->DataType(), k.type) << k.sql;
    }
}

TEST_F(StandInDb, ARepeatedKeyIsNamedAsTheSchemaDeclaresIt) {
    // SQLite names the columns of the key a row repeats; the error carries the key's own name, as
    // the server gives it.
    auto c = open();
    seed(*c);
    const struct {
        const char* sql;
        const char* chave;
    } casos[] = {
        {"INSERT INTO VELDO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, DESCRICAO, ID_CATEGORIA, "
         "ID_MODELO_BEM,"
         " DATA_AQUISICAO) VALUES (100, 1, 1001, 'REPETIDO', 1, 1, '2024-01-02 00:00:00')",
         "UK_BEM_CODIGO_EMPRESA"},
        {"UPDATE VELDO_FIS.BEM SET CODIGO_BEM = 1001 WHERE ID_BEM = 2", "UK_BEM_CODIGO_EMPRESA"},
        // Keys declared inside CREATE TABLE keep their declared names too.
        {"INSERT INTO VELDO_FIS.MARCA_BEM (ID_MARCA_BEM, CODIGO_MARCA_BEM, DESCRICAO) VALUES (2, 100, "
         "'OUTRA')",
         "UK_MARCA_BEM_CODIGO"},
        {"INSERT INTO VELDO_FIS.MARCA_BEM (ID_MARCA_BEM, CODIGO_MARCA_BEM, DESCRICAO) VALUES (1, 101, "
         "'OUTRA')",
         "PK_MARCA_BEM"},
        // The same code in another company is another asset; other refusals name no key.
        {"INSERT INTO VELDO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, DESCRICAO, ID_CATEGORIA, "
         "ID_MODELO_BEM,"
         " DATA_AQUISICAO) VALUES (101, 2, 1001, 'OUTRA EMPRESA', 1, 1, '2024-01-02 00:00:00')",
         nullptr},
        {"INSERT INTO VELDO_FIS.BEM (ID_BEM, CODIGO_EMPRESA, CODIGO_BEM, ID_CATEGORIA, ID_MODELO_BEM,"
         " DATA_AQUISICAO) VALUES (102, 1, 9001, 1, 1, '2024-01-02 00:00:00')",
         ""},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.sql);
        try {
            c->ExecSQL(QString::fromUtf8(k.sql));
            EXPECT_EQ(k.chave, nullptr) << "accepted";
        } catch (const DatabaseError& e) {
            ASSERT_NE(k.chave, nullptr) << qPrintable(e.message());
            EXPECT_EQ(e.duplicateKey(), QString::fromLatin1(k.chave)) << qPrintable(e.message());
        }
    }
}
