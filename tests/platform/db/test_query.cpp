#include "support/DbFixture.h"

using namespace testdb;

namespace {
std::unique_ptr<Connection> assetDb() {
    auto c = openDb();
    exec(*c, QStringLiteral(
                 "CREATE TABLE BEM (ID_BEM NUMBER PRIMARY KEY, CODIGO NUMBER(6), TIPO NUMBER(2,0),"
                 " VALOR NUMBER(15,2), DESCRICAO VARCHAR2(60), OBS CLOB, DATA_AQUISICAO DATE, FOTO BLOB)"));
    c->ExecSQL(QStringLiteral(
                   "INSERT INTO BEM VALUES (1, 101, 3, 1234.5, 'TRATOR', 'x', '2024-03-05 00:00:00', :foto)"),
               {{QStringLiteral("foto"), QByteArray("\xFF\xD8")}});
    exec(*c, QStringLiteral("INSERT INTO BEM VALUES (2, 102, NULL, NULL, NULL, NULL, NULL, NULL)"));
    return c;
}
} // namespace

TEST(Query, FieldsFollowTheTypeMappingAndAreFoundWithoutRegardToCase) {
    auto c = assetDb();
    Query q(c.get());
    q.SetSQL(QStringLiteral(
        "SELECT B.*, NVL_X, DATA_X, QTD FROM BEM B, (SELECT NULL NVL_X, '2024-01-31 10:20:30' DATA_X, "
        "COUNT(*) QTD FROM BEM) X ORDER BY ID_BEM"));
    q.Open();
    // SQLite declares no type for an expression, so a value that reads as a date is one; on
    // PostgreSQL an untyped literal is text.
    const FieldType literal = onPostgres() ? FieldType::String : FieldType::DateTime;
    struct Expect {
        const char* name;
        FieldType type;
    } expect[] = {{"id_bem", FieldType::Float},
                  {"Codigo", FieldType::Integer},
                  {"TIPO", FieldType::Integer},
                  {"VALOR", FieldType::Float},
                  {"DESCRICAO", FieldType::String},
                  {"OBS", FieldType::Memo},
                  {"DATA_AQUISICAO", FieldType::DateTime},
                  {"FOTO", FieldType::Blob},
                  {"DATA_X", literal},
                  {"QTD", FieldType::Float}};
    for (const Expect& e : expect) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(q.FieldByName(QString::fromUtf8(e.name))->DataType(), e.type);
    }
    EXPECT_EQ(q.FieldByName(QStringLiteral("descricao"))->Size(), 60);
    EXPECT_EQ(q.FieldByName(QStringLiteral("VALOR"))->Value(), QVariant(1234.5));
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODIGO"))->Value(), QVariant(qlonglong(101)));
    EXPECT_EQ(q.FieldByName(QStringLiteral("DATA_AQUISICAO"))->AsDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    if (!onPostgres()) {
        EXPECT_EQ(q.FieldByName(QStringLiteral("DATA_X"))->AsDateTime(),
                  QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30)));
    }
    EXPECT_EQ(q.FieldByName(QStringLiteral("FOTO"))->AsBytes(), QByteArray("\xFF\xD8"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("DESCRICAO"))->DisplayText(), QStringLiteral("TRATOR"));
    EXPECT_THROW(q.FieldByName(QStringLiteral("NAO_EXISTE")), DatabaseError);
    EXPECT_EQ(q.FindField(QStringLiteral("NAO_EXISTE")), nullptr);

    q.Next();
    ASSERT_FALSE(q.Eof());
    for (const char* n : {"TIPO", "VALOR", "DESCRICAO", "DATA_AQUISICAO", "FOTO", "NVL_X"}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(q.FieldByName(QString::fromUtf8(n))->IsNull());
        EXPECT_FALSE(q.FieldByName(QString::fromUtf8(n))->Value().isValid()) << "Null is an empty QVariant";
    }
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST(Query, AColumnTheStatementCannotTypeTakesTheTypeTheFormDeclares) {
    auto c = assetDb();
    for (const bool declared : {false, true}) {
        SCOPED_TRACE(declared ? "declared" : "as the engine tells");
        Chain ch(*c, QStringLiteral("SELECT ID_BEM, CAST(NULL AS DATE) DATA_ACUMULADA FROM BEM ORDER BY 1"),
                 {QStringLiteral("ID_BEM")});
        if (declared) ch.query.SetFieldType(QStringLiteral("data_acumulada"), FieldType::DateTime);
        ch.cds.Open();
        const Field* f = ch.cds.FieldByName(QStringLiteral("DATA_ACUMULADA"));
        // PostgreSQL types the cast itself; SQLite cannot tell a type for it.
        EXPECT_EQ(f->DataType(), declared || onPostgres() ? FieldType::DateTime : FieldType::String);
        // Declared a date, the field takes a date and gives it back as one.
        ch.cds.Edit();
        if (declared) {
            ch.cds.FieldByName(QStringLiteral("DATA_ACUMULADA"))
                ->SetValue(QDateTime(QDate(2026, 11, 30), QTime()));
            EXPECT_EQ(f->AsDateTime().date(), QDate(2026, 11, 30));
        }
        ch.cds.Cancel();
    }
}

