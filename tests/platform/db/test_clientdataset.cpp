/*
 * Drives a client data set through opening, editing and applying, and checks both what it shows
 * and what reaches the database. A test fills PESSOA, builds a Chain of query, provider and cds on
 * that connection, and works on the cds. Post and Delete there only collect pending changes,
 * counted by ChangeCount; ApplyUpdates sends them to the table and returns how many were refused.
 * The data set's rows and the table's rows can therefore differ, and are read separately through
 * names() and tableNames().
 */
#include "support/DbFixture.h"

#include <functional>

using namespace testdb;

namespace {

const QString kSelect = QStringLiteral("SELECT ID, NOME, VALOR, DATA FROM PESSOA ORDER BY ID");

// Gives the same four people on every call, whatever the file held before, so one path can be used
// again and again. CAIO has no VALOR, and BRUNO and DÉBORA have no DATA; BRUNO's missing date is
// what puts an IS NULL into one of the expected statements further down.
std::unique_ptr<Connection> peopleDb(const QString& path = QStringLiteral(":memory:")) {
    auto c = openDb(path);
    exec(*c, QStringLiteral(
                 "CREATE TABLE IF NOT EXISTS PESSOA (ID NUMBER PRIMARY KEY, NOME VARCHAR2(40) NOT NULL,"
                 " VALOR NUMBER(12,2), DATA DATE)"));
    // A database file keeps its rows between calls, and without this the insert below would clash
    // with them on the primary key.
    exec(*c, QStringLiteral("DELETE FROM PESSOA"));
    exec(*c, QStringLiteral(
                 "INSERT INTO PESSOA VALUES (1, 'ANA', 10, '2024-01-10 00:00:00'), (2, 'BRUNO', 20, NULL),"
                 " (3, 'CAIO', NULL, '2023-12-31 00:00:00'), (4, 'DÉBORA', 40, NULL)"));
    return c;
}

// Records the order of a data set's events.
struct EventTrace {
    QStringList seen;
    // Takes over the data set's handlers, replacing those set before. Each handler holds this
    // object's address, so the trace must stay where it is, neither copied nor moved, while the
    // data set can still fire events.
    explicit EventTrace(DataSet& ds) {
        // Only the pointer to the name is kept, which is enough because the names passed in are
        // string literals and live as long as the program.
        auto on = [this](const char* name) {
            return [this, name](DataSet&) { seen << QString::fromUtf8(name); };
        };
        ds.BeforeOpen = on("BeforeOpen");
        ds.AfterOpen = on("AfterOpen");
        ds.BeforeInsert = on("BeforeInsert");
        ds.AfterInsert = on("AfterInsert");
        ds.OnNewRecord = on("OnNewRecord");
        ds.BeforeEdit = on("BeforeEdit");
        ds.AfterEdit = on("AfterEdit");
        ds.BeforePost = on("BeforePost");
        ds.AfterPost = on("AfterPost");
        ds.BeforeCancel = on("BeforeCancel");
        ds.AfterCancel = on("AfterCancel");
        ds.BeforeDelete = on("BeforeDelete");
        ds.AfterDelete = on("AfterDelete");
        ds.BeforeScroll = on("BeforeScroll");
        ds.AfterScroll = on("AfterScroll");
    }
    // Empties the list as it reads it, so each expectation sees only the events since the previous
    // take().
    QString take() {
        const QString s = seen.join(u' ');
        seen.clear();
        return s;
    }
};

// Walks the data set with its own cursor and then goes back to the record number it started from.
// The walk fires scroll events, so a test that traces events calls this only after its last
// take().
QStringList names(ClientDataSet& cds) {
    QStringList out;
    const int keep = cds.RecNo();
    for (cds.First(); !cds.Eof(); cds.Next())
        out << cds.FieldByName(QStringLiteral("NOME"))->AsString();
    cds.SetRecNo(keep);
    return out;
}

// Reads through a query of its own on the same connection: pending changes of a data set do not
// show here, while statements already run on the connection do, even inside an open transaction.
QStringList tableNames(Connection& c) {
    QStringList out;
    Query q(&c);
    q.SetSQL(QStringLiteral("SELECT NOME FROM PESSOA ORDER BY ID"));
    for (q.Open(); !q.Eof(); q.Next())
        out << q.Fields(0)->AsString();
    return out;
}

} // namespace

