#include "platform/db/DataSource.h"
#include "support/DbFixture.h"

using namespace testdb;

namespace {

std::unique_ptr<Connection> citiesDb() {
    auto c = openDb();
    exec(*c, QStringLiteral("CREATE TABLE CIDADE (ID NUMBER PRIMARY KEY, NOME VARCHAR2(40), UF VARCHAR2(2),"
                            " HABITANTES NUMBER, FUNDACAO DATE)"));
    exec(*c, QStringLiteral("INSERT INTO CIDADE VALUES"
                            " (1, 'Londrina', 'PR', 575377, '1934-12-10 00:00:00'),"
                            " (2, 'São Paulo', 'SP', 11451245, '1554-01-25 00:00:00'),"
                            " (3, 'Maringá', 'PR', 409657, '1947-05-10 00:00:00'),"
                            " (4, 'Santos', 'SP', 418608, NULL),"
                            " (5, 'Curitiba', 'PR', 1773718, '1693-03-29 00:00:00'),"
                            " (6, NULL, 'SC', 1120, NULL)"));
    return c;
}

const QString kSelect = QStringLiteral("SELECT * FROM CIDADE ORDER BY ID");

QList<int> ids(ClientDataSet& cds) {
    QList<int> out;
    for (cds.First(); !cds.Eof(); cds.Next())
        out << int(cds.FieldByName(QStringLiteral("ID"))->AsFloat());
    return out;
}

} // namespace

TEST(Search, LocateMatchesCaseAndPartialKeysAsAsked) {
    auto c = citiesDb();
    Chain ch(*c, kSelect);
    ch.cds.Open();
    struct Case {
        const char* fields;
        QVariant values;
        LocateOptions options;
        int expectId; // 0: not found
    } cases[] = {
        {"ID", 4.0, 0, 4},
        {"id", QStringLiteral("3"), 0, 3},
        {"NOME", QStringLiteral("maringá"), 0, 0},
        {"NOME", QStringLiteral("MARINGÁ"), loCaseInsensitive, 3},
        {"NOME", QStringLiteral("San"), 0, 0},
        {"NOME", QStringLiteral("san"), loCaseInsensitive | loPartialKey, 4},
        {"NOME", QStringLiteral("São"), loPartialKey, 2},
        {"UF;HABITANTES", QVariantList{QStringLiteral("PR"), 1773718.0}, 0, 5},
        {"NOME", QVariant(), 0, 6},
        {"FUNDACAO", QDateTime(QDate(1947, 5, 10), QTime(0, 0)), 0, 3},
        {"ID", 99.0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fields + std::string(" ") + k.values.toString().toStdString());
        ch.cds.First();
        const bool found = ch.cds.Locate(QString::fromUtf8(k.fields), k.values, k.options);
        EXPECT_EQ(found, k.expectId != 0);
        if (found)
            EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("ID"))->AsFloat(), k.expectId);
        else
            EXPECT_EQ(ch.cds.RecNo(), 1) << "a failed search leaves the cursor where it was";
    }
    EXPECT_THROW(ch.cds.Locate(QStringLiteral("ID"), QStringLiteral("três")), DatabaseError);
    EXPECT_EQ(ch.cds.Lookup(QStringLiteral("ID"), 5.0, QStringLiteral("NOME")),
              QVariant(QStringLiteral("Curitiba")));
    EXPECT_EQ(ch.cds.RecNo(), 1) << "Lookup does not move";
}

