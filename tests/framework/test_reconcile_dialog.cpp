#include "framework/UReconcilie.h"
#include "support/DbFixture.h"
#include "support/UiScript.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

using namespace testdb;
using namespace framework;

namespace {

// Two users on one file; the data set compares every column, so the other user's change is a
// conflict the dialog can show.
struct Conflict {
    QTemporaryDir dir;
    std::unique_ptr<Connection> mine, other;
    std::unique_ptr<Chain> ch;
    Conflict() {
        const QString path = dir.filePath(QStringLiteral("shared.sqlite"));
        mine = openDb(path);
        exec(*mine,
             QStringLiteral(
                 "CREATE TABLE PESSOA (ID NUMBER PRIMARY KEY, NOME VARCHAR2(40) NOT NULL, VALOR NUMBER)"));
        exec(*mine, QStringLiteral("INSERT INTO PESSOA VALUES (1, 'ANA', 10), (2, 'BRUNO', 20)"));
        other = openDb(path);
        ch = std::make_unique<Chain>(*mine, QStringLiteral("SELECT ID, NOME, VALOR FROM PESSOA ORDER BY ID"));
        ch->provider.updateMode = UpdateMode::WhereAll;
        ch->query.AfterOpen = [](DataSet& ds) {
            ds.FieldByName(QStringLiteral("ID"))->SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
        };
        ch->cds.Open();
        ch->cds.OnReconcileError = [](ClientDataSet& ds, const DatabaseError& e, UpdateKind k) {
            return TrataErroReconciliacao(ds, k, e);
        };
    }
};

QStringList headers(const TReconcileErrorForm& f) {
    QStringList out;
    for (int c = 0; c < f.UpdateData->columnCount(); ++c)
        out << f.UpdateData->horizontalHeaderItem(c)->text();
    return out;
}
QStringList column(const TReconcileErrorForm& f, int c) {
    QStringList out;
    for (int r = 0; r < f.UpdateData->rowCount(); ++r)
        out << (f.UpdateData->item(r, c) ? f.UpdateData->item(r, c)->text() : QString());
    return out;
}
QStringList actions(const TReconcileErrorForm& f) {
    QStringList out;
    for (QAbstractButton* b : f.ActionGroup->buttons())
        out << b->text();
    return out;
}
void choose(TReconcileErrorForm& f, ReconcileAction a) {
    f.ActionGroup->button(int(a))->click();
}

} // namespace

TEST(ReconcileDialog, RefusedInsertOffersNoConflictActionsAndCorrectSendsTheTypedValue) {
    Conflict c;
    c.ch->cds.Append();
    c.ch->cds.FieldByName(QStringLiteral("ID"))->SetAsFloat(2); // BRUNO has it
    c.ch->cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("CAIO"));
    c.ch->cds.Post();
    testui::Script script;
    script.modal([](QWidget* w) {
        auto& f = *static_cast<TReconcileErrorForm*>(w);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Erro na Atualização - CDS"));
        f.DisplayFieldValues();
        testui::screenshot(&f, QStringLiteral("reconcile-insert"));
        EXPECT_EQ(f.UpdateType->text(), QStringLiteral("Inclusão"));
        EXPECT_EQ(headers(f), (QStringList{"Nome do Campo", "Inclusão do Valor"}));
        EXPECT_EQ(actions(f), (QStringList{"Pular", "Cancelar", "Corrigir"}));
        EXPECT_FALSE(f.ConflictsOnly->isEnabled());
        EXPECT_FALSE(f.ConflictsOnly->isChecked());
        EXPECT_TRUE(f.ChangedOnly->isEnabled());
        EXPECT_EQ(column(f, 1), (QStringList{"2", "CAIO", "<Inalterado>"}));
        EXPECT_FALSE(f.UpdateData->item(0, 1)->flags() & Qt::ItemIsEditable) << "editing only under Corrigir";

        choose(f, ReconcileAction::Correct);
        f.UpdateData->item(0, 1)->setText(QStringLiteral("3"));
        choose(f, ReconcileAction::Skip);
        choose(f, ReconcileAction::Correct);
        EXPECT_EQ(f.UpdateData->item(0, 1)->text(), QStringLiteral("3"))
            << "the typed value survives a change of action";
        f.OKBtn->click();
        return int(platform::ui::mrNone);
    });
    EXPECT_EQ(c.ch->cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(c.ch->cds.ChangeCount(), 0);
    EXPECT_EQ(scalar(*c.other, QStringLiteral("SELECT NOME FROM PESSOA WHERE ID = 3")).toString(),
              QStringLiteral("CAIO"));
}