// The cursor matters throughout: Next moves to BRUNO, the edit renames him, the cancelled insert
// returns to him, and Delete then removes that same row. The edit and the delete thus fall on one
// record and leave one pending change.
TEST(ClientDataSet, StatesAndEventOrder) {
    auto c = peopleDb();
    Chain ch(*c, kSelect);
    EventTrace t(ch.cds);
    ch.cds.Open();
    EXPECT_EQ(t.take(), QStringLiteral("BeforeOpen AfterOpen AfterScroll"));
    EXPECT_EQ(ch.cds.State(), DataSetState::Browse);
    EXPECT_EQ(ch.cds.RecordCount(), 4);

    ch.cds.Next();
    EXPECT_EQ(t.take(), QStringLiteral("BeforeScroll AfterScroll"));
    ch.cds.Edit();
    EXPECT_EQ(ch.cds.State(), DataSetState::Edit);
    // The name is in lower case on purpose of the check: fields are found whatever the case of the
    // column name.
    ch.cds.FieldByName(QStringLiteral("nome"))->SetAsString(QStringLiteral("BRUNA"));
    ch.cds.Post();
    EXPECT_EQ(t.take(), QStringLiteral("BeforeEdit AfterEdit BeforePost AfterPost"));

    ch.cds.Insert();
    EXPECT_EQ(ch.cds.State(), DataSetState::Insert);
    ch.cds.FieldByName(QStringLiteral("ID"))->SetAsFloat(9);
    // The new row goes away with its typed ID and leaves no pending change, which is why the count
    // further down is 1 and not 2. Cancelling fires no scroll events of its own; the pair in the
    // trace belongs to the insert.
    ch.cds.Cancel();
    EXPECT_EQ(t.take(),
              QStringLiteral(
                  "BeforeInsert BeforeScroll OnNewRecord AfterInsert AfterScroll BeforeCancel AfterCancel"));

    ch.cds.Delete();
    EXPECT_EQ(t.take(), QStringLiteral("BeforeDelete BeforeScroll AfterDelete AfterScroll"));
    EXPECT_EQ(names(ch.cds), (QStringList{"ANA", "CAIO", "DÉBORA"}));
    EXPECT_EQ(ch.cds.ChangeCount(), 1) << "the edited row was then deleted: one pending delete";
    EXPECT_EQ(tableNames(*c), (QStringList{"ANA", "BRUNO", "CAIO", "DÉBORA"}))
        << "nothing reaches the table before apply";
}

// Abort() raises EAbort, which ends the action before it takes effect and reaches the caller of
// Edit, Post, Append, Delete or Next. What is checked after it is that the data set stays in the
// state it had.
TEST(ClientDataSet, AbortInABeforeEventStopsTheActionSilently) {
    auto c = peopleDb();
    Chain ch(*c, kSelect);
    ch.cds.Open();
    bool stop = true;
    auto abortIf = [&](DataSet&) {
        if (stop) Abort();
    };

    ch.cds.BeforeEdit = abortIf;
    EXPECT_THROW(ch.cds.Edit(), EAbort);
    EXPECT_EQ(ch.cds.State(), DataSetState::Browse);

    ch.cds.BeforeEdit = nullptr;
    ch.cds.BeforePost = abortIf;
    ch.cds.Edit();
    ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("X"));
    EXPECT_THROW(ch.cds.Post(), EAbort);
    EXPECT_EQ(ch.cds.State(), DataSetState::Edit) << "the row stays in edit mode";
    EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("X"));
    ch.cds.Cancel();

    // From here the handlers are added one by one and stay set. The four checks at the end cover
    // all three attempts together: no cursor move, no change of state, no extra or missing row and
    // nothing pending.
    ch.cds.BeforeInsert = abortIf;
    EXPECT_THROW(ch.cds.Append(), EAbort);
    ch.cds.BeforeDelete = abortIf;
    EXPECT_THROW(ch.cds.Delete(), EAbort);
    ch.cds.BeforeScroll = abortIf;
    EXPECT_THROW(ch.cds.Next(), EAbort);
    EXPECT_EQ(ch.cds.RecNo(), 1);
    EXPECT_EQ(ch.cds.State(), DataSetState::Browse);
    EXPECT_EQ(ch.cds.RecordCount(), 4);
    EXPECT_EQ(ch.cds.ChangeCount(), 0);
}

