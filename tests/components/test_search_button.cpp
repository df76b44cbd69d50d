#include "components/vdPesquisa.h"
#include "platform/db/Errors.h"
#include "platform/db/Provider.h"
#include "platform/ui/DataControls.h"
#include "support/StandInFixture.h"
#include "support/UiScript.h"

#include <QApplication>
#include <QGridLayout>
#include <QTest>
#include <algorithm>

using namespace testdb;
using namespace components;
using namespace platform::ui;
using platform::db::ClientDataSet;
using platform::db::DataSetState;
using platform::db::FieldType;
using platform::db::Query;

namespace {

const QString kMarcas =
    QStringLiteral("SELECT ID_MARCA_BEM \"Código\", DESCRICAO \"Marca\"\nFROM VELDO_FIS.MARCA_BEM");

// A form as the module lays one out: a data-aware code edit with its search button and label,
// a plain code edit with another, and an edit to move the focus to.
class Form : public QWidget {
public:
    explicit Form(platform::db::Connection& c)
        : query(&c, QStringLiteral("Q_Modelo")), provider(&query, QStringLiteral("DSP_Modelo")),
          cds(QStringLiteral("CDS_Modelo")), source(&cds) {
        query.SetSQL(QStringLiteral("SELECT ID_MODELO_BEM, CODIGO_MODELO_BEM, ID_MARCA_BEM, DESCRICAO "
                                    "FROM VELDO_FIS.MODELO_BEM WHERE ID_MODELO_BEM = 1"));
        cds.SetProvider(&provider);
        auto* grid = new QGridLayout(this);
        dbEdit = new TDBEdit(this);
        dbEdit->SetDataSource(&source);
        dbEdit->SetDataField(QStringLiteral("ID_MARCA_BEM"));
        vdPesquisa1 = new TvdPesquisa(this);
        descMarca = new QLabel(this);
        edit = new TEdit(this);
        vdPesquisa2 = new TvdPesquisa(this);
        descEdit = new QLabel(this);
        other = new TEdit(this);
        grid->addWidget(new QLabel(QStringLiteral("Marca"), this), 0, 0);
        grid->addWidget(dbEdit, 0, 1);
        grid->addWidget(vdPesquisa1, 0, 2);
        grid->addWidget(descMarca, 0, 3);
        grid->addWidget(new QLabel(QStringLiteral("Código"), this), 1, 0);
        grid->addWidget(edit, 1, 1);
        grid->addWidget(vdPesquisa2, 1, 2);
        grid->addWidget(descEdit, 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("Outro"), this), 2, 0);
        grid->addWidget(other, 2, 1);
        // The form's own handlers come first; the search options wrap them.
        edit->OnExit = [this](QObject*) { ++formExits; };
        edit->OnKeyDown = [this](QObject*, int& key, Qt::KeyboardModifiers) {
            events << QStringLiteral("form key");
            if (swallowKeys) key = 0;
        };
        setup(vdPesquisa1, dbEdit, descMarca, c, QStringLiteral("Marca Não Encontrada"));
        setup(vdPesquisa2, edit, descEdit, c, QStringLiteral("Marca Não Encontrada"));
        cds.Open();
    }
    static void setup(TvdPesquisa* b, TEdit* e, QLabel* l, platform::db::Connection& c, const QString& msg) {
        TTarvossa& o = *b->TarvossaOptions();
        o.SetConnection(&c);
        o.SetSQL(kMarcas.split(u'\n'));
        o.SetResult(1);
        o.SetResultDesc(2);
        o.SetDefault(2);
        o.SetMsgNotFound(msg);
        o.SetReturn(e);
        o.SetDescription(l);
    }
    // Types into the plain edit and leaves it the way a user does.
    void typeAndLeave(const QString& text) {
        edit->setFocus(Qt::TabFocusReason);
        edit->clear();
        testui::typeText(edit, text);
        other->setFocus(Qt::TabFocusReason);
    }

    Query query;
    platform::db::Provider provider;
    ClientDataSet cds;
    platform::db::DataSource source;
    TDBEdit* dbEdit;
    TvdPesquisa* vdPesquisa1;
    QLabel* descMarca;
    TEdit* edit;
    TvdPesquisa* vdPesquisa2;
    QLabel* descEdit;
    TEdit* other;
    int formExits = 0;
    bool swallowKeys = false;
    QStringList events;
};

