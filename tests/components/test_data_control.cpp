#include "components/vdDBEdit.h"
#include "components/vdDataControl.h"
#include "framework/C_DetailGrid7.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/Grid.h"
#include "support/StandInFixture.h"
#include "support/UiScript.h"

#include <QFocusEvent>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

using namespace testdb;
using namespace platform::ui;
using components::TvdDataControl;
using testui::Script;

namespace {

const QString kAskDelete = QStringLiteral("Deseja excluir registro?");
const QString kAskSave = QStringLiteral("Deseja gravar os dados alterados ?");

// Where the detail dialog finds the host form's rows, as the module's dialogs reach the form
// that opened them through its global variable.
DataSource* gGrupoSource = nullptr;

// The dialog that edits one group.
class TF_GrupoDetalhe : public framework::TCF_DetailGrid7 {
public:
    TF_GrupoDetalhe() {
        setObjectName(QStringLiteral("F_GrupoDetalhe"));
        SetCaption(QStringLiteral("Grupo"));
        auto* layout = new QVBoxLayout(ClientArea);
        DBEdit1 = new TDBEdit(ClientArea);
        DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
        DBEdit2 = new TDBEdit(ClientArea);
        DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
        layout->addWidget(DBEdit1);
        layout->addWidget(DBEdit2);
        DBEdit1->SetDataSource(gGrupoSource);
        DBEdit1->SetDataField(QStringLiteral("NOME"));
        DBEdit2->SetDataSource(gGrupoSource);
        DBEdit2->SetDataField(QStringLiteral("SIGLA"));
    }
    TDBEdit* DBEdit1;
    TDBEdit* DBEdit2;
};
const bool registered = components::RegisterForm<TF_GrupoDetalhe>(QStringLiteral("TF_GrupoDetalhe"));

// A host form: the list of groups with its three small buttons, driven by the data control.
class GrupoForm : public framework::TCF_DetailGrid7 {
public:
    explicit GrupoForm(Connection& c)
        : Q_Grupo(&c, QStringLiteral("Q_Grupo")), DSP_Grupo(&Q_Grupo, QStringLiteral("DSP_Grupo")),
          CDS_Grupo(QStringLiteral("CDS_Grupo")), DTS_Grupo(&CDS_Grupo) {
        SetCaption(QStringLiteral("Grupos de itens"));
        Q_Grupo.SetSQL(QStringLiteral("SELECT ID, NOME, SIGLA FROM VELDO_MAN.DC_GRUPO ORDER BY ID"));
        Q_Grupo.AfterOpen = [](DataSet& ds) { platform::db::SetFlagKey(ds, {QStringLiteral("ID")}); };
        CDS_Grupo.SetProvider(&DSP_Grupo);
        CDS_Grupo.AfterInsert = [this](DataSet& ds) {
            ds.FieldByName(QStringLiteral("ID"))->SetAsInteger(++lastId);
        };

        auto* layout = new QVBoxLayout(ClientArea);
        auto* buttons = new QHBoxLayout;
        B_Inclui = new TSpeedButton(ClientArea);
        B_Inclui->SetCaption(QStringLiteral("Inclui"));
        B_Modifica = new TSpeedButton(ClientArea);
        B_Modifica->SetCaption(QStringLiteral("Modifica"));
        B_Exclui = new TSpeedButton(ClientArea);
        B_Exclui->SetCaption(QStringLiteral("Exclui"));
        B_Adiciona = new TSpeedButton(ClientArea);
        B_Adiciona->SetCaption(QStringLiteral("Adiciona"));
        for (auto* b : {B_Inclui, B_Modifica, B_Exclui, B_Adiciona})
            buttons->addWidget(b);
        buttons->addStretch();
        layout->addLayout(buttons);
        Grid = new GridView(ClientArea);
        Grid->addColumn(QStringLiteral("ID"), QStringLiteral("Código"));
        Grid->addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"));
        Grid->addColumn(QStringLiteral("SIGLA"), QStringLiteral("Sigla"));
        Grid->setDataSource(&DTS_Grupo);
        Grid->setMinimumSize(420, 150);
        layout->addWidget(Grid);

        // The form's own steps, which the control keeps and runs around its own work.
        for (auto* b : {B_Inclui, B_Modifica, B_Exclui, B_Adiciona})
            b->OnClick = [this, b](QObject* Sender) {
                EXPECT_EQ(Sender, b);
                trail << b->Caption() + QStringLiteral(":") + state();
            };

        vdGrupo = new TvdDataControl(this);
        vdGrupo->SetMainTable(&CDS_Grupo);
        vdGrupo->SetFormDetail(QStringLiteral("TF_GrupoDetalhe"));
        vdGrupo->SetButtonInsert(B_Inclui);
        vdGrupo->SetButtonEdit(B_Modifica);
        vdGrupo->SetButtonDelete(B_Exclui);
        vdGrupo->SetButtonPost(QStringLiteral("F_GrupoDetalhe.B_Grava"));
        vdGrupo->SetButtonPostInsert(QStringLiteral("F_GrupoDetalhe.B_Novo"));
        vdGrupo->SetFirstTabField(QStringLiteral("F_GrupoDetalhe.DBEdit2"));
        gGrupoSource = &DTS_Grupo;
    }
    ~GrupoForm() override {
        delete vdGrupo; // the dialog goes before the rows it shows
        gGrupoSource = nullptr;
    }
    QString state() const {
        switch (CDS_Grupo.State()) {
        case platform::db::DataSetState::Insert:
            return QStringLiteral("insert");
        case platform::db::DataSetState::Edit:
            return QStringLiteral("edit");
        default:
            return QStringLiteral("browse");
        }
    }
    TF_GrupoDetalhe* dialog() const { return static_cast<TF_GrupoDetalhe*>(vdGrupo->DetailForm()); }