TEST(ClientDataSet, ValuesAreConvertedOrRefusedNeverZeroed) {
    auto c = peopleDb();
    Chain ch(*c, kSelect);
    ch.cds.Open();
    ch.cds.Edit();
    // The field pointers are fetched once and follow the cursor: after Cancel the same nome reads
    // ANA again, and after Last the same valor reads the fourth row.
    Field* valor = ch.cds.FieldByName(QStringLiteral("VALOR"));
    Field* nome = ch.cds.FieldByName(QStringLiteral("NOME"));
    Field* data = ch.cds.FieldByName(QStringLiteral("DATA"));
    EXPECT_THROW(valor->SetAsString(QStringLiteral("doze")), DatabaseError);
    EXPECT_EQ(valor->AsFloat(), 10.0) << "a refused value leaves the old one";
    // Typed numbers use a point between thousands and a comma before the decimals, so this text is
    // one thousand two hundred thirty-four and 56 hundredths.
    valor->SetAsString(QStringLiteral("1.234,56"));
    EXPECT_EQ(valor->AsFloat(), 1234.56);
    valor->SetValue(QString());
    EXPECT_TRUE(valor->IsNull());
    // Dates are typed day first. February 31 does not exist in any year and is refused instead of
    // rolling over into March, while February 29 is accepted because 2024 is a leap year.
    EXPECT_THROW(data->SetAsString(QStringLiteral("31/02/2024")), DatabaseError);
    data->SetAsString(QStringLiteral("29/02/2024"));
    EXPECT_EQ(data->AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    nome->SetAsString(QStringLiteral("  ANA MARIA   "));
    EXPECT_EQ(nome->AsString(), QStringLiteral("  ANA MARIA")) << "trailing blanks go, leading ones stay";
    nome->SetAsString(QStringLiteral("   "));
    EXPECT_TRUE(nome->IsNull()) << "empty text is stored as Null";
    ch.cds.Cancel();
    EXPECT_EQ(nome->AsString(), QStringLiteral("ANA"));
    // The pattern itself is written with a comma for thousands and a point for decimals, but the
    // text comes out the other way round: 40 in the last row is shown as 40,00.
    valor->SetDisplayFormat(QStringLiteral("##,###,##0.00"));
    ch.cds.Last();
    EXPECT_EQ(valor->DisplayText(), QStringLiteral("40,00"));
    EXPECT_THROW(valor->SetAsFloat(1), DatabaseError) << "not in edit mode";
}

// Rows wider than 64 columns and holding more than 64 KiB of text, beside rows of nulls and
// short texts: each value read back where it was stored, a change applied and read again.
TEST(ClientDataSet, WideRowsKeepEveryValue) {
    auto c = openDb();
    // With the key this makes 70 columns, past 64. Of C1 to C69, 23 are texts, and in row 1 each
    // holds 3000 letters and its column number, so the row carries over 69,000 characters, more
    // than 65,536.
    constexpr int kColumns = 70;
    auto kind = [](int j) { return j % 3; }; // 0 number, 1 text, 2 date
    QString ddl = QStringLiteral("CREATE TABLE LARGA (ID NUMBER PRIMARY KEY");
    for (int j = 1; j < kColumns; ++j)
        ddl += QStringLiteral(", C%1 %2")
                   .arg(j)
                   .arg(kind(j) == 0   ? QStringLiteral("NUMBER(12,2)")
                        : kind(j) == 1 ? QStringLiteral("VARCHAR2(4000)")
                                       : QStringLiteral("DATE"));
    exec(*c, engineDdl(*c, ddl + u')'));
    // Row 1 every value, long texts; row 2 every other value, short texts; row 3 only its key.
    std::function<QVariant(int, int)> expected = [&](int row, int j) -> QVariant {
        // An invalid QVariant stands for Null. In row 2 the even columns are null, so C4 starts
        // without a text and C3 with a number, the two cells changed later on.
        if (row == 3 || (row == 2 && j % 2 == 0)) return {};
        switch (kind(j)) {
        case 0:
            // A quarter is exact in binary, so the numbers can be compared with plain equality
            // after the round trip: row 2, C3 is 2003.25.
            return row * 1000 + j + 0.25;
        case 1:
            // The column number at the end tells texts apart, so a value read from the wrong place
            // or cut short fails the comparison. The length, at most 3002, stays within the
            // declared 4000.
            return row == 1 ? QString(3000, QChar(u'a' + j % 26)) + QString::number(j)
                            : QStringLiteral("t%1").arg(j);
        default:
            // The remainders keep each part in range, with days from 1 to 28 so that they exist in
            // every month. Row 1, C2 is 2024-03-03 08:02:01; the seconds carry the row number.
            return QDateTime(QDate(2024, 1 + j % 12, 1 + j % 28), QTime(8, j % 60, row));
        }
    };
    for (int row = 1; row <= 3; ++row) {
        QString sql = QStringLiteral("INSERT INTO LARGA VALUES (%1").arg(row);
        for (int j = 1; j < kColumns; ++j) {
            // The literal comes from the same function the check uses, so what is stored and what
            // is expected cannot drift apart. Texts are quoted without escaping, which works
            // because they hold only letters and digits.
            const QVariant v = expected(row, j);
            sql +=
                QStringLiteral(", ") + (v.isNull()                         ? QStringLiteral("NULL")
                                        : v.typeId() == QMetaType::QString ? u'\'' + v.toString() + u'\''
                                        : v.typeId() == QMetaType::QDateTime
                                            ? u'\'' + v.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss") + u'\''
                                            : QString::number(v.toDouble(), 'f', 2));
        }
        exec(*c, sql + u')');
    }
    Chain ch(*c, QStringLiteral("SELECT * FROM LARGA ORDER BY ID"));
    // Holds expected by reference, so replacing that function later changes what this same check
    // looks for.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        int row = 0;
        for (ch.cds.First(); !ch.cds.Eof(); ch.cds.Next()) {
            ++row;
            for (int j = 1; j < kColumns; ++j) {
                const QVariant want = expected(row, j);
                const Field* f = ch.cds.FieldByName(QStringLiteral("C%1").arg(j));
                // Nullness is compared before the value, since a null read as 0 or as empty text
                // would otherwise be hard to tell from a real one. A failed ASSERT leaves only
                // this lambda; the test itself goes on.
                ASSERT_EQ(f->IsNull(), want.isNull()) << "row " << row << " column " << j;
                if (want.isNull()) continue;
                if (kind(j) == 0)
                    EXPECT_EQ(f->AsFloat(), want.toDouble()) << row << '/' << j;
                else if (kind(j) == 1)
                    EXPECT_EQ(f->AsString(), want.toString()) << row << '/' << j;
                else
                    EXPECT_EQ(f->AsDateTime(), want.toDateTime()) << row << '/' << j;
            }
        }
        EXPECT_EQ(row, 3);
    };
    ch.cds.Open();
    check("as read");
    // Row 2: a null text gets one, a number goes null; the rest stays where it was.
    ch.cds.SetRecNo(2);
    ch.cds.Edit();
    ch.cds.FieldByName(QStringLiteral("C4"))->SetAsString(QStringLiteral("novo"));
    ch.cds.FieldByName(QStringLiteral("C3"))->Clear();
    ch.cds.Post();
    EXPECT_EQ(ch.cds.ApplyUpdates(0), 0);
    // The old rules are copied before expected is replaced. The new function falls back on the
    // copy; falling back on expected itself would call itself without end.
    const auto before = expected;
    expected = [&](int row, int j) -> QVariant {
        if (row == 2 && j == 4) return QStringLiteral("novo");
        if (row == 2 && j == 3) return {};
        return before(row, j);
    };
    check("after the change");
    // Until now the check could be satisfied by the rows held in the data set. Closing and opening
    // fetches them again, so the last check covers what was really written.
    ch.cds.Close();
    ch.cds.Open();
    check("read again");
}

