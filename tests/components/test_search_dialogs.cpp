#include "components/C_PesquisaGlobal7.h"
#include "components/C_PesquisaGlobal_vd.h"
#include "support/StandInFixture.h"
#include "support/UiScript.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>

using namespace testdb;
using namespace components;
using namespace platform::ui;

namespace {

// Description comes first and code second, so columnValues index 0 reads descriptions and index 1
// reads codes wherever this statement is used.
const QString kTools = QStringLiteral(
    "SELECT /*PRG# 7690*/ DESCRICAO \"Descrição\", CODIGO_FERRAMENTA \"Código\" FROM VELDO_MAN.FERRAMENTA");

// The seven rows are chosen to tell cases apart: two ALICATE rows differ in letter case, two start
// with CHAVE, one holds a single quote and one holds the LIKE wildcards % and _. Adding or
// renaming a row changes the expected lists and the record counts of 7.
class Search : public StandIn {
protected:
    void SetUp() override {
        StandIn::SetUp();
        connect();
        // The insert needs the global connection, so it can run only after connect(). Order by
        // code and order by description differ on purpose: 230 is the fifth code, but its
        // lower-case description sorts last.
        exec(session::Global_Library->DBXConnection,
             QStringLiteral(
                 "INSERT INTO VELDO_MAN.FERRAMENTA (SEQUENCIAL_FERRAMENTA, CODIGO_FERRAMENTA, DESCRICAO) "
                 "VALUES (1, 101, 'ALICATE'), (2, 102, 'CHAVE DE FENDA'), (3, 103, 'CHAVE INGLESA'), "
                 "(4, 120, 'MARTELO'), (5, 230, 'alicate de bico'), (6, 310, 'O''BRIEN TORQUIMETRO'), "
                 "(7, 320, 'SERRA 50%_X')"));
    }
};

QRadioButton* caseButton(TF_PesquisaBase& d, char c) {
    return c == 'M' ? d.RadioButton1 : c == 'm' ? d.RadioButton2 : d.RadioButton3;
}

// Fills the search panel as a user would and presses Enter in the search text.
void searchFor(TF_PesquisaBase& d, const QString& field, const QString& op, char caseOption,
               const QString& text) {
    // Field, operator and case option are set before the text, so a dialog that reacts to each
    // text change already sees the right settings. All four are set every time, which keeps a
    // reused dialog from carrying over an earlier choice.
    d.ComboBox1->setCurrentText(field);
    d.ComboBox2->setCurrentText(op);
    caseButton(d, caseOption)->setChecked(true);
    d.Word_Search->setText(text);
    QTest::keyClick(d.Word_Search, Qt::Key_Return);
}

// Takes a zero-based field index and reads by row number instead of stepping the cursor, so a test
// can still compare RecNo afterwards. In packet mode, fetch the remaining packets first if the
// whole result is wanted.
QStringList columnValues(platform::db::ClientDataSet& cds, int field) {
    QStringList out;
    // A closed data set gives the same empty list as a search without matches; a test that must
    // tell them apart has to check Active itself.
    if (!cds.Active()) return out;
    for (int r = 0; r < cds.RecordCount(); ++r)
        out << cds.valueAt(r, field).toString();
    return out;
}

} // namespace

