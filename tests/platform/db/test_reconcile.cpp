#include "support/DbFixture.h"

#include <QFile>

using namespace testdb;

namespace {

// Two connections on one file: the data set's and another user's.
struct TwoUsers {
    QTemporaryDir dir;
    std::unique_ptr<Connection> mine, other;
    TwoUsers() {
        const QString path = dir.filePath(QStringLiteral("shared.sqlite"));
        mine = openDb(path);
        exec(*mine, QStringLiteral("CREATE TABLE CIDADE (ID NUMBER PRIMARY KEY)"));
        exec(*mine, QStringLiteral("CREATE TABLE PESSOA (ID NUMBER PRIMARY KEY, NOME VARCHAR2(40) NOT NULL,"
                                   " VALOR NUMBER(12,2), DATA DATE, CIDADE NUMBER REFERENCES CIDADE (ID))"));
        exec(*mine, QStringLiteral("INSERT INTO PESSOA (ID, NOME, VALOR, DATA) VALUES (1, 'ANA', 10, NULL), "
                                   "(2, 'BRUNO', 20, NULL)"));
        other = openDb(path);
    }
};

const QString kSelect = QStringLiteral("SELECT ID, NOME, VALOR, DATA FROM PESSOA ORDER BY ID");

struct Seen {
    UpdateKind kind;
    QString message;
    QVariant newNome, oldNome;
    std::optional<QVariant> curValor, curNome;
};

// Skips each refused row, noting what the handler could see of it.
ClientDataSet::ReconcileHandler skipNoting(std::vector<Seen>& seen) {
    return [&seen](ClientDataSet& ds, const DatabaseError& e, UpdateKind k) {
        Field* nome = ds.FieldByName(QStringLiteral("NOME"));
        seen.push_back({k, e.message(), nome->NewValue().value_or(QVariant()), nome->OldValue(),
                        ds.FieldByName(QStringLiteral("VALOR"))->CurValue(), nome->CurValue()});
        return ReconcileAction::Skip;
    };
}

void editFirst(ClientDataSet& cds, const char* field, const QVariant& v) {
    cds.First();
    cds.Edit();
    cds.FieldByName(QString::fromUtf8(field))->SetValue(v);
    cds.Post();
}

} // namespace

TEST(Reconcile, RowDeletedByAnotherUserIsRefusedAndStaysPendingAfterSkip) {
    TwoUsers u;
    Chain ch(*u.mine, kSelect);
    ch.cds.Open();
    editFirst(ch.cds, "NOME", QStringLiteral("ANITA"));
    exec(*u.other, QStringLiteral("DELETE FROM PESSOA WHERE ID = 1"));

    std::vector<Seen> seen;
    ch.cds.OnReconcileError = skipNoting(seen);
    EXPECT_EQ(ch.cds.ApplyUpdates(-1), 1);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, UpdateKind::Modify);
    EXPECT_EQ(seen[0].message, QStringLiteral("O registro foi alterado ou excluído por outro usuário"));
    EXPECT_EQ(seen[0].newNome, QVariant(QStringLiteral("ANITA")));
    EXPECT_EQ(seen[0].oldNome, QVariant(QStringLiteral("ANA")));
    EXPECT_FALSE(seen[0].curNome.has_value()) << "the row is gone: nothing to show as conflicting";
    EXPECT_EQ(ch.cds.ChangeCount(), 1);
    ch.cds.First();
    EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("ANITA"))
        << "nothing is lost";
}

