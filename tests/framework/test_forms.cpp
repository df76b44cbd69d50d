/*
 * Checks the behaviour that the base forms give their descendants, on a small company list and on
 * the bare detail, single and dialog forms. The fixture connects, inserts two companies and can
 * rewrite the user's prohibitions; the list's :MIN parameter then decides how many rows a test
 * sees. Showing a list opens its query, so prohibitions and parameters are set before show(). With
 * a filter panel, a search goes through OnParam and reopens the data set, and a clear closes it.
 * Message boxes and modal dialogs are answered by a script that has to be queued before the action
 * that raises them.
 */
#include "components/vdFiltro.h"
#include "framework/C_DetailGrid7.h"
#include "framework/C_Dialog_Form7.h"
#include "framework/C_EntryGrid7.h"
#include "framework/C_Single_Form.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/NumEdit.h"
#include "support/StandInFixture.h"
#include "support/UiScript.h"

#include <QApplication>
#include <QTest>

using namespace testdb;
using namespace framework;
using namespace platform::ui;

namespace {

// A list of the session's companies with codes above :MIN.
class CompanyList : public TCF_EntryGrid7 {
public:
    // The panel is created and given its table before FormCreate(), so it is already there when
    // the form sets up its menu.
    explicit CompanyList(bool withFilter) {
        SetCaption(QStringLiteral("Empresas"));
        Main_QRY.SetSQL(QStringLiteral(
            "SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM VELDO_FIS.EMPRESA WHERE CODIGO_EMPRESA > :MIN"));
        // Zero lets both companies, codes 1 and 2, through. Tests raise it to empty the list: 99
        // directly, or 12 through the filter panel.
        Main_QRY.ParamByName(QStringLiteral("MIN")).SetAsFloat(0);
        if (withFilter) {
            Filtro = new components::TvdFiltro(ClientArea);
            Filtro->TarvossaOptions->MainTable = &Main_CDS;
        }
        FormCreate();
    }
    components::TvdFiltro* Filtro = nullptr;
};

class Forms : public StandIn {
protected:
    void SetUp() override {
        StandIn::SetUp();
        connect();
        auto& c = session::Global_Library->DBXConnection;
        exec(c, QStringLiteral("INSERT INTO VELDO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, "
                               "'AGRO SANTA FÉ'), (2, 'TRANSPORTES SUL')"));
    }
    // Replaces DEMO's row for company 0. The delete comes first so that repeated calls leave a
    // single row. NO_UPDATE stays 0, so in the tests the edit button depends on the rows alone.
    void restrict(int noInsert, int noDelete) {
        exec(session::Global_Library->DBXConnection,
             QStringLiteral(
                 "DELETE FROM VELDO.USUARIO_RESTRICAO WHERE USUARIO = 'DEMO' AND CODIGO_EMPRESA = 0"));
        exec(session::Global_Library->DBXConnection,
             QStringLiteral("INSERT INTO VELDO.USUARIO_RESTRICAO (USUARIO, CODIGO_EMPRESA, "
                            "NO_INSERT, NO_UPDATE, NO_DELETE)"
                            " VALUES ('DEMO', 0, %1, 0, %2)")
                 .arg(noInsert)
                 .arg(noDelete));
    }
};

} // namespace

TEST_F(Forms, ListButtonsFollowProhibitionsAndRows) {
    // Insert needs only the permission; edit, delete, print and export also need a row to act on.
    // So {0, 1, 0} loses just delete, while {0, 0, 99}, with nothing prohibited but an empty list,
    // keeps just insert.
    struct Case {
        int noInsert, noDelete;
        double min; // 99: no rows
        bool novo, altera, exclui, print;
    } cases[] = {
        {0, 0, 0, true, true, true, true},      {0, 1, 0, true, true, false, true},
        {1, 0, 0, false, true, true, true},     {0, 0, 99, true, false, false, false},
        {1, 1, 99, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.noInsert << c.noDelete << " min " << c.min);
        restrict(c.noInsert, c.noDelete);
        CompanyList form(false);
        // Overrides the constructor's zero before show() opens the query; a change made later
        // would not reach the rows already loaded.
        form.Main_QRY.ParamByName(QStringLiteral("MIN")).SetAsFloat(c.min);
        form.show();
        EXPECT_EQ(form.B_Novo->isEnabled(), c.novo);
        EXPECT_EQ(form.B_Altera->isEnabled(), c.altera);
        EXPECT_EQ(form.B_Exclui->isEnabled(), c.exclui);
        EXPECT_EQ(form.B_Print->isEnabled(), c.print);
        // Export has no prohibition of its own and is expected to follow print, on the button here
        // and on the menu item below.
        EXPECT_EQ(form.B_Exporta->isEnabled(), c.print);
        EXPECT_EQ(form.Novo1->isEnabled(), c.novo);
        EXPECT_EQ(form.Altera1->isEnabled(), c.altera);
        EXPECT_EQ(form.Exclui1->isEnabled(), c.exclui);
        EXPECT_EQ(form.Imprime1->isEnabled(), c.print);
        EXPECT_EQ(form.Exporta1->isEnabled(), c.print);
    }
}