// Checks the initial state of the dialog twice with one object: first with the search panel, left
// by Esc, then in pgSingle mode, left by Enter. The second call also shows that nothing of the
// first panel state remains.
TEST_F(Search, GlobalOpenBuildsTheMarkedTextAndThePanel) {
    TF_PesquisaGlobal7 d;
    testui::Script script;
    QStringList lines, fields;
    bool rowidHidden = false;
    script.modal([&](QWidget*) {
        lines = d.SQLLines();
        fields = d.ComboBox1->Items();
        EXPECT_EQ(d.ComboBox1->Text(), QStringLiteral("Descrição"));
        EXPECT_EQ(d.ComboBox2->Text(), QStringLiteral("Contendo"));
        EXPECT_EQ(d.property("Tag").toInt(), 1);
        EXPECT_TRUE(d.Panel1->isVisible());
        EXPECT_FALSE(d.B_Localiza->isEnabled());
        EXPECT_EQ(d.focusWidget(), d.Word_Search);
        // The flag starts false and turns true only if a ROWID column exists and is hidden, so a
        // missing column fails the later check as well.
        for (int i = 0; i < d.Grid->columnCountAll(); ++i)
            if (d.Grid->column(i).FieldName() == u"ROWID") rowidHidden = !d.Grid->column(i).Visible();
        // ROWID is field 0 in this statement, which moves the code to field 2.
        EXPECT_EQ(columnValues(*d.CDS_Pesquisa, 2).first(), QStringLiteral("101")) << "ordered by the code";
        QTest::keyClick(d.Word_Search, Qt::Key_Escape);
        return 0;
    });
    // The row's address is ROWID on Oracle and SQLite; PostgreSQL calls it CTID.
    const QString sql =
        QStringLiteral("SELECT %1 \"ROWID\", DESCRICAO \"Descrição\", CODIGO_FERRAMENTA \"Código\" "
                       "FROM VELDO_MAN.FERRAMENTA")
            .arg(onPostgres() ? u"CTID" : u"ROWID");
    // The order column is passed with blanks around it; the expected last line, ORDER BY "Código",
    // shows that they are trimmed before the name is quoted.
    const QVariant r = d.Open(sql, 3, 2, 3, pgWordSearch, QStringLiteral(" Código "));
    EXPECT_FALSE(r.isValid()) << "Esc returns Null";
    // The marker comments stay in the text as fixed places for the clauses. Without a search there
    // is no WHERE line, so the text has six lines; a search inserts one and makes it seven.
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral("){ALIAS PESQUISA}"),
                           QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */"),
                           QStringLiteral("ORDER BY \"Código\"")}));
    EXPECT_EQ(fields, (QStringList{QStringLiteral("Descrição"), QStringLiteral("Código")}));
    EXPECT_TRUE(rowidHidden);
    EXPECT_FALSE(d.CDS_Pesquisa->Active()) << "closed between calls";

    // pgSingle: no panel, the list has the focus, Enter accepts the current row.
    script.modal([&](QWidget*) {
        EXPECT_FALSE(d.Panel1->isVisible());
        EXPECT_FALSE(d.B_Localiza->isVisible());
        EXPECT_EQ(d.property("Tag").toInt(), 0);
        EXPECT_EQ(d.focusWidget(), d.Grid);
        QTest::keyClick(d.Grid, Qt::Key_Return);
        return 0;
    });
    // No order is requested here, and the value returned is the code of the first row, 101, not
    // its description.
    EXPECT_EQ(d.Open(kTools, 2, 1, 1, pgSingle, {}).toInt(), 101);
}