// The refusal comes from the data set at Post, before anything is sent: ApplyUpdates is never
// called here. The row stays in insert mode, so the missing NOME can still be filled in.
TEST(ClientDataSet, RequiredFieldStopsThePost) {
    auto c = peopleDb();
    Chain ch(*c, kSelect);
    ch.cds.Open();
    ch.cds.FieldByName(QStringLiteral("NOME"))->SetRequired(true);
    ch.cds.Append();
    ch.cds.FieldByName(QStringLiteral("ID"))->SetAsFloat(5);
    EXPECT_THROW(ch.cds.Post(), DatabaseError);
    EXPECT_EQ(ch.cds.State(), DataSetState::Insert);
}

TEST(ClientDataSet, ApplyWritesOnlyTableColumnsByKey) {
    auto c = peopleDb();
    exec(*c, QStringLiteral("CREATE TABLE CIDADE (ID NUMBER, NOME VARCHAR2(40))"));
    exec(*c, QStringLiteral("INSERT INTO CIDADE VALUES (1, 'LONDRINA')"));
    Chain ch(*c, QStringLiteral(
                     "SELECT P.ID, P.NOME, P.VALOR, P.DATA, C.NOME CIDADE FROM PESSOA P LEFT JOIN CIDADE C"
                     " ON C.ID = P.ID ORDER BY P.ID"));
    // The flags belong to the fields of the query, so they are set once it is open. ID becomes the
    // key, and CIDADE, which comes from the joined table, loses all its flags so that a value
    // typed there is left out of the statements.
    ch.query.AfterOpen = [](DataSet& ds) {
        SetFlagKey(ds, {QStringLiteral("ID")});
        SetFlagField(ds, {QStringLiteral("CIDADE")}, 0);
    };
    ch.cds.Open();
    EXPECT_EQ(ch.provider.tableName(), QStringLiteral("PESSOA"));
    // Created after the tables are filled, so the setup inserts are not among the logged writes.
    StatementLog log(*c);

    ch.cds.Edit();
    ch.cds.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(11.5);
    ch.cds.FieldByName(QStringLiteral("CIDADE"))->SetAsString(QStringLiteral("MARINGÁ"));
    ch.cds.Post();
    ch.cds.Last();
    ch.cds.Edit();
    ch.cds.Post(); // nothing typed: no change to send
    // VALOR is left untouched and so is missing from the column list of the expected INSERT. The
    // trailing blanks of the name are dropped, and the time is cut to whole seconds, not rounded:
    // 08:30:15.999 is stored as 08:30:15.
    ch.cds.Append();
    ch.cds.FieldByName(QStringLiteral("ID"))->SetAsFloat(5);
    ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("EDU  "));
    ch.cds.FieldByName(QStringLiteral("DATA"))
        ->SetAsDateTime(QDateTime(QDate(2024, 6, 1), QTime(8, 30, 15, 999)));
    ch.cds.Post();
    ch.cds.First();
    ch.cds.Next();
    ch.cds.Delete();
    // One update, one insert and one delete; the edit posted without typing anything does not
    // count.
    EXPECT_EQ(ch.cds.ChangeCount(), 3);

    EXPECT_EQ(ch.cds.ApplyUpdates(0), 0);
    EXPECT_EQ(ch.cds.ChangeCount(), 0);
    // The statements follow the order in which the changes were made: the row added last in the
    // data set is sent before the deletion of the second row. Each UPDATE names only the columns
    // that changed, and MARINGÁ appears nowhere.
    EXPECT_EQ(
        log.writes(),
        sent(*c, QStringList{
                     QStringLiteral("UPDATE PESSOA SET \"VALOR\" = ?1 WHERE \"ID\" = ?2"),
                     QStringLiteral("INSERT INTO PESSOA (\"ID\", \"NOME\", \"DATA\") VALUES (?1, ?2, ?3)"),
                     QStringLiteral("DELETE FROM PESSOA WHERE \"ID\" = ?1"),
                 }));
    EXPECT_EQ(tableNames(*c), (QStringList{"ANA", "CAIO", "DÉBORA", "EDU"}));
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT VALOR FROM PESSOA WHERE ID = 1")).toDouble(), 11.5);
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT DATA FROM PESSOA WHERE ID = 5")).toDateTime(),
              QDateTime(QDate(2024, 6, 1), QTime(8, 30, 15)));
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM CIDADE WHERE NOME = 'LONDRINA'")).toInt(), 1);
}