TEST(ReconcileDialog, RefusedUpdateShowsConflictsAndRefreshTakesTheDatabaseRow) {
    Conflict c;
    c.ch->cds.Edit();
    c.ch->cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("ANITA"));
    c.ch->cds.Post();
    exec(*c.other, QStringLiteral("UPDATE PESSOA SET VALOR = 15 WHERE ID = 1"));
    testui::Script script;
    script.modal([](QWidget* w) {
        auto& f = *static_cast<TReconcileErrorForm*>(w);
        EXPECT_EQ(headers(f), (QStringList{"Nome do Campo", "Alteração do Valor", "Valor Conflitante",
                                           "Valor Original"}));
        testui::screenshot(&f, QStringLiteral("reconcile-modify"));
        // Every header shows whole.
        const QFontMetrics fm(f.UpdateData->horizontalHeader()->font());
        for (int i = 0; i < f.UpdateData->columnCount(); ++i)
            EXPECT_GT(f.UpdateData->columnWidth(i),
                      fm.horizontalAdvance(f.UpdateData->horizontalHeaderItem(i)->text()))
                << i;
        EXPECT_EQ(actions(f), (QStringList{"Pular", "Cancelar", "Corrigir", "Atualizar", "Juntar"}));
        EXPECT_TRUE(f.ConflictsOnly->isChecked());
        EXPECT_EQ(column(f, 0), QStringList{"VALOR"}) << "only the field in conflict";
        EXPECT_EQ(column(f, 2), QStringList{"15"});
        EXPECT_EQ(column(f, 3), QStringList{"10"});
        choose(f, ReconcileAction::Refresh);
        EXPECT_EQ(column(f, 1), QStringList{"<Inalterado>"});
        EXPECT_EQ(column(f, 3), QStringList{"15"}) << "the original becomes what the database holds";

        f.ChangedOnly->click();
        EXPECT_EQ(column(f, 0), QStringList{"<Sem Registros>"}) << "no field both changed and in conflict";
        f.ConflictsOnly->click();
        EXPECT_EQ(column(f, 0), QStringList{"NOME"});
        f.OKBtn->click();
        return int(platform::ui::mrNone);
    });
    EXPECT_EQ(c.ch->cds.ApplyUpdates(-1), 1);
    EXPECT_EQ(c.ch->cds.ChangeCount(), 0);
    c.ch->cds.First();
    EXPECT_EQ(c.ch->cds.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("ANA"));
    EXPECT_EQ(c.ch->cds.FieldByName(QStringLiteral("VALOR"))->AsFloat(), 15.0);
}

TEST(ReconcileDialog, RefusedDeleteShowsOriginalValuesAndCancelButtonAbortsTheSending) {
    Conflict c;
    c.ch->cds.Delete();
    c.ch->cds.Delete();
    exec(*c.other, QStringLiteral("UPDATE PESSOA SET VALOR = VALOR + 1"));
    testui::Script script;
    script.modal([](QWidget* w) {
        auto& f = *static_cast<TReconcileErrorForm*>(w);
        EXPECT_EQ(f.UpdateType->text(), QStringLiteral("Exclusão"));
        EXPECT_EQ(headers(f), (QStringList{"Nome do Campo", "Valor Original", "Valor Conflitante"}));
        EXPECT_FALSE(f.ChangedOnly->isEnabled());
        testui::screenshot(&f, QStringLiteral("reconcile-delete"));
        f.CancelBtn->click();
        return int(platform::ui::mrNone);
    });
    EXPECT_EQ(c.ch->cds.ApplyUpdates(-1), 2);
    EXPECT_EQ(c.ch->cds.ChangeCount(), 2)
        << "abort: both deletes stay pending, the second row was never asked about";
    EXPECT_EQ(scalar(*c.other, QStringLiteral("SELECT COUNT(*) FROM PESSOA")).toInt(), 2);
}