// Runs each case as a full Open and checks three things: the WHERE line that was built, the rows
// left, and how the dialog ended. One match closes it with that row's code; none or several leave
// it open until the callback presses Esc.
TEST_F(Search, GlobalSearchBindsTheValueAndAcceptsASingleRow) {
    struct Case {
        QString field, op;
        char caseOption; // M upper, m lower, I as typed
        QString text;
        QStringList rows; // codes left in the list; one row closes the dialog and returns it
    } cases[] = {
        {QStringLiteral("Descrição"), QStringLiteral("Iniciado"), 'M', QStringLiteral("ab"), {}},
        {QStringLiteral("Descrição"), QStringLiteral("Iniciado"), 'M', QStringLiteral("ali"), {"101", "230"}},
        {QStringLiteral("Descrição"),
         QStringLiteral("Iniciado"),
         'M',
         QStringLiteral(" ALI "),
         {"101", "230"}},
        {QStringLiteral("Descrição"),
         QStringLiteral("Iniciado"),
         'm',
         QStringLiteral("ALICATE"),
         {"101", "230"}},
        {QStringLiteral("Descrição"), QStringLiteral("="), 'I', QStringLiteral("alicate de bico"), {"230"}},
        // As typed, case counts: LIKE compares case as Oracle's does.
        {QStringLiteral("Descrição"), QStringLiteral("Iniciado"), 'I', QStringLiteral("ali"), {"230"}},
        {QStringLiteral("Descrição"), QStringLiteral("Finalizado"), 'M', QStringLiteral("inglesa"), {"103"}},
        {QStringLiteral("Descrição"),
         QStringLiteral("Contendo"),
         'M',
         QStringLiteral("chave"),
         {"102", "103"}},
        {QStringLiteral("Descrição"), QStringLiteral("Contendo"), 'M', QStringLiteral("o'b"), {"310"}},
        {QStringLiteral("Descrição"), QStringLiteral("Contendo"), 'M', QStringLiteral("x' OR '1'='1"), {}},
        {QStringLiteral("Descrição"), QStringLiteral("="), 'I', QStringLiteral("x' OR '1'='1"), {}},
        {QStringLiteral("Descrição"),
         QStringLiteral("="),
         'I',
         QStringLiteral("MARTELO'; DROP TABLE X; --"),
         {}},
        {QStringLiteral("Descrição"), QStringLiteral("="), 'I', QStringLiteral("MARTELO"), {"120"}},
        {QStringLiteral("Descrição"), QStringLiteral("Contendo"), 'I', QStringLiteral("0%_"), {"320"}},
        {QStringLiteral("Código"), QStringLiteral("<="), 'I', QStringLiteral("102"), {"101", "102"}},
        {QStringLiteral("Código"),
         QStringLiteral("<>"),
         'I',
         QStringLiteral("101"),
         {"102", "103", "120", "230", "310", "320"}},
    };
    // One dialog serves all cases, so a search that left text, a clause or a result behind would
    // show up as a failure in a later case.
    TF_PesquisaGlobal7 d;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.op + u' ' + c.caseOption + u' ' + c.text).toStdString());
        testui::Script script;
        QString sqlText;
        QStringList shown;
        int recNo = -1;
        bool closedItself = false;
        script.modal([&](QWidget*) {
            searchFor(d, c.field, c.op, c.caseOption, c.text);
            // Read straight after the search, while the dialog still holds the statement it ran.
            sqlText = d.Q_Pesquisa->SQL();
            // Acceptance may show either as a hidden window or as mrOk already set on a window
            // that is still up, so both count as closed.
            closedItself = !d.isVisible() || platform::ui::modalResult(&d) == mrOk;
            if (!closedItself) {
                shown = columnValues(*d.CDS_Pesquisa, 1);
                recNo = d.CDS_Pesquisa->RecNo();
                // Esc is sent only when the dialog stayed open; after a single match, the accepted
                // row must remain the result.
                QTest::keyClick(d.Grid, Qt::Key_Escape);
            }
            return 0;
        });
        const QVariant r = d.Open(kTools, 2, 1, 1, pgWordSearch, QStringLiteral("Código"));
        // The value only ever reaches the statement as its bind parameter.
        const QString column = u'"' + c.field + u'"';
        const QString expr = c.caseOption == 'M'   ? QStringLiteral("Upper(%1)").arg(column)
                             : c.caseOption == 'm' ? QStringLiteral("Lower(%1)").arg(column)
                                                   : column;
        // The three text operators all become LIKE, so the statement looks the same for them and
        // only the bound value can differ; the others, such as <=, go into the text unchanged.
        const bool like = c.op == u"Iniciado" || c.op == u"Finalizado" || c.op == u"Contendo";
        // Index 4 is the line after the WHERE marker: opening SELECT, caller's statement, alias
        // line, marker, then the condition. It must hold :PESQUISA and never the typed text, even
        // for input with quotes.
        EXPECT_EQ(sqlText.split(u'\n').value(4),
                  QStringLiteral("WHERE %1 %2 :PESQUISA").arg(expr, like ? QStringLiteral("LIKE") : c.op));
        EXPECT_EQ(sqlText.split(u'\n').size(), 7);
        if (c.rows.size() == 1) {
            EXPECT_TRUE(closedItself);
            EXPECT_EQ(r.toString(), c.rows.first());
        } else {
            EXPECT_FALSE(closedItself);
            EXPECT_EQ(shown, c.rows);
            if (shown.size() > 1) {
                EXPECT_EQ(recNo, 1) << "two rows found: the cursor stays on the first";
            }
            EXPECT_FALSE(r.isValid());
        }
    }
}