    Query Q_Grupo;
    Provider DSP_Grupo;
    ClientDataSet CDS_Grupo;
    DataSource DTS_Grupo;
    TSpeedButton *B_Inclui, *B_Modifica, *B_Exclui, *B_Adiciona;
    GridView* Grid;
    TvdDataControl* vdGrupo;
    QStringList trail;
    int lastId = 100;
};

class DataControl : public StandIn {
protected:
    void SetUp() override {
        StandIn::SetUp();
        Connection& c = connect();
        exec(c, QStringLiteral(
                    "CREATE TABLE VELDO_MAN.DC_GRUPO (ID INTEGER PRIMARY KEY, NOME TEXT, SIGLA TEXT)"));
        // SQLite names the referenced table without its owner: it must live in the same file.
        const QString grupo =
            onPostgres() ? QStringLiteral("VELDO_MAN.DC_GRUPO") : QStringLiteral("DC_GRUPO");
        exec(c, QStringLiteral("CREATE TABLE VELDO_MAN.DC_ITEM (ID INTEGER PRIMARY KEY, "
                               "ID_GRUPO INTEGER REFERENCES %1 (ID))")
                    .arg(grupo));
        exec(c, QStringLiteral("INSERT INTO VELDO_MAN.DC_GRUPO VALUES (1, 'FERRAMENTAS', 'FER'), "
                               "(2, 'LUBRIFICANTES', 'LUB'), (3, 'PEÇAS', 'PEC')"));
        // Checked only when the transaction commits.
        exec(c, QStringLiteral("CREATE TABLE VELDO_MAN.DC_ITEM_ADIADO (ID INTEGER PRIMARY KEY, "
                               "ID_GRUPO INTEGER REFERENCES %1 (ID) DEFERRABLE INITIALLY DEFERRED)")
                    .arg(grupo));
        exec(c, QStringLiteral("INSERT INTO VELDO_MAN.DC_ITEM VALUES (10, 2)"));
        exec(c, QStringLiteral("INSERT INTO VELDO_MAN.DC_ITEM_ADIADO VALUES (20, 3)"));
        form = std::make_unique<GrupoForm>(c);
    }
    void TearDown() override {
        form.reset();
        StandIn::TearDown();
    }
    Connection& db() { return session::Global_Library->DBXConnection; }
    QStringList dbRows() {
        QStringList out;
        Query q(&db());
        q.SetSQL(QStringLiteral("SELECT ID, NOME, SIGLA FROM VELDO_MAN.DC_GRUPO ORDER BY ID"));
        q.Open();
        for (; !q.Eof(); q.Next())
            out << q.Fields(0)->AsString() + u' ' + q.Fields(1)->AsString() + u' ' + q.Fields(2)->AsString();
        return out;
    }
    QStringList cdsRows() {
        QStringList out;
        ClientDataSet& cds = form->CDS_Grupo;
        for (int r = 0; r < cds.RecordCount(); ++r)
            out << cds.valueAt(r, 0).toString() + u' ' + cds.valueAt(r, 1).toString() + u' ' +
                       cds.valueAt(r, 2).toString();
        return out;
    }
    std::unique_ptr<GrupoForm> form;
};

} // namespace