TEST_F(Forms, EnterMovesToTheNextControl) {
    TCF_DetailGrid7 form;
    auto* a = new TEdit(form.ClientArea);
    auto* b = new TEdit(form.ClientArea);
    auto* layout = new QVBoxLayout(form.ClientArea);
    layout->addWidget(a);
    layout->addWidget(b);
    form.show();
    // A widget reports focus only while its window is the active one, so without this the
    // hasFocus() checks could fail whatever the form did.
    QApplication::setActiveWindow(&form);
    a->setFocus();
    int typedEnter = 0;
    // Adds one for each Return that reaches the edit itself. Zero shows that the form took the key
    // first, and did not merely move the focus after the edit had handled it.
    a->OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) { typedEnter += key == Qt::Key_Return; };
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(typedEnter, 0) << "the form takes Enter before the control sees it";
    // The keypad's Enter is a different key code from Return, so it is checked separately. The
    // test asks only that the focus leaves the last edit, not where it goes.
    QTest::keyClick(b, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(b->hasFocus());
}

TEST_F(Forms, ContextMenuShortcutsAndTheFilterPanel) {
    {
        // The visibility read here belongs to the action, not to a widget on screen, so it can be
        // checked without showing the form.
        CompanyList plain(false);
        EXPECT_FALSE(plain.Localizar->isVisible());
        EXPECT_FALSE(plain.LimparFiltro->isVisible());
        plain.Localizar->trigger(); // F9 without a filter panel does nothing
    }
    CompanyList form(true);
    struct Item {
        QAction* action;
        QKeySequence keys;
    } items[] = {{form.Novo1, QKeySequence(Qt::Key_Insert)},
                 {form.Altera1, QKeySequence(Qt::ALT | Qt::Key_Return)},
                 {form.Exclui1, QKeySequence(Qt::CTRL | Qt::Key_Delete)},
                 {form.Localizar, QKeySequence(Qt::Key_F9)},
                 {form.LimparFiltro, QKeySequence(Qt::Key_F10)},
                 {form.Imprime1, QKeySequence(Qt::CTRL | Qt::Key_P)},
                 {form.Sair1, QKeySequence(Qt::CTRL | Qt::Key_F4)}};
    for (const Item& i : items) {
        SCOPED_TRACE(i.action->objectName().toStdString());
        EXPECT_EQ(i.action->shortcut(), i.keys);
        EXPECT_TRUE(form.actions().contains(i.action)) << "live with the menu closed";
    }
    int novo = 0;
    // The handler is assigned after the form was created and the menu item still reaches it: the
    // item goes through the button's current OnClick, not a copy taken at creation.
    form.B_Novo->OnClick = [&](QObject*) { ++novo; };
    form.Novo1->trigger();
    EXPECT_EQ(novo, 1);

    form.show();
    EXPECT_TRUE(form.Main_CDS.Active());
    // Starts from the data set that show() opened, so that the closing seen here is the work of
    // F10 and the reopening further down that of F9.
    form.LimparFiltro->trigger();
    EXPECT_FALSE(form.Main_CDS.Active()) << "F10 is the panel's clear button";
    int params = 0;
    form.Filtro->OnParam = [&](QObject*) {
        ++params;
    }; // set after creation: the menu keeps the search it copied
    form.Localizar->trigger();
    EXPECT_TRUE(form.Main_CDS.Active());
    // The handler above only counts and leaves :MIN at zero, so the search brings back both
    // companies.
    EXPECT_EQ(form.Main_CDS.RecordCount(), 2);
    EXPECT_EQ(params, 1);
}