// Searches for "a" and then clicks the same title twice. Six of the seven rows contain the letter
// once upper-cased; O'BRIEN TORQUIMETRO does not, so its absence after the clicks shows that the
// search still applies.
TEST_F(Search, GlobalTitleClickOrdersAscendingAndKeepsTheSearch) {
    TF_PesquisaGlobal7 d;
    testui::Script script;
    QStringList lines, first, second;
    script.modal([&](QWidget*) {
        searchFor(d, QStringLiteral("Descrição"), QStringLiteral("Contendo"), 'M', QStringLiteral("a"));
        QHeaderView* h = d.Grid->horizontalHeader();
        // Five pixels into the first section and halfway down the header. The click goes to the
        // viewport, which is where a Qt header receives its mouse events.
        const QPoint descr(h->sectionViewportPosition(0) + 5, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, descr);
        first = columnValues(*d.CDS_Pesquisa, 0);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, descr);
        second = columnValues(*d.CDS_Pesquisa, 0);
        // Taken before F3 runs the empty search, so the lines checked below still include the
        // WHERE clause for "a".
        lines = d.SQLLines();
        // F3 searches even with an empty text (the button is disabled then): every row again.
        d.Word_Search->clear();
        EXPECT_FALSE(d.B_Localiza->isEnabled());
        QTest::keyClick(d.Grid, Qt::Key_F3);
        EXPECT_EQ(d.CDS_Pesquisa->RecordCount(), 7);
        EXPECT_EQ(d.focusWidget(), d.Grid);
        return int(mrCancel);
    });
    d.Open(kTools, 2, 1, 3, pgWordSearch, {});
    // Upper-case letters sort before lower-case ones here, which puts "alicate de bico" after
    // SERRA instead of next to ALICATE.
    const QStringList expected{QStringLiteral("ALICATE"),       QStringLiteral("CHAVE DE FENDA"),
                               QStringLiteral("CHAVE INGLESA"), QStringLiteral("MARTELO"),
                               QStringLiteral("SERRA 50%_X"),   QStringLiteral("alicate de bico")};
    EXPECT_EQ(first, expected);
    EXPECT_EQ(second, expected) << "a second click does not toggle";
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[4], QStringLiteral("WHERE Upper(\"Descrição\") LIKE :PESQUISA"));
    EXPECT_EQ(lines[5], QStringLiteral("/* Clausula ORDER BY */"));
    EXPECT_EQ(lines[6], QStringLiteral("ORDER BY \"Descrição\""));
}

TEST_F(Search, AFailingSelectLeavesTheDialogOpenWithTheDatabaseMessage) {
    TF_PesquisaGlobal7 d;
    testui::Script script;
    // The error has to be announced before Open, since the message appears while Open is running.
    script.expect(MessageKind::Error);
    bool empty = false;
    script.modal([&](QWidget*) {
        empty = d.isVisible() && !d.CDS_Pesquisa->Active() && d.Grid->model()->rowCount() == 0;
        return int(mrOk);
    });
    // The callback answers mrOk, yet the result must be invalid: with no open data set there is no
    // row to take a value from.
    EXPECT_FALSE(
        d.Open(QStringLiteral("SELECT NAO_EXISTE \"X\" FROM VELDO_MAN.FERRAMENTA"), 1, 1, 1, pgWordSearch, {})
            .isValid());
    EXPECT_TRUE(empty);
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_TRUE(script.seen[0].text.contains(QStringLiteral("NAO_EXISTE"), Qt::CaseInsensitive))
        << script.seen[0].text.toStdString();

    // The same dialog serves the next call normally.
    script.modal([&](QWidget*) {
        // Only MARTELO starts with MAR, so this search closes the dialog by itself and returns
        // 120.
        searchFor(d, QStringLiteral("Descrição"), QStringLiteral("Iniciado"), 'M', QStringLiteral("mar"));
        return 0;
    });
    EXPECT_EQ(d.Open(kTools, 2, 1, 1, pgWordSearch, {}).toInt(), 120);
}

// Needs no database: ParseAliases works on text alone, collecting the quoted aliases in Campos and
// the statement without them in Select. The blanks on both sides of a removed alias stay, hence
// the double space before FROM in the expected texts.
TEST(SearchAliases, CamposAndSelect) {
    struct Case {
        QString sql;
        QStringList campos;
        QString select;
    } cases[] = {
        {QStringLiteral("SELECT A \"Código\", B \"Descrição\" FROM T"),
         {QStringLiteral("Código"), QStringLiteral("Descrição")},
         QStringLiteral("SELECT A , B  FROM T")},
        // An alias the list's text already contains is not added again (and still leaves Select).
        {QStringLiteral("SELECT A \"Código Fiscal\", B \"Código\" FROM T"),
         {QStringLiteral("Código Fiscal")},
         QStringLiteral("SELECT A , B  FROM T")},
        {QStringLiteral("SELECT A \"X\", B \"X\" FROM T"),
         {QStringLiteral("X")},
         QStringLiteral("SELECT A , B  FROM T")},
        // A quote inside an alias is written doubled; it stays one alias.
        {QStringLiteral("SELECT A \"Nome \"\"X\"\"\", B \"Y\" FROM T"),
         {QStringLiteral("Nome \"X\""), QStringLiteral("Y")},
         QStringLiteral("SELECT A , B  FROM T")},
        // An alias left open runs to the end of the text.
        {QStringLiteral("SELECT A \"Aberto"), {QStringLiteral("Aberto")}, QStringLiteral("SELECT A ")},
        {QStringLiteral("SELECT A FROM T"), {}, QStringLiteral("SELECT A FROM T")},
    };
    TF_PesquisaGlobal_vd d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        // The same object parses every case, so both results must be reset on each call; the last
        // case expects an empty list right after one that found "Aberto".
        d.ParseAliases(c.sql);
        EXPECT_EQ(d.Campos, c.campos);
        EXPECT_EQ(d.Select, c.select);
    }
}