// Two groups typed in the dialog: its "Novo" posts, applies and starts the next row in place, its
// "Grava" posts, applies and closes; a second insert reuses the same dialog.
TEST_F(DataControl, InsertThroughTheDetailDialog) {
    form->CDS_Grupo.Open();
    int dialogNewRecord = 0;
    Script script;
    script.modal([&](QWidget* w) {
        auto* d = static_cast<TF_GrupoDetalhe*>(w);
        // The references to the dialog's components were bound before it was shown.
        EXPECT_EQ(form->vdGrupo->ButtonPost(), d->B_Grava);
        EXPECT_EQ(form->vdGrupo->ButtonPostInsert(), d->B_Novo);
        EXPECT_EQ(form->vdGrupo->FirstTabField(), d->DBEdit2);
        d->OnShow = [&](QObject*) {
            // The dialog's own new-record action comes after the control's post and insert.
            EXPECT_EQ(form->state(), QStringLiteral("insert"));
            EXPECT_EQ(form->CDS_Grupo.ChangeCount(), 0);
            ++dialogNewRecord;
        };
        d->DBEdit1->setFocus();
        testui::typeText(d->DBEdit1, QStringLiteral("ÓLEOS"));
        d->B_Novo->Click();
        EXPECT_EQ(d->focusWidget(), d->DBEdit2);
        testui::typeText(d->DBEdit1, QStringLiteral("FILTROS"));
        testui::typeText(d->DBEdit2, QStringLiteral("FIL"));
        d->B_Grava->Click();
        EXPECT_FALSE(d->isVisible());
        return int(mrNone);
    });
    form->B_Inclui->Click();
    EXPECT_EQ(dialogNewRecord, 1);
    EXPECT_EQ(form->trail, QStringList{QStringLiteral("Inclui:browse")});
    EXPECT_EQ(form->state(), QStringLiteral("browse"));
    EXPECT_EQ(form->CDS_Grupo.ChangeCount(), 0);
    EXPECT_EQ(dbRows(), (QStringList{QStringLiteral("1 FERRAMENTAS FER"),
                                     QStringLiteral("2 LUBRIFICANTES LUB"), QStringLiteral("3 PEÇAS PEC"),
                                     QStringLiteral("101 ÓLEOS "), QStringLiteral("102 FILTROS FIL")}));

    TF_GrupoDetalhe* first = form->dialog();
    script.modal([&](QWidget* w) {
        EXPECT_EQ(w, first);
        testui::typeText(first->DBEdit1, QStringLiteral("CORREIAS"));
        first->B_Grava->Click();
        return int(mrNone);
    });
    form->B_Inclui->Click();
    EXPECT_EQ(form->dialog(), first);
    EXPECT_TRUE(dbRows().contains(QStringLiteral("103 CORREIAS ")));
    EXPECT_TRUE(script.seen.empty());
}