// Picks the row whose column holds value and presses OK, as the user does in the grid.
std::function<int(QWidget*)> pick(const QString& column, const QVariant& value,
                                  std::function<void(TF_PesquisaGlobal_vd&)> check = {}) {
    return [=](QWidget* w) {
        auto* d = dynamic_cast<TF_PesquisaGlobal_vd*>(w);
        EXPECT_NE(d, nullptr);
        if (!d) return int(mrCancel);
        if (check) check(*d);
        EXPECT_TRUE(d->CDS_Pesquisa->Locate(column, value)) << value.toString().toStdString();
        d->B_OK->Click();
        return int(mrNone);
    };
}

class SearchButton : public StandIn {
protected:
    void SetUp() override {
        StandIn::SetUp();
        auto& c = connect();
        exec(c, QStringLiteral("INSERT INTO VELDO_FIS.MARCA_BEM (ID_MARCA_BEM, CODIGO_MARCA_BEM, DESCRICAO) "
                               "VALUES (12, 10, 'FORD'), (13, 20, 'O''BRIEN MOTORS'), (14, 30, 'VOLVO')"));
        exec(c, QStringLiteral("INSERT INTO VELDO_FIS.MODELO_BEM (ID_MODELO_BEM, CODIGO_MODELO_BEM, "
                               "ID_MARCA_BEM, DESCRICAO) VALUES (1, 100, 12, 'CARGO'), (2, 101, 12, "
                               "'RANGER'), (3, 100, 13, 'FH')"));
        form = std::make_unique<Form>(c);
        form->show();
        QApplication::setActiveWindow(form.get());
    }
    void TearDown() override {
        form.reset();
        StandIn::TearDown();
    }
    platform::db::Connection& db() { return session::Global_Library->DBXConnection; }
    std::unique_ptr<Form> form;
};

} // namespace

TEST_F(SearchButton, OptionsStartAsFormsExpectAndCollectTheirParameters) {
    TvdPesquisa b;
    const TTarvossa& o = *b.TarvossaOptions();
    EXPECT_TRUE(b.autoRaise());
    EXPECT_FALSE(o.Active());
    EXPECT_EQ(o.PacketRecords(), -1);
    EXPECT_EQ(o.Connection(), nullptr);
    EXPECT_EQ(o.MsgNotFound(), QStringLiteral("...Não Encontrado"));
    EXPECT_EQ(o.Return(), nullptr);
    EXPECT_TRUE(o.SQL().isEmpty());
    EXPECT_EQ(o.Result(), 0);
    EXPECT_EQ(o.Default(), 1);
    EXPECT_EQ(o.Operator(), Contendo);
    EXPECT_EQ(o.Description(), nullptr);
    EXPECT_EQ(o.ResultDesc(), 0);
    EXPECT_EQ(o.Width(), 468);
    EXPECT_EQ(o.Params().Count(), 0);
    EXPECT_TRUE(o.PesquisaBanco());

    const struct {
        const char* sql;
        QStringList names;
    } cases[] = {
        {"WHERE c.Id_Marca_Bem = :Id_Marca_Bem", {"Id_Marca_Bem"}},
        {"IN (:A,:B) AND X = :C\r\nAND Y = :D )", {"A", "B", "C", "D"}},
        {"WHERE A = :A OR B = :A", {"A", "A"}},
        {"BEGIN X := 1; END;", {}},
        {"SELECT 1 FROM DUAL", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TTarvossa::CollectParams(QString::fromUtf8(c.sql)), c.names) << c.sql;

    TTarvossa& w = *b.TarvossaOptions();
    w.SetSQL({QStringLiteral("SELECT * FROM T WHERE A = :OLD")});
    w.Params().ParamByName(QStringLiteral("OLD")).SetAsFloat(1);
    w.SetSQL({QStringLiteral("SELECT * FROM T"), QStringLiteral("WHERE B = :NEW")});
    ASSERT_EQ(w.Params().Count(), 1);
    EXPECT_EQ(w.Params()[0].Name(), QStringLiteral("NEW"));
    EXPECT_EQ(w.Params()[0].DataType(), FieldType::Unknown);
}

TEST_F(SearchButton, ExpandParamsWritesOnlyDigitsIntoTheText) {
    TTarvossa& o = *form->vdPesquisa2->TarvossaOptions();
    o.SetSQL({QStringLiteral("SELECT * FROM T WHERE A = :Id_Marca_Bem AND B = :id_marca_bem"),
              QStringLiteral("AND C = :VALOR AND D = :DIA AND E = :NOME AND F = :SOLTO")});
    auto& p = o.Params();
    p.ParamByName(QStringLiteral("Id_Marca_Bem")).SetAsFloat(12);
    p[1].SetAsFloat(12.6);
    p.ParamByName(QStringLiteral("VALOR")).SetAsInteger(-7);
    p.ParamByName(QStringLiteral("DIA")).SetAsDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
    p.ParamByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("O'BRIEN"));
    // Each parameter replaces the first placeholder of its name, whatever its case; a text is
    // never written into the statement, nor a parameter no typed setter gave a type.
    EXPECT_EQ(o.ExpandParams(o.SQL().join(u'\n')),
              QStringLiteral("SELECT * FROM T WHERE A = 12 AND B = 13\n"
                             "AND C = -7 AND D = 45292 AND E = :NOME AND F = :SOLTO"));
}