// Packet size -1 loads every row, and each change of the text then filters that set without Enter.
// One long callback walks through text, case option, numeric column and a failing filter, so each
// step starts from the controls the previous one left.
TEST_F(Search, GridAllRowsFiltersInMemoryOnEveryKeystroke) {
    TF_PesquisaGlobal_vd d;
    testui::Script script;
    // A non-numeric text on a numeric column with a text operator is the data layer's error.
    script.expect(MessageKind::Error);
    script.modal([&](QWidget*) {
        // The aliases are stripped from the inner statement, so the outer ORDER BY has to name the
        // real column; that is why Open gets DESCRICAO here and not Descrição. The titles still
        // show the aliases.
        EXPECT_EQ(
            d.CDS_Pesquisa->CommandText(),
            sent(session::Global_Library->DBXConnection,
                 QStringLiteral("SELECT * FROM (SELECT /*PRG# 7690*/ DESCRICAO , CODIGO_FERRAMENTA  FROM "
                                "VELDO_MAN.FERRAMENTA){ALIAS PESQUISA}ORDER BY \"DESCRICAO\"")));
        EXPECT_EQ(d.Grid->columnCountAll(), 2);
        EXPECT_EQ(d.Grid->column(0).Caption(), QStringLiteral("Descrição"));
        EXPECT_EQ(d.Grid->column(1).Caption(), QStringLiteral("Código"));
        EXPECT_EQ(d.ComboBox1->Text(), QStringLiteral("Descrição"));
        auto& cds = *d.CDS_Pesquisa;
        testui::typeText(d.Word_Search, QStringLiteral("cha"));
        EXPECT_EQ(columnValues(cds, 1), (QStringList{"102", "103"}))
            << "upper case typed text, column as it is";
        // Typing adds to what is there, giving "chave i", which leaves only CHAVE INGLESA.
        testui::typeText(d.Word_Search, QStringLiteral("ve i"));
        EXPECT_EQ(columnValues(cds, 1), (QStringList{"103"})) << "one row: the dialog stays open";
        EXPECT_TRUE(d.isVisible());
        d.RadioButton3->setChecked(true);
        d.Word_Search->setText(QStringLiteral("cha"));
        EXPECT_TRUE(columnValues(cds, 1).isEmpty()) << "as typed";
        d.Word_Search->clear();
        EXPECT_EQ(cds.RecordCount(), 7) << "an empty text shows every row";

        d.ComboBox1->setCurrentText(QStringLiteral("Código"));
        // Contendo does not look for digits inside a number: 10 is compared as a value, so 101,
        // 102 and 103 do not match, while 102 finds its own row.
        d.Word_Search->setText(QStringLiteral("10"));
        EXPECT_TRUE(columnValues(cds, 1).isEmpty())
            << "on a number, the text operators compare the number itself";
        d.Word_Search->setText(QStringLiteral("102"));
        EXPECT_EQ(columnValues(cds, 1), (QStringList{"102"}));
        d.ComboBox2->setCurrentText(QStringLiteral(">="));
        d.Word_Search->setText(QStringLiteral("230"));
        // The filter keeps the loaded order by description: O'BRIEN (310), SERRA (320), then the
        // lower-case alicate (230).
        EXPECT_EQ(columnValues(cds, 1), (QStringList{"310", "320", "230"}))
            << "in the order of the descriptions";
        d.ComboBox2->setCurrentText(QStringLiteral("Contendo"));
        d.Word_Search->setText(QStringLiteral("abc"));
        // After the error the filter is off and all seven rows are back, so the user is not left
        // with the result of an earlier text.
        EXPECT_FALSE(cds.Filtered());
        EXPECT_EQ(cds.RecordCount(), 7);
        d.Word_Search->setText(QStringLiteral("310"));
        testui::screenshot(&d, QStringLiteral("search_grid_all_rows"));
        QTest::keyClick(d.Grid, Qt::Key_Return);
        return 0;
    });
    const QVariant r = d.Open(kTools, 2, 1, 3, pgWordSearch, -1, QStringLiteral("DESCRICAO"));
    EXPECT_EQ(r.toInt(), 310);
    EXPECT_FALSE(d.CDS_Pesquisa->Active());
    EXPECT_EQ(d.Campos, (QStringList{QStringLiteral("Descrição"), QStringLiteral("Código")}));
}