// The same update mode gives two different WHERE clauses, depending on which fields still carry
// the in-where flag. The second chain starts from what the first one wrote, so its old name for
// row 2 is BRENO.
TEST(ClientDataSet, AllColumnsModeFindsTheRowByItsOldValues) {
    auto c = peopleDb();
    Chain ch(*c, kSelect);
    ch.provider.updateMode = UpdateMode::WhereAll;
    ch.cds.Open();
    StatementLog log(*c);
    ch.cds.Next();
    ch.cds.Edit();
    ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("BRENO"));
    ch.cds.Post();
    EXPECT_EQ(ch.cds.ApplyUpdates(-1), 0);
    ASSERT_EQ(log.writes().size(), 1);
    // ID is the key; NOME, VALOR, DATA lost in-where through SetFlagKey, so only the key is compared.
    EXPECT_EQ(log.writes().first(),
              sent(*c, QStringLiteral("UPDATE PESSOA SET \"NOME\" = ?1 WHERE \"ID\" = ?2")));

    log.clear();
    Chain all(*c, kSelect);
    all.provider.updateMode = UpdateMode::WhereAll;
    // Marks ID as the key directly, without SetFlagKey, so NOME, VALOR and DATA keep their
    // in-where flag and take part in the search.
    all.query.AfterOpen = [](DataSet& ds) {
        ds.FieldByName(QStringLiteral("ID"))->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    };
    all.cds.Open();
    all.cds.Next();
    all.cds.Edit();
    all.cds.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(21);
    all.cds.Post();
    EXPECT_EQ(all.cds.ApplyUpdates(-1), 0);
    // VALOR appears twice: the new value 21 is set and the old value 20 is searched for. The empty
    // DATA needs IS NULL, because in SQL a comparison with = never matches a null.
    EXPECT_EQ(log.writes().value(0),
              sent(*c, QStringLiteral("UPDATE PESSOA SET \"VALOR\" = ?1 WHERE \"ID\" = ?2 AND \"NOME\" = ?3"
                                      " AND \"VALOR\" = ?4 AND \"DATA\" IS NULL")));
}