TEST_F(SearchButton, TextParametersAreBoundInTheLookup) {
    testui::Script script;
    TTarvossa& o = *form->vdPesquisa2->TarvossaOptions();
    o.SetSQL({kMarcas, QStringLiteral("WHERE DESCRICAO = :NOME")});
    QString nome;
    form->vdPesquisa2->OnParam = [&](QObject* sender) {
        EXPECT_EQ(sender, form->vdPesquisa2);
        o.Params().ParamByName(QStringLiteral("NOME")).SetAsString(nome);
    };
    nome = QStringLiteral("O'BRIEN MOTORS");
    form->typeAndLeave(QStringLiteral("13"));
    EXPECT_EQ(form->descEdit->text(), QStringLiteral("O'BRIEN MOTORS"));

    // A value that would widen the statement if it were written into it finds nothing.
    nome = QStringLiteral("x' OR '1'='1");
    script.expect(MessageKind::Error, QStringLiteral("Marca Não Encontrada"));
    form->typeAndLeave(QStringLiteral("12"));
    EXPECT_EQ(form->descEdit->text(), QStringLiteral("Marca Não Encontrada"));
}

TEST_F(SearchButton, LeavingATypedCodeShowsItsDescriptionOrSaysItDoesNotExist) {
    const struct {
        const char* typed;
        const char* label; // null: no message
        bool found;
    } cases[] = {
        {"12", "FORD", true},
        {"14", "VOLVO", true},
        {"99", "Marca Não Encontrada", false},
        {"abc", "Marca Não Encontrada", false},
        {"12' OR '1'='1", "Marca Não Encontrada", false},
        {"%", "Marca Não Encontrada", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        testui::Script script;
        if (!c.found) script.expect(MessageKind::Error, QStringLiteral("Marca Não Encontrada"));
        form->descEdit->setText(QStringLiteral("antes"));
        const int exits = form->formExits;
        form->typeAndLeave(QString::fromUtf8(c.typed));
        EXPECT_EQ(form->descEdit->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(form->edit->Text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(QApplication::focusWidget(), c.found ? static_cast<QWidget*>(form->other) : form->edit);
        EXPECT_EQ(form->formExits, exits + 1);
    }

    // An empty edit neither checks nor runs the form's own exit handler.
    testui::Script script;
    form->descEdit->setText(QStringLiteral("antes"));
    const int exits = form->formExits;
    form->typeAndLeave(QString());
    EXPECT_EQ(form->formExits, exits);
    EXPECT_EQ(form->descEdit->text(), QStringLiteral("antes"));
}

TEST_F(SearchButton, ACodeColumnOfDatesNeverMatches) {
    exec(db(), QStringLiteral("CREATE TABLE VELDO_FIS.DATA_TESTE (DATA DATE, DESCRICAO VARCHAR2(60))"));
    exec(db(), QStringLiteral("INSERT INTO VELDO_FIS.DATA_TESTE VALUES ('2024-01-05 00:00:00', 'X')"));
    form->vdPesquisa2->TarvossaOptions()->SetSQL(
        {QStringLiteral("SELECT DATA \"Data\", DESCRICAO \"Descrição\" FROM VELDO_FIS.DATA_TESTE")});
    for (const char* typed : {"2024-01-05 00:00:00", "05/01/2024"}) {
        testui::Script script;
        script.expect(MessageKind::Error, QStringLiteral("Marca Não Encontrada"));
        form->typeAndLeave(QString::fromUtf8(typed));
        EXPECT_EQ(form->descEdit->text(), QStringLiteral("Marca Não Encontrada")) << typed;
    }
}

TEST_F(SearchButton, APickIsWrittenIntoTheFieldAndACancelChangesNothing) {
    const struct {
        int packetRecords;
        bool cancel;
    } cases[] = {{-1, true}, {-1, false}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.packetRecords << (c.cancel ? " cancel" : " pick"));
        form->cds.Cancel();
        form->cds.Close();
        form->cds.Open();
        form->descMarca->setText(QStringLiteral("antes"));
        TTarvossa& o = *form->vdPesquisa1->TarvossaOptions();
        o.SetPacketRecords(c.packetRecords);
        o.SetWidth(600);
        int clicks = 0;
        form->vdPesquisa1->OnClick = [&](QObject*) { ++clicks; };
        testui::Script script;
        if (c.cancel) {
            script.modal([](QWidget* w) {
                dynamic_cast<TF_PesquisaGlobal_vd*>(w)->B_Cancela->Click();
                return int(mrNone);
            });
        } else {
            // All rows come with their column names; in packets the aliases are the names.
            const QString column =
                c.packetRecords == -1 ? QStringLiteral("DESCRICAO") : QStringLiteral("Marca");
            script.modal(pick(column, QStringLiteral("VOLVO"), [](TF_PesquisaGlobal_vd& d) {
                EXPECT_EQ(d.width(), 600);
                EXPECT_EQ(d.Campos, QStringList({QStringLiteral("Código"), QStringLiteral("Marca")}));
                EXPECT_EQ(d.ComboBox1->Text(), QStringLiteral("Marca"));
                EXPECT_EQ(d.ComboBox2->Text(), QStringLiteral("Contendo"));
            }));
        }
        ASSERT_EQ(form->cds.State(), DataSetState::Browse);
        form->vdPesquisa1->Click();
        EXPECT_EQ(clicks, 1);
        const auto* marca = form->cds.FieldByName(QStringLiteral("ID_MARCA_BEM"));
        if (c.cancel) {
            EXPECT_EQ(form->cds.State(), DataSetState::Browse);
            EXPECT_EQ(marca->AsInteger(), 12);
            EXPECT_EQ(form->descMarca->text(), QStringLiteral("antes"));
            continue;
        }
        EXPECT_EQ(form->cds.State(), DataSetState::Edit);
        EXPECT_EQ(marca->AsInteger(), 14);
        EXPECT_EQ(form->dbEdit->Text(), QStringLiteral("14"));
        EXPECT_EQ(form->descMarca->text(), QStringLiteral("VOLVO"));
        EXPECT_EQ(o.Codigo().toInt(), 14);
        EXPECT_TRUE(o.PesquisaBanco());
        EXPECT_EQ(QApplication::focusWidget(), form->dbEdit);
        // The rows of the dialog served the description and are let go.
        ASSERT_NE(o.LastDialog(), nullptr);
        EXPECT_FALSE(o.LastDialog()->CDS_Pesquisa->Active());
    }
    // Only the last dialog is kept by the button.
    const QObjectList kept = form->vdPesquisa1->children();
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(),
                            [](QObject* c) { return dynamic_cast<TF_PesquisaGlobal_vd*>(c) != nullptr; }),
              1);
    testui::screenshot(form.get(), QStringLiteral("search_button"));
}