TEST_F(Forms, FilterPanelSearchAndClear) {
    CompanyList form(true);
    components::TvdFiltro& f = *form.Filtro;
    auto* layout = new QHBoxLayout(f.Inputs);
    auto* edit = new TEdit(f.Inputs);
    auto* num = new TNumEdit(f.Inputs);
    auto* date = new TcxDateEdit(f.Inputs);
    auto* combo = new TComboBox(f.Inputs);
    auto* check = new TCheckBox(QString(), f.Inputs);
    auto* dbEdit = new TDBEdit(f.Inputs);
    // The edit inside this group is a grandchild of the panel's input area. It is filled like the
    // others, to show that clearing stops at the direct children.
    auto* nested = new TGroupBox(QString(), f.Inputs);
    auto* inner = new TEdit(nested);
    for (QWidget* w : QList<QWidget*>{edit, num, date, combo, check, dbEdit, nested})
        layout->addWidget(w);
    edit->SetText(QStringLiteral("SUL"));
    num->SetValue(12);
    date->SetDate(QDate(2024, 5, 1));
    combo->SetItems({QStringLiteral("Ativos"), QStringLiteral("Baixados")});
    // The second item is chosen so that the return to the first one can be seen after the clear.
    combo->SetItemIndex(1);
    check->setChecked(true);
    dbEdit->setText(QStringLiteral("mantido"));
    inner->SetText(QStringLiteral("dentro"));
    // Carries the panel's number into the query just before the search. With 12 in the field no
    // code qualifies, as the highest is 2, and that is what brings up the not-found message.
    f.OnParam = [&](QObject*) { form.Main_QRY.ParamByName(QStringLiteral("MIN")).SetAsFloat(num->Value()); };
    f.TarvossaOptions->ShowMessage = true;
    f.TarvossaOptions->MsgNotFound = QStringLiteral("Nenhuma empresa encontrada");
    f.TarvossaOptions->SetHintButton(QStringLiteral("Pesquisa as empresas"));
    // The hint set above is meant for the search button; the clear button has to keep its own.
    EXPECT_EQ(f.BtnClear->Hint(), QStringLiteral("Limpar Filtro"));
    {
        // The block ends this script before the second one is created further down.
        testui::Script script;
        script.expect(testui::MessageKind::Error, QStringLiteral("Nenhuma empresa encontrada"));
        f.Button->Click();
    }
    EXPECT_TRUE(form.Main_CDS.Active()) << "the empty list stays open";
    EXPECT_TRUE(form.Main_CDS.IsEmpty());

    // Clearing closes the data set as well as resetting the inputs: text and number become empty,
    // the date invalid, and the combo goes back to index 0, its first item, not to -1.
    f.Clear();
    EXPECT_FALSE(form.Main_CDS.Active());
    EXPECT_EQ(edit->Text(), QString());
    EXPECT_TRUE(num->text().isEmpty());
    EXPECT_FALSE(date->Date().isValid());
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_TRUE(check->isChecked()) << "check boxes keep their value";
    EXPECT_EQ(dbEdit->text(), QStringLiteral("mantido")) << "derived edits keep theirs";
    EXPECT_EQ(inner->Text(), QStringLiteral("dentro")) << "nested containers are left alone";

    // A panel with neither parent nor table: its search button has to report the missing MainTable
    // and go no further.
    components::TvdFiltro lonely;
    testui::Script script;
    script.expect(testui::MessageKind::Error, QStringLiteral("Propriedade MainTable não Informada"));
    lonely.Button->Click();
}

TEST_F(Forms, DialogEndsWithOkOrCancel) {
    for (const bool ok : {true, false}) {
        TCF_Dialog_Form7 dialog;
        testui::Script script;
        // The handler clicks the real button and returns mrNone, so the result compared below is
        // the one the button gave the dialog.
        script.modal([&](QWidget*) {
            (ok ? dialog.B_OK : dialog.B_Cancela)->Click();
            return int(mrNone);
        });
        EXPECT_EQ(showModal(&dialog), ok ? mrOk : mrCancel);
    }
}

TEST_F(Forms, EveryBaseFormCanBeLookedAt) {
    CompanyList list(true);
    auto* edit = new TEdit(list.Filtro->Inputs);
    (new QHBoxLayout(list.Filtro->Inputs))->addWidget(edit);
    list.show();
    testui::screenshot(&list, QStringLiteral("base-entrygrid7"));
    testui::screenshot(list.Filtro, QStringLiteral("filter-panel"));
    TCF_DetailGrid7 detail;
    detail.show();
    testui::screenshot(&detail, QStringLiteral("base-detailgrid7"));
    TCF_Single_Form7 single;
    single.show();
    testui::screenshot(&single, QStringLiteral("base-single-form7"));
    TCF_Dialog_Form7 dialog;
    dialog.show();
    testui::screenshot(&dialog, QStringLiteral("base-dialog-form7"));
    // The bare forms set no caption, so each shows its base class's placeholder title; a
    // descendant replaces it with SetCaption(), as CompanyList does.
    EXPECT_EQ(single.windowTitle(), QStringLiteral("<coloque um título aqui>"));
    EXPECT_EQ(detail.windowTitle(), QStringLiteral("<Inserir um Título>"));
}

TEST_F(Forms, ListPrintsToPdf) {
    CompanyList form(false);
    auto* grid = new GridView(form.ClientArea);
    grid->setDataSource(&form.Main_DTS);
    grid->addColumn(QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Código"));
    grid->addColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social"));
    // Linked after the form was created, which is early enough here: the grid has to be in place
    // by the time ExportPdf() runs.
    form.PrintGrid.Link = grid;
    form.show();
    form.PrintGrid.Title = QStringLiteral("Empresas");
    // Written next to the screenshots, so the report can be looked at like them after the run.
    const QString pdf = testdb::screenshotDir() + QStringLiteral("/base-entrygrid7.pdf");
    ASSERT_TRUE(form.PrintGrid.ExportPdf(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Five bytes are enough to tell a real PDF: the format starts with "%PDF-" and then its
    // version. The last check covers the opposite case, a folder that does not exist, where the
    // export must return false.
    EXPECT_TRUE(f.read(5) == "%PDF-");
    EXPECT_FALSE(form.PrintGrid.ExportPdf(QStringLiteral("/nonexistent-folder/x.pdf")));
}