// Covers each kind of change at once: a posted edit, a delete, an added row, and a second edit
// still being typed. The first row must return to ANA, the value it was opened with, and not to
// ANITA, the value posted in between.
TEST(ClientDataSet, CancelUpdatesBringsBackEveryPendingChange) {
    auto c = peopleDb();
    Chain ch(*c, kSelect);
    ch.cds.Open();
    ch.cds.Edit();
    ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("ANITA"));
    ch.cds.Post();
    ch.cds.Next();
    ch.cds.Delete();
    ch.cds.Append();
    ch.cds.FieldByName(QStringLiteral("ID"))->SetAsFloat(8);
    ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("NOVO"));
    ch.cds.Post();
    ch.cds.First();
    ch.cds.Edit();
    ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("ANINHA"));
    ch.cds.CancelUpdates();
    EXPECT_EQ(ch.cds.State(), DataSetState::Browse);
    EXPECT_EQ(ch.cds.ChangeCount(), 0);
    EXPECT_EQ(names(ch.cds), (QStringList{"ANA", "BRUNO", "CAIO", "DÉBORA"}));
}

TEST(ClientDataSet, ApplyJoinsAnOpenTransactionAndIsUndoneWithIt) {
    auto c = peopleDb();
    Chain ch(*c, kSelect);
    ch.cds.Open();
    c->StartTransaction();
    ch.cds.Delete();
    EXPECT_EQ(ch.cds.ApplyUpdates(-1), 0);
    EXPECT_TRUE(c->InTransaction()) << "the caller's transaction stays open";
    c->Rollback();
    EXPECT_EQ(tableNames(*c).size(), 4);
}

// The argument of ApplyUpdates is the number of refusals tolerated, and -1 means no limit. The
// valid update comes before the clashing insert, so it has already gone through when the refusal
// arrives, and the test can see whether it is undone.
TEST(ClientDataSet, TooManyRefusalsUndoTheWholeSending) {
    auto c = peopleDb();
    Chain ch(*c, kSelect);
    ch.cds.Open();
    ch.cds.Edit();
    ch.cds.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(99);
    ch.cds.Post();
    ch.cds.Append();
    ch.cds.FieldByName(QStringLiteral("ID"))->SetAsFloat(2); // clashes with BRUNO
    ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("DUPLICADO"));
    ch.cds.Post();
    int handled = 0;
    ch.cds.OnReconcileError = [&](ClientDataSet&, const DatabaseError&, UpdateKind k) {
        ++handled;
        EXPECT_EQ(k, UpdateKind::Insert);
        // Skip leaves the refused change pending, so the second ApplyUpdates tries it again and
        // reports it again.
        return ReconcileAction::Skip;
    };
    EXPECT_EQ(ch.cds.ApplyUpdates(0), 1);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(ch.cds.ChangeCount(), 2) << "the update that went through was undone with the rest";
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT VALOR FROM PESSOA WHERE ID = 1")).toDouble(), 10.0);

    EXPECT_EQ(ch.cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(ch.cds.ChangeCount(), 1) << "without a limit the good row is committed, the refused one stays";
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT VALOR FROM PESSOA WHERE ID = 1")).toDouble(), 99.0);
}