// A refusal for a known reason reaches the handler in Portuguese, naming the field by its caption
// (the column's name where the field has none); the engine's words stay as the detail.
TEST(Reconcile, DatabaseRefusalsReachTheHandlerInTheUsersWords) {
    const auto append = [](Chain& ch, double id, const QVariant& nome, const QVariant& cidade = {}) {
        ch.cds.Append();
        ch.cds.FieldByName(QStringLiteral("ID"))->SetAsFloat(id);
        if (nome.isValid()) ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(nome.toString());
        if (cidade.isValid()) ch.cds.FieldByName(QStringLiteral("CIDADE"))->SetAsFloat(cidade.toDouble());
        ch.cds.Post();
    };
    struct Case {
        const char* name;
        std::function<void(Chain&)> change;
        UpdateKind kind;
        const char* message;
        const char* pgMessage; // where PostgreSQL says more, or nullptr
        bool pgOnly = false;   // SQLite keeps any length in any column
    } cases[] = {
        {"NULL into NOT NULL", [&](Chain& ch) { append(ch, 3, {}); }, UpdateKind::Insert,
         "O campo \"Nome da pessoa\" deve ser preenchido.", nullptr},
        {"unique key clash", [&](Chain& ch) { append(ch, 2, QStringLiteral("OUTRO")); }, UpdateKind::Insert,
         "Já existe um registro com o valor informado em \"ID\".", nullptr},
        {"a code with no row", [&](Chain& ch) { append(ch, 3, QStringLiteral("CARLA"), 99); },
         UpdateKind::Insert, "O valor informado em \"Cidade\" não foi encontrado no cadastro.", nullptr},
        {"too long", [&](Chain& ch) { append(ch, 3, QString(41, u'X')); }, UpdateKind::Insert, "",
         "O valor informado em \"Nome da pessoa\" é maior do que o campo permite.", true},
        {"missing table",
         [](Chain& ch) {
             ch.provider.UpdateTable = QStringLiteral("PESSOA_ANTIGA");
             ch.cds.Last();
             ch.cds.Delete();
         },
         UpdateKind::Delete, "no such table: PESSOA_ANTIGA", "relation \"pessoa_antiga\" does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pgOnly && !onPostgres()) continue;
        TwoUsers u;
        Chain ch(*u.mine, QStringLiteral("SELECT ID, NOME, VALOR, DATA, CIDADE FROM PESSOA ORDER BY ID"));
        ch.cds.Open();
        ch.cds.FieldByName(QStringLiteral("NOME"))->SetDisplayLabel(QStringLiteral("Nome da pessoa"));
        ch.cds.FieldByName(QStringLiteral("CIDADE"))->SetDisplayLabel(QStringLiteral("Cidade"));
        c.change(ch);
        std::vector<std::pair<UpdateKind, DatabaseError>> seen;
        ch.cds.OnReconcileError = [&](ClientDataSet&, const DatabaseError& e, UpdateKind k) {
            seen.emplace_back(k, e);
            return ReconcileAction::Skip;
        };
        EXPECT_EQ(ch.cds.ApplyUpdates(-1), 1);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, c.kind);
        EXPECT_EQ(seen[0].second.message(),
                  QString::fromUtf8(onPostgres() && c.pgMessage ? c.pgMessage : c.message));
        EXPECT_FALSE(seen[0].second.context().isEmpty()) << "the engine's words are kept as the detail";
        EXPECT_EQ(ch.cds.ChangeCount(), 1) << "the refused row stays pending";
        EXPECT_EQ(scalar(*u.other, QStringLiteral("SELECT COUNT(*) FROM PESSOA")).toInt(), 2);
    }
}

TEST(Reconcile, CorrectSendsTheRowAgainWithTheTypedValues) {
    TwoUsers u;
    Chain ch(*u.mine, kSelect);
    ch.cds.Open();
    ch.cds.Append();
    ch.cds.FieldByName(QStringLiteral("ID"))->SetAsFloat(3);
    ch.cds.Post();
    int calls = 0;
    ch.cds.OnReconcileError = [&](ClientDataSet& ds, const DatabaseError&, UpdateKind) {
        ++calls;
        ds.FieldByName(QStringLiteral("NOME"))->SetNewValue(QStringLiteral("CORRIGIDO"));
        return ReconcileAction::Correct;
    };
    EXPECT_EQ(ch.cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(ch.cds.ChangeCount(), 0);
    EXPECT_EQ(scalar(*u.other, QStringLiteral("SELECT NOME FROM PESSOA WHERE ID = 3")).toString(),
              QStringLiteral("CORRIGIDO"));
    ch.cds.Last();
    EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("CORRIGIDO"));
}