TEST(Search, IndexOrdersRowsAndFindNearestLandsOnTheFirstNotLess) {
    auto c = citiesDb();
    Chain ch(*c, kSelect);
    ch.cds.Open();
    ch.cds.SetIndexFieldNames(QStringLiteral("UF;HABITANTES"));
    EXPECT_EQ(ids(ch.cds), (QList<int>{3, 1, 5, 6, 4, 2}));
    ch.cds.FindNearest({QStringLiteral("S")});
    EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("ID"))->AsFloat(), 6);
    ch.cds.FindNearest({QStringLiteral("PR"), 500000.0});
    EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("ID"))->AsFloat(), 1);
    EXPECT_TRUE(ch.cds.FindKey({QStringLiteral("SP"), 418608.0}));
    EXPECT_FALSE(ch.cds.FindKey({QStringLiteral("SP"), 1.0}));

    // A posted row takes its place in the index.
    ch.cds.Append();
    ch.cds.FieldByName(QStringLiteral("ID"))->SetAsFloat(7);
    ch.cds.FieldByName(QStringLiteral("UF"))->SetAsString(QStringLiteral("PR"));
    ch.cds.FieldByName(QStringLiteral("HABITANTES"))->SetAsFloat(1);
    ch.cds.Post();
    EXPECT_EQ(ch.cds.RecNo(), 1);

    // A field marked DESC orders from the largest; FindNearest and FindKey follow that order.
    ch.cds.SetIndexFieldNames(QStringLiteral("UF;HABITANTES desc"));
    EXPECT_EQ(ids(ch.cds), (QList<int>{5, 1, 3, 7, 6, 2, 4}));
    ch.cds.FindNearest({QStringLiteral("SP"), 500000.0});
    EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("ID"))->AsFloat(), 4);
    EXPECT_TRUE(ch.cds.FindKey({QStringLiteral("PR"), 1.0}));
    EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("ID"))->AsFloat(), 7);
    ch.cds.SetIndexFieldNames(QString());
    EXPECT_EQ(ids(ch.cds), (QList<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_THROW(ch.cds.FindNearest({1.0}), DatabaseError);
}

TEST(Search, FilterConditions) {
    auto c = citiesDb();
    Chain ch(*c, kSelect);
    ch.cds.Open();
    using F = FilterCondition;
    struct Case {
        const char* what;
        std::vector<FilterCondition> conds;
        bool all;
        QList<int> expect;
    } cases[] = {
        {"contains, any case", {{"NOME", F::Contains, QStringLiteral("IN"), true}}, true, {1, 3}},
        {"contains, accented", {{"NOME", F::Contains, QStringLiteral("SÃO"), true}}, true, {2}},
        {"contains, exact case", {{"NOME", F::Contains, QStringLiteral("IN"), false}}, true, {}},
        {"starts", {{"NOME", F::StartsWith, QStringLiteral("s"), true}}, true, {2, 4}},
        {"ends", {{"NOME", F::EndsWith, QStringLiteral("A"), true}}, true, {1, 5}},
        {"equal text", {{"UF", F::Equal, QStringLiteral("sc"), true}}, true, {6}},
        {"number as text", {{"HABITANTES", F::Contains, QStringLiteral("12"), true}}, true, {2, 6}},
        {"number compared", {{"HABITANTES", F::Greater, QStringLiteral("1.000.000"), true}}, true, {2, 5}},
        {"date", {{"FUNDACAO", F::Less, QStringLiteral("01/01/1900"), true}}, true, {2, 5}},
        {"null", {{"NOME", F::IsNull, {}, true}}, true, {6}},
        {"and",
         {{"UF", F::Equal, QStringLiteral("PR"), true}, {"HABITANTES", F::Less, 500000.0, true}},
         true,
         {3}},
        {"or", {{"UF", F::Equal, QStringLiteral("SC"), true}, {"ID", F::Equal, 1.0, true}}, false, {1, 6}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Filter f;
        f.conditions = k.conds;
        f.matchAll = k.all;
        ch.cds.SetFilter(f);
        ch.cds.SetFiltered(true);
        EXPECT_EQ(ids(ch.cds), k.expect);
        ch.cds.SetFiltered(false);
    }
    EXPECT_EQ(ch.cds.RecordCount(), 6);

    // Text that is no number, against a number field, is refused and the filter stays as it was.
    Filter bad;
    bad.conditions = {{"HABITANTES", F::StartsWith, QStringLiteral("doze"), true}};
    EXPECT_THROW(ch.cds.SetFilter(bad), DatabaseError);
    EXPECT_EQ(ch.cds.filter().conditions.front().field, QStringLiteral("UF"));
}

TEST(Search, PacketsAreFetchedAsTheCursorNeedsThem) {
    auto c = citiesDb();
    Chain ch(*c, kSelect);
    ch.cds.SetPacketRecords(2);
    ch.cds.Open();
    EXPECT_EQ(ch.cds.RecordCount(), 2);
    // A grid asks for the next packet without moving the cursor.
    EXPECT_TRUE(ch.cds.MorePackets());
    EXPECT_EQ(ch.cds.GetNextPacket(), 2);
    EXPECT_EQ(ch.cds.RecordCount(), 4);
    EXPECT_EQ(ch.cds.RecNo(), 1);
    ch.cds.Next();
    ch.cds.Next();
    EXPECT_EQ(ch.cds.RecordCount(), 4);
    EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("ID"))->AsFloat(), 3);
    // Writing while rows are still to come does not disturb the reading.
    ch.cds.Edit();
    ch.cds.FieldByName(QStringLiteral("UF"))->SetAsString(QStringLiteral("RS"));
    ch.cds.Post();
    EXPECT_EQ(ch.cds.ApplyUpdates(-1), 0);
    ch.cds.Last();
    EXPECT_EQ(ch.cds.RecordCount(), 6);
    EXPECT_FALSE(ch.cds.MorePackets());
    EXPECT_EQ(ch.cds.GetNextPacket(), 0);
    EXPECT_EQ(ids(ch.cds), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT UF FROM CIDADE WHERE ID = 3")).toString(),
              QStringLiteral("RS"));
}