// Rows one per key of the update table: RefreshChanged reads back only the rows this connection
// changed, and refuses (leaving the rows as they were) whenever it cannot vouch for the rest.
// PostgreSQL's sessions cannot tell what others wrote, so there it always refuses.
TEST(ClientDataSet, RefreshChangedReadsBackOnlyWhatItsConnectionChanged) {
    // A file is needed because a second connection must see the same rows, which a private
    // in-memory database would not allow. The folder is declared before the connection and so is
    // removed after it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pessoas.sqlite"));
    auto c = peopleDb(file);
    const bool tells = !onPostgres();
    // GRITO is computed by the query and is no column of PESSOA, so the rows cannot be refreshed
    // from the table's columns alone.
    const QString byKey =
        QStringLiteral("SELECT P.ID, P.NOME, P.VALOR, UPPER(P.NOME) GRITO FROM PESSOA P ORDER BY P.ID");
    struct Case {
        const char* name;
        QString sql;
        // The changes capture c by reference and so act on the connection the loop has just
        // opened, not on the one that existed when the list was built.
        std::function<void()> change;
        bool refreshed;       // on an engine that tells
        QStringList expected; // the names afterwards, when refreshed
    } cases[] = {
        {"a row edited here",
         byKey,
         [&] { exec(*c, QStringLiteral("UPDATE PESSOA SET NOME = 'BRUNA' WHERE ID = 2")); },
         true,
         {"ANA", "BRUNA", "CAIO", "DÉBORA"}},
        {"a row deleted here",
         byKey,
         [&] { exec(*c, QStringLiteral("DELETE FROM PESSOA WHERE ID = 4")); },
         true,
         {"ANA", "BRUNO", "CAIO"}},
        {"a row added here has no place yet",
         byKey,
         [&] { exec(*c, QStringLiteral("INSERT INTO PESSOA (ID, NOME) VALUES (5, 'EDU')")); },
         false,
         {}},
        {"a row edited by another connection",
         byKey,
         [&] {
             auto other = openDb(file);
             exec(*other, QStringLiteral("UPDATE PESSOA SET NOME = 'ANNA' WHERE ID = 1"));
         },
         false,
         {}},
        {"the connection opened again",
         byKey,
         [&] {
             // No row changes here; opening the connection again is by itself reason enough to
             // refuse.
             c->Close();
             c->Open();
         },
         false,
         {}},
        {"a routine that may answer otherwise each time",
         QStringLiteral("SELECT P.ID, P.NOME, RANDOM() R FROM PESSOA P ORDER BY P.ID"),
         [] {},
         false,
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Puts the four rows back, since the previous case left its changes in the file. The chain
        // lives inside the loop body, so it is gone before its connection is replaced.
        c = peopleDb(file);
        Chain ch(*c, k.sql);
        ch.provider.UpdateTable = QStringLiteral("PESSOA");
        ch.cds.SetRowsByKey(true);
        ch.cds.Open();
        // No case touches CAIO or moves him from third place, so the cursor must still be on him
        // whether the refresh was done or refused.
        ch.cds.SetRecNo(3);
        const QStringList before = names(ch.cds);
        k.change();
        const bool refreshed = ch.cds.RefreshChanged();
        EXPECT_EQ(refreshed, tells && k.refreshed);
        EXPECT_EQ(names(ch.cds), refreshed ? k.expected : before);
        EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("CAIO"));
        // GRITO is looked up only after a successful refresh, because the query with RANDOM() has
        // no such column. The second call answers true although there is nothing to read: true
        // means the rows are up to date, not that any was changed.
        if (refreshed) {
            EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("GRITO"))->AsString(), QStringLiteral("CAIO"));
            EXPECT_TRUE(ch.cds.RefreshChanged()) << "nothing changed since";
        }
    }
}