TEST(Reconcile, CancelUndoesTheRowsChangeAndAbortStopsTheSending) {
    TwoUsers u;
    Chain ch(*u.mine, kSelect);
    ch.cds.Open();
    ch.cds.Append();
    ch.cds.FieldByName(QStringLiteral("ID"))->SetAsFloat(1);
    ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("REPETIDO"));
    ch.cds.Post();
    ch.cds.Append();
    ch.cds.FieldByName(QStringLiteral("ID"))->SetAsFloat(2);
    ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("REPETIDO TAMBÉM"));
    ch.cds.Post();

    int calls = 0;
    ch.cds.OnReconcileError = [&](ClientDataSet&, const DatabaseError&, UpdateKind) {
        ++calls;
        return ReconcileAction::Abort;
    };
    EXPECT_EQ(ch.cds.ApplyUpdates(-1), 2);
    EXPECT_EQ(calls, 1) << "abort asks no more";
    EXPECT_EQ(ch.cds.ChangeCount(), 2);

    ch.cds.OnReconcileError = [](ClientDataSet&, const DatabaseError&, UpdateKind) {
        return ReconcileAction::Cancel;
    };
    EXPECT_EQ(ch.cds.ApplyUpdates(-1), 2);
    EXPECT_EQ(ch.cds.ChangeCount(), 0);
    EXPECT_EQ(ch.cds.RecordCount(), 2) << "the cancelled inserts are gone";
}

TEST(Reconcile, MergeKeepsMyChangeOverTheOtherUsersValuesAndRefreshTakesTheirs) {
    for (const ReconcileAction action : {ReconcileAction::Merge, ReconcileAction::Refresh}) {
        SCOPED_TRACE(int(action));
        TwoUsers u;
        Chain ch(*u.mine, kSelect);
        ch.provider.updateMode = UpdateMode::WhereAll;
        ch.query.AfterOpen = nullptr;
        ch.cds.Open();
        ch.cds.FieldByName(QStringLiteral("ID"))->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
        editFirst(ch.cds, "NOME", QStringLiteral("ANA PAULA"));
        exec(*u.other, QStringLiteral("UPDATE PESSOA SET VALOR = 15 WHERE ID = 1"));

        std::optional<QVariant> curValor, curNome;
        ch.cds.OnReconcileError = [&](ClientDataSet& ds, const DatabaseError&, UpdateKind) {
            curValor = ds.FieldByName(QStringLiteral("VALOR"))->CurValue();
            curNome = ds.FieldByName(QStringLiteral("NOME"))->CurValue();
            return action;
        };
        EXPECT_EQ(ch.cds.ApplyUpdates(-1), 1);
        EXPECT_EQ(curValor, std::optional<QVariant>(15.0)) << "the conflicting value";
        EXPECT_FALSE(curNome.has_value()) << "NOME is as it was read: no conflict";
        EXPECT_EQ(ch.cds.ChangeCount(), 0);
        ch.cds.First();
        const QString expectNome =
            action == ReconcileAction::Merge ? QStringLiteral("ANA PAULA") : QStringLiteral("ANA");
        EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("NOME"))->AsString(), expectNome);
        EXPECT_EQ(ch.cds.FieldByName(QStringLiteral("VALOR"))->AsFloat(), 15.0);
        EXPECT_EQ(
            scalar(*u.other,
                   QStringLiteral("SELECT NOME || '/' || CAST(VALOR AS INTEGER) FROM PESSOA WHERE ID = 1"))
                .toString(),
            expectNome + QStringLiteral("/15"));
    }
}