TEST(Search, ClientCommandTextAndParameters) {
    auto c = citiesDb();
    Chain ch(*c, kSelect);
    ch.cds.SetCommandText(QStringLiteral("SELECT * FROM CIDADE WHERE UF = :UF ORDER BY ID"));
    ch.cds.SetParam(QStringLiteral("uf"), QStringLiteral("SP"));
    ch.cds.Open();
    EXPECT_EQ(ids(ch.cds), (QList<int>{2, 4}));
    ch.cds.Close();
    ch.provider.AllowCommandText = false;
    EXPECT_THROW(ch.cds.Open(), DatabaseError);
    EXPECT_FALSE(ch.cds.Active());
}

TEST(DataSource, TellsControlsAndStartsEditingWhenAllowed) {
    auto c = citiesDb();
    Chain ch(*c, kSelect);
    DataSource ds(&ch.cds);
    QStringList told;
    ds.OnStateChange = [&](DataSource& s) { told << QStringLiteral("state:%1").arg(int(s.State())); };
    ds.OnDataChange = [&](DataSource&, Field* f) { told << (f ? f->FieldName() : QStringLiteral("row")); };
    EXPECT_FALSE(ds.Edit()) << "closed";
    ch.cds.Open();
    EXPECT_TRUE(told.contains(QStringLiteral("state:1")));
    told.clear();
    ds.SetAutoEdit(false);
    EXPECT_FALSE(ds.Edit());
    EXPECT_EQ(ch.cds.State(), DataSetState::Browse);
    ds.SetAutoEdit(true);
    EXPECT_TRUE(ds.Edit());
    EXPECT_EQ(ch.cds.State(), DataSetState::Edit);
    ch.cds.FieldByName(QStringLiteral("UF"))->SetAsString(QStringLiteral("MG"));
    EXPECT_TRUE(told.contains(QStringLiteral("UF")));
    ch.cds.SetReadOnly(true);
    ch.cds.Cancel();
    EXPECT_FALSE(ds.Edit()) << "a read-only data set is not put into edit";
}