// With a packet size of 2, only part of the result is in memory, so searching and sorting must run
// as new statements on the server. Enter starts each search here.
TEST_F(Search, GridPacketModeSearchesAndSortsOnTheServer) {
    TF_PesquisaGlobal_vd d;
    testui::Script script;
    QStringList afterSearch, afterSort;
    QString lastLine, clickLine;
    script.modal([&](QWidget*) {
        auto& cds = *d.CDS_Pesquisa;
        EXPECT_EQ(cds.PacketRecords(), 2);
        EXPECT_EQ(d.SQLLines().value(1), kTools) << "the caller's text, aliases included";
        EXPECT_EQ(d.Grid->column(0).Caption(), QStringLiteral("Descrição"));
        searchFor(d, QStringLiteral("Descrição"), QStringLiteral("Contendo"), 'M',
                  QStringLiteral("x' OR '1'='1"));
        EXPECT_EQ(cds.RecordCount(), 0);
        searchFor(d, QStringLiteral("Descrição"), QStringLiteral("Iniciado"), 'M', QStringLiteral("mar"));
        EXPECT_TRUE(d.isVisible()) << "one row does not close the grid dialog";
        searchFor(d, QStringLiteral("Descrição"), QStringLiteral("Contendo"), 'M', QStringLiteral("a"));
        // The six matches arrive two at a time, so the remaining packets must be fetched before
        // the list can be compared.
        while (cds.MorePackets())
            cds.GetNextPacket();
        afterSearch = columnValues(cds, 1);
        // Takes zero-based column numbers in order of priority: {1, 0} becomes "Código" first,
        // then "Descrição". The sort starts a new result, so its packets have to be fetched again.
        d.SortBy({1, 0});
        lastLine = d.SQLLines().last();
        while (cds.MorePackets())
            cds.GetNextPacket();
        afterSort = columnValues(cds, 1);
        QHeaderView* h = d.Grid->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(0) + 5, h->height() / 2));
        // A title click replaces the whole order instead of adding to it: the two-column sort
        // becomes "Descrição" alone, and the WHERE clause stays.
        clickLine = d.SQLLines().last();
        EXPECT_TRUE(
            d.SQLLines().join(u'\n').contains(QStringLiteral("WHERE Upper(\"Descrição\") LIKE :PESQUISA")));
        testui::screenshot(&d, QStringLiteral("search_grid_packets"));
        QTest::keyClick(d.Word_Search, Qt::Key_Escape);
        return 0;
    });
    EXPECT_FALSE(d.Open(kTools, 2, 1, 3, pgWordSearch, 2, {}).isValid());
    EXPECT_EQ(afterSearch.size(), 6);
    EXPECT_EQ(lastLine, QStringLiteral("ORDER BY \"Código\" ASC, \"Descrição\" ASC"));
    QStringList sorted = afterSearch;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    // The expected list is the earlier search result put in numeric order, so equality proves both
    // the new order and that no row was gained or lost by sorting.
    EXPECT_EQ(afterSort, sorted);
    EXPECT_EQ(clickLine, QStringLiteral("ORDER BY \"Descrição\" ASC"));
    EXPECT_TRUE(d.CDS_Pesquisa->Active()) << "a cancelled grid dialog leaves its data set as it was";
}

// Makes a screenshot and checks nothing else. The text is set without pressing Enter, and the
// dialog is then cancelled.
TEST_F(Search, GlobalDialogPicture) {
    TF_PesquisaGlobal7 d;
    testui::Script script;
    script.modal([&](QWidget*) {
        d.Word_Search->setText(QStringLiteral("chave"));
        testui::screenshot(&d, QStringLiteral("search_global"));
        return int(mrCancel);
    });
    d.Open(kTools, 2, 1, 3, pgWordSearch, QStringLiteral("Descrição"));
}