TEST(Reconcile, WithoutAHandlerRefusedRowsAreSkipped) {
    TwoUsers u;
    Chain ch(*u.mine, kSelect);
    ch.cds.Open();
    ch.cds.Delete();
    editFirst(ch.cds, "VALOR", 21.0);
    exec(*u.other, QStringLiteral("DELETE FROM PESSOA"));
    EXPECT_EQ(ch.cds.ApplyUpdates(-1), 2) << "the delete of a row already gone is refused too";
    EXPECT_EQ(ch.cds.ChangeCount(), 2);
}

TEST(Reconcile, KeyOnlyUpdatesCanRefuseToOverwriteAnotherUsersValue) {
    struct Case {
        const char* theirs; // what the other user stored meanwhile
        int refused;
        const char* stored; // NOME/VALOR afterwards
    };
    const Case cases[] = {
        {"UPDATE PESSOA SET NOME = 'ANA MARIA' WHERE ID = 1", 1, "ANA MARIA/15"}, // same column: refused
        {"UPDATE PESSOA SET VALOR = 15 WHERE ID = 1", 0, "ANA PAULA/15"},         // another column: both kept
        {"UPDATE PESSOA SET NOME = 'ANA' WHERE ID = 1", 0, "ANA PAULA/10"},       // the same value again
        {"UPDATE PESSOA SET NOME = 'ANA PAULA' WHERE ID = 1", 0, "ANA PAULA/10"}, // already what mine brings
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theirs);
        TwoUsers u;
        Chain ch(*u.mine, kSelect);
        ch.provider.RefuseOverwrites = true;
        ch.cds.Open();
        editFirst(ch.cds, "NOME", QStringLiteral("ANA PAULA"));
        exec(*u.other, QString::fromUtf8(c.theirs));
        if (c.refused) exec(*u.other, QStringLiteral("UPDATE PESSOA SET VALOR = 15 WHERE ID = 1"));

        std::vector<Seen> seen;
        ch.cds.OnReconcileError = skipNoting(seen);
        EXPECT_EQ(ch.cds.ApplyUpdates(-1), c.refused);
        EXPECT_EQ(ch.cds.ChangeCount(), c.refused) << "a refused row stays pending";
        EXPECT_EQ(
            scalar(*u.other,
                   QStringLiteral("SELECT NOME || '/' || CAST(VALOR AS INTEGER) FROM PESSOA WHERE ID = 1"))
                .toString(),
            QString::fromUtf8(c.stored));
        if (!c.refused) continue;
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].message, QStringLiteral("O registro foi alterado ou excluído por outro usuário"));
        EXPECT_EQ(seen[0].curNome, std::optional<QVariant>(QStringLiteral("ANA MARIA")));

        // Merge keeps my name over theirs once I have seen it, and their value beside it.
        ch.cds.OnReconcileError = [](ClientDataSet&, const DatabaseError&, UpdateKind) {
            return ReconcileAction::Merge;
        };
        EXPECT_EQ(ch.cds.ApplyUpdates(-1), 1) << "refused once, then sent again merged";
        EXPECT_EQ(ch.cds.ChangeCount(), 0);
        EXPECT_EQ(
            scalar(*u.other,
                   QStringLiteral("SELECT NOME || '/' || CAST(VALOR AS INTEGER) FROM PESSOA WHERE ID = 1"))
                .toString(),
            QStringLiteral("ANA PAULA/15"));
    }
}