// The close box while the row is being edited asks; Cancel keeps the dialog and the edit, Yes
// saves, No throws the typing away. Edit on an empty data set shows nothing but still runs the
// form's own handler.
TEST_F(DataControl, EditAndTheDialogsCloseBox) {
    Script script;
    form->B_Modifica->Click(); // closed data set: nothing to edit
    EXPECT_EQ(form->trail, QStringList{QStringLiteral("Modifica:browse")});
    EXPECT_EQ(form->dialog(), nullptr);

    form->CDS_Grupo.Open();
    script.expect(MessageKind::YesNoCancel, kAskSave, MessageResult::Cancel)
        .expect(MessageKind::YesNoCancel, kAskSave, MessageResult::Yes)
        .modal([&](QWidget* w) {
            auto* d = static_cast<TF_GrupoDetalhe*>(w);
            d->DBEdit1->selectAll();
            testui::typeText(d->DBEdit1, QStringLiteral("FERRAMENTAS MANUAIS"));
            d->close();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(form->state(), QStringLiteral("edit"));
            d->close();
            EXPECT_FALSE(d->isVisible());
            return int(mrNone);
        });
    form->B_Modifica->Click();
    EXPECT_EQ(dbRows().value(0), QStringLiteral("1 FERRAMENTAS MANUAIS FER"));

    form->CDS_Grupo.Next();
    script.expect(MessageKind::YesNoCancel, kAskSave, MessageResult::No).modal([&](QWidget* w) {
        auto* d = static_cast<TF_GrupoDetalhe*>(w);
        d->DBEdit2->selectAll();
        testui::typeText(d->DBEdit2, QStringLiteral("XXX"));
        d->close();
        return int(mrNone);
    });
    form->B_Modifica->Click();
    EXPECT_EQ(form->state(), QStringLiteral("browse"));
    EXPECT_EQ(cdsRows().value(1), QStringLiteral("2 LUBRIFICANTES LUB"));
    EXPECT_EQ(dbRows().value(1), QStringLiteral("2 LUBRIFICANTES LUB"));
    EXPECT_EQ(script.seen.size(), 3u);
    EXPECT_EQ(form->trail.size(), 3);
}

// Delete asks, deletes and applies inside a read-committed transaction of the main connection;
// the form's own handler runs after it whatever the answer, but not after an error.
TEST_F(DataControl, DeleteAsksAndAppliesInATransaction) {
    EXPECT_EQ(form->vdGrupo->TransactionDesc().IsolationLevel, platform::db::IsolationLevel::ReadCommitted);
    form->CDS_Grupo.Open();
    bool inTransaction = false;
    form->CDS_Grupo.BeforeDelete = [&](DataSet&) { inTransaction = db().InTransaction(); };
    Script script;
    script.expect(MessageKind::YesNo, kAskDelete, MessageResult::No);
    form->B_Exclui->Click();
    EXPECT_EQ(cdsRows().size(), 3);
    EXPECT_FALSE(inTransaction);

    script.expect(MessageKind::YesNo, kAskDelete, MessageResult::Yes);
    form->B_Exclui->Click();
    EXPECT_TRUE(inTransaction);
    EXPECT_FALSE(db().InTransaction());
    EXPECT_EQ(dbRows(), (QStringList{QStringLiteral("2 LUBRIFICANTES LUB"), QStringLiteral("3 PEÇAS PEC")}));
    EXPECT_EQ(form->trail, (QStringList{QStringLiteral("Exclui:browse"), QStringLiteral("Exclui:browse")}));
}

// A deletion the database refuses inside the control's transaction: the error reaches the user,
// nothing of the transaction stays, and every pending change of the data set comes back.
TEST_F(DataControl, RefusedDeleteBringsBackEveryPendingChange) {
    // Where the database refuses: the row's own DELETE (a group still referenced by an item), a
    // statement of the data set's delete event run on the same connection, or the commit (a
    // reference checked only then).
    enum Where { Row, DeleteEvent, Commit };
    for (const Where where : {Row, DeleteEvent, Commit}) {
        SCOPED_TRACE(where == Row           ? "refused row"
                     : where == DeleteEvent ? "refused in the delete event"
                                            : "refused at commit");
        ClientDataSet& cds = form->CDS_Grupo;
        form->trail.clear();
        cds.Close();
        cds.Open();
        const QStringList before = cdsRows();
        // Pending, not applied: a changed group and a new one.
        cds.First();
        cds.Edit();
        cds.FieldByName(QStringLiteral("SIGLA"))->SetAsString(QStringLiteral("FRR"));
        cds.Post();
        cds.Append();
        cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("NOVO"));
        cds.Post();
        cds.Locate(QStringLiteral("ID"), where == Commit ? 3 : 2);
        cds.BeforeDelete = nullptr;
        cds.OnReconcileError = nullptr;
        if (where == DeleteEvent) {
            cds.BeforeDelete = [&](DataSet&) {
                db().ExecSQL(QStringLiteral("UPDATE VELDO_MAN.DC_GRUPO SET NOME = 'TROCADO' WHERE ID = 3"));
                db().ExecSQL(QStringLiteral("DELETE FROM VELDO_MAN.DC_GRUPO WHERE ID = 2"));
            };
        } else if (where == Row) {
            // This list treats a refused row as an error of the whole operation.
            cds.OnReconcileError = [](ClientDataSet&, const DatabaseError& e,
                                      UpdateKind kind) -> ReconcileAction {
                EXPECT_EQ(int(kind), int(UpdateKind::Delete));
                throw e;
            };
        }
        Script script;
        script.expect(MessageKind::YesNo, kAskDelete, MessageResult::Yes).expect(MessageKind::Error);
        form->B_Exclui->Click();
        ASSERT_EQ(script.seen.size(), 2u);
        // The refusal of a row still referenced, in the user's words.
        EXPECT_EQ(script.seen[1].text, QStringLiteral("O registro está ligado a outro cadastro: um código "
                                                      "informado não existe ou o registro está em uso."));
        EXPECT_FALSE(db().InTransaction());
        EXPECT_EQ(cds.ChangeCount(), 0);
        EXPECT_EQ(cdsRows(), before);
        EXPECT_EQ(dbRows(),
                  (QStringList{QStringLiteral("1 FERRAMENTAS FER"), QStringLiteral("2 LUBRIFICANTES LUB"),
                               QStringLiteral("3 PEÇAS PEC")}));
        EXPECT_TRUE(form->trail.isEmpty()) << form->trail.join(u',').toStdString();
    }
}