// Covers both grid modes: with all rows loaded, the header filter and the search text must both
// hold; with packets, header filtering is off, since it could judge only the rows fetched so far.
TEST_F(Search, GridAllRowsHeaderFilterHoldsWithTheSearchText) {
    TF_PesquisaGlobal_vd d;
    testui::Script script;
    script.modal([&](QWidget*) {
        auto& cds = *d.CDS_Pesquisa;
        EXPECT_TRUE(d.Grid->ColumnFiltering()) << "every row is here: the headers may filter";
        d.Grid->setColumnFilter(1, 103.0);
        EXPECT_EQ(columnValues(cds, 1), QStringList{"103"});
        testui::typeText(d.Word_Search, QStringLiteral("cha"));
        EXPECT_EQ(columnValues(cds, 1), QStringList{"103"})
            << "the header's choice and the search text together";
        // An invalid QVariant removes the column's filter. The search text "cha" still applies, so
        // 102 and 103 return rather than all seven rows.
        d.Grid->setColumnFilter(1, QVariant());
        EXPECT_EQ(columnValues(cds, 1), (QStringList{"102", "103"}));
        d.Grid->setColumnFilter(1, 102.0);
        return int(mrOk);
    });
    // The last header filter leaves only 102, so accepting the dialog returns that row's code.
    EXPECT_EQ(d.Open(kTools, 2, 1, 3, pgWordSearch, -1, QStringLiteral("DESCRICAO")).toInt(), 102);
    EXPECT_TRUE(d.Grid->columnFilterConditions().empty()) << "a new search starts unfiltered";

    TF_PesquisaGlobal_vd packets;
    script.modal([&](QWidget*) {
        EXPECT_FALSE(packets.Grid->ColumnFiltering()) << "rows fetched in packets are searched on the server";
        return int(platform::ui::mrCancel);
    });
    packets.Open(kTools, 2, 1, 3, pgWordSearch, 2, QStringLiteral("Descrição"));
}

// Enter in the search text has two meanings: after an arrow key it accepts the current row, and
// after more typing it searches again. Both dialogs must follow this.
TEST_F(Search, UpAndDownInTheSearchTextMoveTheRowAndEnterThenPicksIt) {
    testui::Script script;
    {
        TF_PesquisaGlobal7 d;
        script.modal([&](QWidget*) {
            EXPECT_EQ(d.focusWidget(), d.Word_Search);
            EXPECT_EQ(d.CDS_Pesquisa->RecNo(), 1);
            // From row 1 the keys lead to rows 2, 3 and back to 2, which is code 102 in the
            // requested order.
            for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up})
                QTest::keyClick(d.Word_Search, k);
            EXPECT_EQ(d.CDS_Pesquisa->RecNo(), 2);
            EXPECT_EQ(d.focusWidget(), d.Word_Search) << "the user stays in the text";
            QTest::keyClick(d.Word_Search, Qt::Key_Return);
            return 0;
        });
        EXPECT_EQ(d.Open(kTools, 2, 1, 1, pgWordSearch, QStringLiteral("Código")).toInt(), 102);
    }
    {
        TF_PesquisaGlobal_vd d;
        script.modal([&](QWidget*) {
            // "cha" leaves 102 and 103, and Down moves to the second. Typing "ve" keeps the same
            // two rows, so the Enter that follows can only be told from an acceptance by the
            // dialog staying open.
            testui::typeText(d.Word_Search, QStringLiteral("cha"));
            QTest::keyClick(d.Word_Search, Qt::Key_Down);
            // Typed again: Enter searches again instead of taking the row chosen before.
            testui::typeText(d.Word_Search, QStringLiteral("ve"));
            QTest::keyClick(d.Word_Search, Qt::Key_Return);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.focusWidget(), d.Grid);
            // The search moved the focus to the grid, so it is set back before the arrow key and
            // Enter pick CHAVE INGLESA, 103.
            d.Word_Search->setFocus();
            QTest::keyClick(d.Word_Search, Qt::Key_Down);
            QTest::keyClick(d.Word_Search, Qt::Key_Return);
            return 0;
        });
        EXPECT_EQ(d.Open(kTools, 2, 1, 3, pgWordSearch, -1, QStringLiteral("DESCRICAO")).toInt(), 103);
    }
}