namespace {

// SQLite alone: files that cannot take a write end the save with what happened, never as a refusal
// of the row, and never as the COMMIT's own words.
TEST(Reconcile, FilesThatCannotTakeTheWriteEndTheSaveWithEveryRowKept) {
    if (onPostgres()) GTEST_SKIP() << "the files of SQLite";
    struct Case {
        const char* name;
        const char* pragma;
        QString value;
        const char* message;
    } cases[] = {
        {"read-only", "PRAGMA query_only = 1", QStringLiteral("CARLA"),
         "O banco de dados não pode ser alterado (somente leitura); nada foi gravado"},
        {"full", "PRAGMA max_page_count = 1", QString(200000, u'X'),
         "Não há espaço em disco para gravar no banco de dados; nada foi gravado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TwoUsers u;
        exec(*u.mine, QString::fromUtf8(c.pragma));
        Chain ch(*u.mine, kSelect);
        ch.cds.Open();
        ch.cds.Append();
        ch.cds.FieldByName(QStringLiteral("ID"))->SetAsFloat(3);
        ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(c.value);
        ch.cds.Post();
        int refusals = 0;
        ch.cds.OnReconcileError = [&](ClientDataSet&, const DatabaseError&, UpdateKind) {
            ++refusals;
            return ReconcileAction::Skip;
        };
        const DatabaseError e = [&] {
            try {
                ch.cds.ApplyUpdates(-1);
            } catch (const DatabaseError& refusal) {
                return refusal;
            }
            return DatabaseError(QStringLiteral("(gravado)"));
        }();
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(refusals, 0);
        EXPECT_EQ(ch.cds.ChangeCount(), 1) << "the row stays pending";
        EXPECT_EQ(scalar(*u.other, QStringLiteral("SELECT COUNT(*) FROM PESSOA")).toInt(), 2);
    }
}

} // namespace

namespace {

// SQLite alone: a page no statement of the save reads is damaged. Once the session has met the
// damage, a save into that file is undone before it commits, instead of reported as stored.
TEST(Reconcile, ASaveIntoAFileFoundDamagedIsUndoneBeforeItCommits) {
    if (onPostgres()) GTEST_SKIP() << "the files of SQLite";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("danificado.sqlite"));
    int root = 0;
    {
        auto c = openDb(path);
        exec(*c, QStringLiteral("CREATE TABLE PESSOA (ID NUMBER PRIMARY KEY, NOME VARCHAR2(40))"));
        exec(*c, QStringLiteral("INSERT INTO PESSOA VALUES (1, 'ANA')"));
        exec(*c, QStringLiteral("CREATE TABLE HISTORICO (ID INTEGER PRIMARY KEY, TEXTO VARCHAR2(200))"));
        exec(*c,
             QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 500)"
                            " INSERT INTO HISTORICO SELECT I, replace(hex(zeroblob(75)), '0', 'H') FROM N"));
        root =
            scalar(*c, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'HISTORICO'")).toInt();
    }
    ASSERT_GT(root, 1);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(qint64(root - 1) * 4096);
        f.write(QByteArray(16, '\xff'));
    }
    auto c = openDb(path);
    Chain ch(*c, QStringLiteral("SELECT ID, NOME FROM PESSOA"));
    ch.cds.Open();
    const auto rename = [&](const QString& nome) {
        ch.cds.Edit();
        ch.cds.FieldByName(QStringLiteral("NOME"))->SetAsString(nome);
        ch.cds.Post();
        try {
            ch.cds.ApplyUpdates(-1);
        } catch (const DatabaseError& e) {
            return e.message();
        }
        return QStringLiteral("gravado");
    };
    EXPECT_EQ(rename(QStringLiteral("ANITA")), QStringLiteral("gravado")) << "no damage met yet";
    EXPECT_THROW(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM HISTORICO WHERE TEXTO LIKE 'X%'")),
                 DatabaseError);
    const QString refused = rename(QStringLiteral("ANINHA"));
    EXPECT_TRUE(
        refused.startsWith(u"O arquivo ") && refused.contains(u"danificado.sqlite") &&
        refused.endsWith(u" do banco de dados está danificado; a gravação foi desfeita e nada foi gravado"))
        << refused.toStdString();
    EXPECT_EQ(ch.cds.ChangeCount(), 1) << "the row stays pending";
    EXPECT_EQ(scalar(*openDb(path), QStringLiteral("SELECT NOME FROM PESSOA")).toString(),
              QStringLiteral("ANITA"));
}

} // namespace