TEST_F(SearchButton, F3OpensTheSearchAfterTheFormsOwnKeyHandler) {
    TTarvossa& o = *form->vdPesquisa2->TarvossaOptions();
    // The model search lists only the models of the brand the form gives.
    o.SetSQL({QStringLiteral("SELECT c.Codigo_Modelo_Bem \"Código\", c.DESCRICAO \"Modelo\""),
              QStringLiteral("FROM VELDO_FIS.MODELO_BEM c"),
              QStringLiteral("WHERE c.Id_Marca_Bem = :Id_Marca_Bem")});
    form->vdPesquisa2->OnParam = [&](QObject*) {
        form->events << QStringLiteral("param");
        o.Params().ParamByName(QStringLiteral("Id_Marca_Bem")).SetAsFloat(12);
    };
    form->vdPesquisa2->OnClick = [&](QObject*) { form->events << QStringLiteral("click"); };
    {
        testui::Script script;
        script.modal(
            pick(QStringLiteral("DESCRICAO"), QStringLiteral("RANGER"), [&](TF_PesquisaGlobal_vd& d) {
                form->events << QStringLiteral("dialog");
                EXPECT_EQ(d.CDS_Pesquisa->RecordCount(), 2);
            }));
        form->edit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->edit, Qt::Key_F3);
    }
    // The pick reads its description from the dialog's rows, not from the database.
    EXPECT_EQ(form->events, QStringList({"form key", "param", "dialog", "click"}));
    EXPECT_EQ(form->edit->Text(), QStringLiteral("101"));
    EXPECT_EQ(form->descEdit->text(), QStringLiteral("RANGER"));

    // A typed code is checked within the same brand: 100 is CARGO here, not brand 13's FH.
    form->events.clear();
    {
        testui::Script script;
        form->typeAndLeave(QStringLiteral("100"));
    }
    EXPECT_EQ(form->descEdit->text(), QStringLiteral("CARGO"));
    EXPECT_EQ(form->events.count(QStringLiteral("param")), 1);
    EXPECT_FALSE(form->events.contains(QStringLiteral("dialog")));

    // A key the form swallows is no F3; a parameter step that stops stops the search.
    form->events.clear();
    form->swallowKeys = true;
    QTest::keyClick(form->edit, Qt::Key_F3);
    form->swallowKeys = false;
    form->vdPesquisa2->OnParam = [&](QObject*) { platform::db::Abort(); };
    QTest::keyClick(form->edit, Qt::Key_F3);
    EXPECT_EQ(form->events, QStringList({"form key", "form key"}));
}