// SQLite keeps whatever a statement stored, whatever the column was declared as. A row a query
// shows and a data set's whole-row read convert each stored form alike, or refuse it alike.
TEST(ClientDataSet, LooseValuesReadAlikeByARowAndByADataSet) {
    SKIP_ON_POSTGRES("other engines refuse a value of another type at the insert");
    auto c = openDb();
    exec(*c, QStringLiteral("CREATE TABLE SOLTO (ID NUMBER PRIMARY KEY, V NUMBER(12,2), Q NUMBER(6),"
                            " D DATE, T VARCHAR2(10))"));
    const QVariant none;
    const QString notNumber = QStringLiteral("não é um número"), notDate = QStringLiteral("não é uma data");
    // A case ends in one of three ways: a value, Null when want is invalid and refusal is empty,
    // or an error whose message contains refusal. Among the conversions, 7.9 in a column without
    // decimals is cut to 7, and the number 2460000.5 in a date column is a Julian day, midnight of
    // 2023-02-25.
    struct Case {
        const char* column;
        const char* stored;
        QVariant want;
        QString refusal;
    } cases[] = {
        {"V", "' 12.5 '", 12.5, {}},
        {"V", "''", none, {}},
        {"V", "'doze'", none, notNumber},
        {"V", "X'00'", none, notNumber},
        {"Q", "'42'", 42, {}},
        {"Q", "7.9", 7, {}},
        {"Q", "'7x'", none, notNumber},
        {"D", "2460000.5", QDateTime(QDate(2023, 2, 25), QTime(0, 0)), {}},
        {"D", "'2024-02-29T10:20'", QDateTime(QDate(2024, 2, 29), QTime(10, 20)), {}},
        {"D", "''", none, {}},
        {"D", "'2024-02-30 00:00:00'", none, notDate},
        {"T", "123", QStringLiteral("123"), {}},
        {"T", "''", QStringLiteral(""), {}},
        {"T", "X''", QStringLiteral(""), {}},
        {"T", "X'4142'", QStringLiteral("AB"), {}},
    };
    int id = 0;
    // The stored form is pasted into the statement instead of being bound, so it reaches SQLite as
    // exactly the kind of literal the case spells out.
    for (const Case& k : cases)
        exec(*c, QStringLiteral("INSERT INTO SOLTO (ID, %1) VALUES (%2, %3)")
                     .arg(QLatin1String(k.column))
                     .arg(++id)
                     .arg(QLatin1String(k.stored)));
    // Counting starts over so that each case meets the row it inserted; both loops must go through
    // the list in the same order.
    id = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.column) + " = " + k.stored);
        const QString sql =
            QStringLiteral("SELECT %1 FROM SOLTO WHERE ID = %2").arg(QLatin1String(k.column)).arg(++id);
        Query q(c.get());
        q.SetSQL(sql);
        Chain ch(*c, sql, {});
        // Opening and reading both happen inside value(), so a refusal is caught whichever of the
        // two raises it. A value where an error was expected fails in the try block, and an
        // unexpected or differently worded error fails in the catch.
        auto read = [&](const char* by, const std::function<QVariant()>& value) {
            SCOPED_TRACE(by);
            try {
                const QVariant got = value();
                EXPECT_TRUE(k.refusal.isEmpty()) << "read as " << got.toString().toStdString();
                EXPECT_EQ(got.isValid(), k.want.isValid()) << "Null read where a value was, or back";
                if (k.want.isValid()) {
                    EXPECT_EQ(got, k.want) << got.toString().toStdString();
                }
            } catch (const DatabaseError& e) {
                EXPECT_TRUE(!k.refusal.isEmpty() && e.message().contains(k.refusal))
                    << e.message().toStdString();
            }
        };
        read("row", [&] {
            q.Open();
            return q.Fields(0)->IsNull() ? QVariant() : q.Fields(0)->Value();
        });
        read("data set", [&] {
            ch.cds.Open();
            return ch.cds.Fields(0)->IsNull() ? QVariant() : ch.cds.Fields(0)->Value();
        });
    }
}