// The post-and-insert button on the host form: a row still being typed is posted and applied
// before the next one starts, and the form's own handler comes last; an insert stopped by the
// data set keeps the form's handler from running.
TEST_F(DataControl, PostInsertWithoutDialog) {
    form->vdGrupo->SetButtonPostInsert(form->B_Adiciona);
    ClientDataSet& cds = form->CDS_Grupo;
    form->B_Adiciona->Click(); // opens the data set and starts a row
    EXPECT_EQ(form->trail, QStringList{QStringLiteral("Adiciona:insert")});
    cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("PNEUS"));
    form->B_Adiciona->Click();
    EXPECT_TRUE(dbRows().contains(QStringLiteral("101 PNEUS ")));
    EXPECT_EQ(form->state(), QStringLiteral("insert"));

    cds.BeforeInsert = [](DataSet&) { platform::db::Abort(); };
    cds.FieldByName(QStringLiteral("NOME"))->SetAsString(QStringLiteral("CORRENTES"));
    form->B_Adiciona->Click();
    EXPECT_TRUE(dbRows().contains(QStringLiteral("102 CORRENTES ")));
    EXPECT_EQ(form->state(), QStringLiteral("browse"));
    EXPECT_EQ(form->trail.size(), 2);

    // A later button takes the slot's saved handler; the earlier one still calls the control.
    auto* other = new TSpeedButton(form->ClientArea);
    int otherClicks = 0;
    other->OnClick = [&](QObject*) { ++otherClicks; };
    cds.BeforeInsert = nullptr;
    form->vdGrupo->SetButtonPostInsert(other);
    form->B_Adiciona->Click();
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(form->trail.size(), 2);
    EXPECT_EQ(form->state(), QStringLiteral("insert"));
}

TEST_F(DataControl, Screenshot) {
    form->CDS_Grupo.Open();
    form->show();
    testui::screenshot(form.get(), QStringLiteral("data_control"));
    Script script;
    script.modal([](QWidget* w) {
        testui::screenshot(w, QStringLiteral("data_control_detail"));
        return int(mrCancel);
    });
    form->B_Modifica->Click();
}

// ---- the document-number edit ------------------------------------------------------------