TEST_F(SearchButton, ActiveOnlyTestsTheStatement) {
    TTarvossa& o = *form->vdPesquisa2->TarvossaOptions();
    {
        testui::Script script;
        script.expect(MessageKind::Information, QStringLiteral("SQL Executado com Sucesso !"));
        o.SetActive(true);
        EXPECT_FALSE(o.Active());
    }
    testui::Script script;
    o.SetSQL({QStringLiteral("SELECT NADA FROM VELDO_FIS.NAO_EXISTE")});
    EXPECT_THROW(o.SetActive(true), platform::db::DatabaseError);
    EXPECT_FALSE(o.Active());
}

TEST_F(SearchButton, AssignTakesSixSettingsAndRefusesOtherKinds) {
    TTarvossa& from = *form->vdPesquisa2->TarvossaOptions();
    from.SetSQL({kMarcas, QStringLiteral("WHERE ID_MARCA_BEM = :ID")});
    from.SetDefault(3);
    from.SetPacketRecords(50);
    from.SetOperator(Igual);
    from.SetWidth(600);
    from.SetResultDesc(3);
    TvdPesquisa to;
    to.SetTarvossaOptions(&from);
    const TTarvossa& o = *to.TarvossaOptions();
    EXPECT_EQ(o.SQL(), from.SQL());
    ASSERT_EQ(o.Params().Count(), 1);
    EXPECT_EQ(o.Params()[0].Name(), QStringLiteral("ID"));
    EXPECT_EQ(o.Connection(), &db());
    EXPECT_EQ(o.Default(), 3);
    EXPECT_EQ(o.PacketRecords(), 50);
    EXPECT_EQ(o.Description(), form->descEdit);
    EXPECT_EQ(o.Operator(), Igual);
    // The edit, the columns, the width and the message stay the button's own.
    EXPECT_EQ(o.Return(), nullptr);
    EXPECT_EQ(o.Result(), 0);
    EXPECT_EQ(o.ResultDesc(), 0);
    EXPECT_EQ(o.Width(), 468);
    EXPECT_EQ(o.MsgNotFound(), QStringLiteral("...Não Encontrado"));

    struct Other : TPersistent {
        QString ClassName() const override { return QStringLiteral("TOutro"); }
    } other;
    EXPECT_THROW(to.TarvossaOptions()->Assign(&other), EConvertError);
    EXPECT_THROW(to.TarvossaOptions()->Assign(nullptr), EConvertError);
}

TEST_F(SearchButton, TheEditAndTheButtonMayGoFirst) {
    // A removed edit is no longer the button's.
    auto* e = new TEdit(form.get());
    form->vdPesquisa2->TarvossaOptions()->SetReturn(e);
    delete e;
    EXPECT_EQ(form->vdPesquisa2->TarvossaOptions()->Return(), nullptr);

    // A button that goes first hands the edit its own handlers back.
    auto* b = new TvdPesquisa(form.get());
    auto* edit = new TEdit(form.get());
    int own = 0;
    edit->OnExit = [&](QObject*) { ++own; };
    b->TarvossaOptions()->SetReturn(edit);
    edit->setText(QStringLiteral("12"));
    delete b;
    edit->OnExit(edit);
    EXPECT_EQ(own, 1);
}