TEST(Query, ParametersAreBoundByNameAndNeverWrittenIntoTheText) {
    auto c = assetDb();
    StatementLog log(*c);
    Query q(c.get());
    q.SetSQL(
        QStringLiteral("SELECT ID_BEM FROM BEM WHERE DESCRICAO = :desc OR ID_BEM = :Id OR :DESC IS NULL"));
    ASSERT_EQ(q.params().Count(), 2);
    q.ParamByName(QStringLiteral("DESC")).SetAsString(QStringLiteral("x' OR '1'='1"));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(2);
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0)->AsFloat(), 2.0);
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_FALSE(log.all.join(u'\n').contains(u"1'='1"));
    EXPECT_THROW(q.ParamByName(QStringLiteral("other")), DatabaseError);
}

TEST(Query, FailingStatementLeavesTheQueryClosedWithTheEnginesMessage) {
    auto c = assetDb();
    Query q(c.get());
    q.SetSQL(QStringLiteral("SELECT NAO_EXISTE FROM BEM"));
    try {
        q.Open();
        FAIL();
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.message(), onPostgres() ? QStringLiteral("column \"nao_existe\" does not exist")
                                            : QStringLiteral("no such column: NAO_EXISTE"));
    }
    EXPECT_FALSE(q.Active());
    q.SetSQL(QStringLiteral("SELECT ID_BEM FROM BEM"));
    q.Open();
    EXPECT_TRUE(q.Active());
}

TEST(Query, ExecSqlReportsRowsAffected) {
    auto c = assetDb();
    Query q(c.get());
    q.SetSQL(QStringLiteral("UPDATE BEM SET DESCRICAO = :d WHERE ID_BEM >= :id"));
    q.ParamByName(QStringLiteral("d")).SetAsString(QStringLiteral("ARADO"));
    q.ParamByName(QStringLiteral("id")).SetAsFloat(1);
    EXPECT_EQ(q.ExecSQL(), 2);
}

TEST(Query, WrongTypedParameterIsAnError) {
    auto c = assetDb();
    Query q(c.get());
    q.SetSQL(QStringLiteral("SELECT * FROM BEM WHERE ID_BEM = :id"));
    q.ParamByName(QStringLiteral("id")).SetDataType(FieldType::Float);
    q.ParamByName(QStringLiteral("id")).SetValue(QStringLiteral("abc"));
    EXPECT_THROW(q.Open(), DatabaseError);
    q.ParamByName(QStringLiteral("id")).SetValue(QStringLiteral("1"));
    q.Open();
    EXPECT_FALSE(q.Eof());
}

TEST(ProviderFlags, SetFlagKeyAndSetFlagField) {
    auto c = assetDb();
    Query q(c.get());
    q.SetSQL(QStringLiteral("SELECT ID_BEM, CODIGO, DESCRICAO, VALOR FROM BEM"));
    q.Open();
    q.FieldByName(QStringLiteral("VALOR"))->SetProviderFlags(pfInUpdate);
    q.FieldByName(QStringLiteral("DESCRICAO"))->SetRequired(true);

    SetFlagKey(q, {QStringLiteral("CODIGO"), QStringLiteral("ID_BEM")});
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID_BEM"))->ProviderFlags(), pfInUpdate | pfInWhere | pfInKey);
    EXPECT_EQ(q.FieldByName(QStringLiteral("CODIGO"))->ProviderFlags(), pfInUpdate | pfInWhere | pfInKey);
    EXPECT_EQ(q.FieldByName(QStringLiteral("DESCRICAO"))->ProviderFlags(), TProviderFlags(pfInUpdate));
    EXPECT_EQ(q.FieldByName(QStringLiteral("VALOR"))->ProviderFlags(), TProviderFlags(pfInUpdate));

    // The key list compares names exactly: a name in another case is not a key.
    SetFlagKey(q, {QStringLiteral("id_bem")});
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID_BEM"))->ProviderFlags(), TProviderFlags(pfInUpdate | pfInKey));

    SetFlagField(q, {QStringLiteral("DESCRICAO")}, 0);
    EXPECT_EQ(q.FieldByName(QStringLiteral("DESCRICAO"))->ProviderFlags(), 0u);
    EXPECT_FALSE(q.FieldByName(QStringLiteral("DESCRICAO"))->Required());
    SetFlagField(q, {QStringLiteral("VALOR")}, pfInUpdate | pfInWhere);
    EXPECT_EQ(q.FieldByName(QStringLiteral("VALOR"))->ProviderFlags(), pfInUpdate | pfInWhere);
    EXPECT_THROW(SetFlagField(q, {QStringLiteral("NADA")}, 0), DatabaseError);
}