TEST(vdDBEdit, CpfAndCnpjCheckDigits) {
    struct Case {
        const char* text;
        bool cpf;
        bool cnpj;
    };
    const Case cases[] = {
        {"", true, true},
        {"  .-/ ", false, true}, // "/" is no CPF separator
        {" . - ", true, true},
        {"529.982.247-25", true, false},
        {"52998224725", true, false},
        {"529.982.247-24", false, false},
        {"529.982.247-52", false, false},
        {"111.111.111-11", true, false},
        {"11111111111", true, false},
        {"123.456.789-09", true, false},
        {"529/982/247-25", false, false},
        {"5299822472", false, false},   // 10 digits
        {"529982247250", false, false}, // 12 digits
        {"529.982.247-2A", false, false},
        {"11.222.333/0001-81", false, true},
        {"11222333000181", false, true},
        {"11.222.333/0001-82", false, false},
        {"11.222.333/0001-18", false, false},
        {"45.997.418/0001-53", false, true},
        {"11.444.777/0001-61", false, true},
        {"1122233300018", false, false},   // 13 digits
        {"112223330001810", false, false}, // 15 digits
        {"11,222,333/0001-81", false, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(components::TvdDBEditOptions::ValidaCPF(text), c.cpf) << c.text;
        EXPECT_EQ(components::TvdDBEditOptions::ValidaCNPJ(text), c.cnpj) << c.text;
    }
}

TEST(vdDBEdit, OptionsAssignCopiesKindAndNumberOnly) {
    components::TvdDBEdit a, b;
    a.TarvossaOptions()->SetTypes(components::Cnpj);
    a.TarvossaOptions()->SetNumber(true);
    a.TarvossaOptions()->SetValidate(true);
    b.SetTarvossaOptions(a.TarvossaOptions());
    EXPECT_EQ(b.TarvossaOptions()->Types(), components::Cnpj);
    EXPECT_TRUE(b.TarvossaOptions()->Number());
    EXPECT_FALSE(b.TarvossaOptions()->Validate());
    EXPECT_EQ(b.TarvossaOptions()->GetOwner(), &b);
    QObject other;
    EXPECT_THROW(b.TarvossaOptions()->Assign(&other), EConvertError);
}

TEST_F(DataControl, DocumentNumberTyping) {
    form->CDS_Grupo.Open();
    components::TvdDBEdit e;
    e.SetDataSource(&form->DTS_Grupo);
    e.SetDataField(QStringLiteral("SIGLA"));
    e.TarvossaOptions()->SetNumber(true);
    const QString sep = QLocale().decimalPoint();
    e.selectAll();
    QTest::keyClick(&e, Qt::Key_Delete);
    testui::typeText(&e, QStringLiteral("1.5,2-a3"));
    EXPECT_EQ(e.text(), QStringLiteral("1") + sep + QStringLiteral("523"));
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), QStringLiteral("1") + sep + QStringLiteral("52"));
    e.TarvossaOptions()->SetNumber(false);
    testui::typeText(&e, QStringLiteral("-a.1"));
    EXPECT_EQ(e.text(), QStringLiteral("1") + sep + QStringLiteral("52-a.1"));
}

// Leaving the edit warns only for a checked kind with an invalid number; the text reaches the
// field even then.
TEST_F(DataControl, DocumentNumberExitWarnings) {
    form->CDS_Grupo.Open();
    components::TvdDBEdit edit;
    edit.SetDataSource(&form->DTS_Grupo);
    edit.SetDataField(QStringLiteral("SIGLA"));
    struct Case {
        components::TTipo kind;
        bool validate;
        const char* text;
        const char* warning; // null: none
    };
    const Case cases[] = {
        {components::Cpf, true, "529.982.247-24", "O CPF Informado é Inválido !"},
        {components::Cpf, true, "529.982.247-25", nullptr},
        {components::Cnpj, true, "11.222.333/0001-82", "O CNPJ Informado é Inválido !"},
        {components::Cnpj, true, "529.982.247-25", "O CNPJ Informado é Inválido !"},
        {components::Cnpj, true, "", nullptr},
        {components::Cpf, false, "123", nullptr},
        {components::Normal, true, "123", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit.TarvossaOptions()->SetTypes(c.kind);
        edit.TarvossaOptions()->SetValidate(c.validate);
        Script script;
        if (c.warning) script.expect(MessageKind::Warning, QString::fromUtf8(c.warning));
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_Delete);
        testui::typeText(&edit, QString::fromUtf8(c.text));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &out);
        if (c.warning) {
            EXPECT_EQ(edit.selectedText(), edit.text());
        }
        EXPECT_EQ(form->CDS_Grupo.FieldByName(QStringLiteral("SIGLA"))->AsString(),
                  QString::fromUtf8(c.text));
        form->CDS_Grupo.Cancel();
    }
}
