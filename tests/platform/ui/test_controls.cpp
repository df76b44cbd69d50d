// The controls off screen, driven by focus and key events over a real SQLite data set.
#include "platform/text/Formats.h"
#include "platform/ui/DataControls.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Grid.h"
#include "platform/ui/NumEdit.h"
#include "session/U_VELDO7.h"
#include "support/DbFixture.h"
#include "support/UiScript.h"

#include <QBuffer>
#include <QClipboard>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

using namespace testdb;
using namespace platform::ui;
using testui::MessageKind;

namespace {

// One asset row, read as every list of the module reads its rows.
struct AssetDb {
    std::unique_ptr<Connection> conn = openDb();
    std::unique_ptr<Chain> chain;
    DataSource source;

    AssetDb() {
        exec(*conn, QStringLiteral("CREATE TABLE BEM (ID NUMBER(8) PRIMARY KEY, DESCRICAO VARCHAR2(30),"
                                   " VALOR NUMBER(12,2), DATA_AQUISICAO DATE, ATIVO VARCHAR2(1),"
                                   " SITUACAO NUMBER(1), OBS VARCHAR2(200), FOTO BLOB)"));
        exec(*conn, QStringLiteral("INSERT INTO BEM VALUES (1, 'Trator', 10.5, '2024-01-10 00:00:00', 'S', 1,"
                                   " 'Sem observações', NULL)"));
        chain = std::make_unique<Chain>(
            *conn, QStringLiteral(
                       "SELECT ID, DESCRICAO, VALOR, DATA_AQUISICAO, ATIVO, SITUACAO, OBS, FOTO FROM BEM"));
        chain->cds.Open();
        source.setDataSet(&chain->cds);
    }
    ClientDataSet& cds() { return chain->cds; }
    Field* field(const char* name) { return cds().FieldByName(QString::fromUtf8(name)); }
    // Puts a value in the row as stored, the data set back in browse mode.
    void store(const char* name, const QVariant& v) {
        cds().Edit();
        field(name)->SetValue(v);
        cds().Post();
    }
    QVariant saved(const char* column) {
        return scalar(*conn,
                      QStringLiteral("SELECT %1 FROM BEM WHERE ID = 1").arg(QString::fromUtf8(column)));
    }
};

template <class C> C* bind(C* c, AssetDb& db, const char* field) {
    c->SetDataSource(&db.source);
    c->SetDataField(QString::fromUtf8(field));
    return c;
}

// The user tabbing into and out of a control.
void enter(QWidget* w) {
    QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
    // Tabbing into a line edit selects its text, so what is typed replaces it.
    if (auto* line = qobject_cast<QLineEdit*>(w)) line->selectAll();
}
void leave(QWidget* w) {
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(DBEdit, TypingEditsTheRowAndTheValueReachesTheFieldOnExitOrPost) {
    for (const bool byPost : {false, true}) {
        SCOPED_TRACE(byPost ? "post" : "exit");
        AssetDb db;
        TDBEdit edit;
        bind(&edit, db, "DESCRICAO");
        int exits = 0;
        edit.OnExit = [&](QObject*) { ++exits; };
        EXPECT_EQ(edit.text(), "Trator");

        enter(&edit);
        testui::typeText(&edit, QStringLiteral("Máquina de café"));
        EXPECT_EQ(db.cds().State(), DataSetState::Edit);
        EXPECT_EQ(db.field("DESCRICAO")->AsString(), "Trator") << "written before the user left";

        if (byPost)
            db.cds().Post();
        else
            leave(&edit);
        EXPECT_EQ(db.field("DESCRICAO")->AsString(), "Máquina de café");
        EXPECT_EQ(exits, byPost ? 0 : 1);
        db.cds().CheckBrowseMode();
        ASSERT_EQ(db.cds().ApplyUpdates(0), 0);
        EXPECT_EQ(db.saved("DESCRICAO"), QVariant("Máquina de café"));
    }
}

TEST(DBEdit, RefusedValueIsReportedByTheFieldsLabelAndKeptForCorrection) {
    const QString refused = QStringLiteral("'12x' não é um valor numérico válido para o campo 'Valor'");
    for (const bool byPost : {false, true}) {
        SCOPED_TRACE(byPost ? "post" : "exit");
        AssetDb db;
        db.field("VALOR")->SetDisplayLabel(QStringLiteral("Valor"));
        TDBEdit edit;
        bind(&edit, db, "VALOR");
        bool exited = false;
        edit.OnExit = [&](QObject*) { exited = true; };
        enter(&edit);
        testui::typeText(&edit, QStringLiteral("12x"));
        if (byPost) {
            // Whoever asked for the post reports it.
            EXPECT_THROW(db.cds().Post(), DatabaseError);
        } else {
            testui::Script script;
            script.expect(MessageKind::Error, refused);
            leave(&edit);
        }
        EXPECT_FALSE(exited);
        EXPECT_EQ(edit.text(), "12x") << "what was typed stays, to be corrected";
        EXPECT_EQ(db.field("VALOR")->AsFloat(), 10.5);
        // Esc gives up the typed value and shows the field's again.
        QTest::keyClick(&edit, Qt::Key_Escape);
        EXPECT_EQ(edit.text(), "10,5");
        db.cds().Cancel();
    }
}

TEST(DataControls, ARefusedValueSendsTheUserBackToTheControlWithWhatWasTyped) {
    struct Case {
        const char* field;
        const char* typed;
        const char* message;
        const char* shown;
    } cases[] = {
        {"VALOR", "12x", "'12x' não é um valor numérico válido para o campo 'VALOR'", "12x"},
        {"DATA_AQUISICAO", "31022026", "'31/02/2026' não é uma data válida", "31/02/2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        AssetDb db;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QLineEdit* edit = nullptr;
        if (QByteArray(c.field) == "VALOR")
            edit = bind(new TDBEdit(&window), db, c.field);
        else
            edit = bind(new TcxDBDateEdit(&window), db, c.field);
        auto* next = new QLineEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(next);
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        testui::typeText(edit, QString::fromUtf8(c.typed));
        const QVariant before = db.field(c.field)->Value();
        {
            testui::Script script;
            script.expect(MessageKind::Error, QString::fromUtf8(c.message));
            next->setFocus(Qt::TabFocusReason);
        }
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->displayText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(edit->selectedText().isEmpty(), false);
        EXPECT_EQ(db.field(c.field)->Value(), before);
        db.cds().Cancel();
    }
}

TEST(DataControls, ReadOnlyWhenTheFieldOrDataSetCannotChangeAndShownInTheMenuColour) {
    struct Case {
        const char* what;
        bool fieldReadOnly, dataSetReadOnly, asked, expected;
    } cases[] = {
        {"editable", false, false, false, false},
        {"asked read-only", false, false, true, true},
        {"field read-only", true, false, false, true},
        {"data set read-only", false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssetDb db;
        db.field("VALOR")->SetReadOnly(c.fieldReadOnly);
        db.cds().SetReadOnly(c.dataSetReadOnly);
        TDBEdit edit;
        TDBNumEdit num;
        TcxDBDateEdit date;
        TDBMemo memo;
        const std::vector<std::pair<QWidget*, std::function<bool()>>> controls = {
            {bind(&edit, db, "VALOR"), [&] { return edit.isReadOnly(); }},
            {bind(&num, db, "VALOR"), [&] { return num.isReadOnly(); }},
            {bind(&date, db, c.fieldReadOnly ? "VALOR" : "DATA_AQUISICAO"),
             [&] { return date.isReadOnly(); }},
            {bind(&memo, db, c.fieldReadOnly ? "VALOR" : "OBS"), [&] { return memo.isReadOnly(); }},
        };
        edit.SetReadOnly(c.asked);
        num.SetReadOnly(c.asked);
        date.SetReadOnly(c.asked);
        memo.SetReadOnly(c.asked);
        for (const auto& [w, readOnly] : controls) {
            SCOPED_TRACE(w->metaObject()->className());
            EXPECT_EQ(readOnly(), c.expected);
            EXPECT_EQ(Color(w), c.expected ? clMenu() : clWindow());
            enter(w);
            testui::typeText(w, QStringLiteral("1"));
            EXPECT_EQ(db.cds().State(), c.expected ? DataSetState::Browse : DataSetState::Edit);
            db.cds().Cancel();
        }
    }
    // Without AutoEdit the row stays as it is and so does the control.
    AssetDb db;
    db.source.SetAutoEdit(false);
    TDBEdit edit;
    bind(&edit, db, "DESCRICAO");
    enter(&edit);
    testui::typeText(&edit, QStringLiteral("X"));
    EXPECT_EQ(db.cds().State(), DataSetState::Browse);
    EXPECT_EQ(edit.text(), "Trator");
}

TEST(NumEdit, KeysGiveDigitsOneDecimalSeparatorAndASwitchedSign) {
    struct Case {
        int decimals;
        const char* typed;
        const char* shown;
    } cases[] = {
        {2, "12a3", "123"},   {2, "1.5", "1,5"},   {2, "1,5", "1,5"}, {2, "1.2,3", "1,23"},
        {2, "1,234", "1,23"}, {0, "1.5", "15"},    {2, "12-", "-12"}, {2, "-12-", "12"},
        {2, "x-y7 ", "-7"},   {3, "-0.5-", "0,5"}, {2, "R$ 9", "9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AssetDb db;
        TNumEdit plain;
        TDBNumEdit data;
        bind(&data, db, "VALOR");
        for (TNumEdit* e : {&plain, static_cast<TNumEdit*>(&data)}) {
            e->SetDecimals(c.decimals);
            enter(e);
            e->Clear();
            testui::typeText(e, QString::fromUtf8(c.typed));
            EXPECT_EQ(e->text(), QString::fromUtf8(c.shown));
            leave(e);
        }
        bool ok = false;
        EXPECT_EQ(db.field("VALOR")->AsFloat(), platform::text::parseFloat(QString::fromUtf8(c.shown), &ok));
    }
}

TEST(NumEdit, ThousandsSeparatorsShowOnlyWhileNotTyping) {
    TNumEdit e;
    e.SetShowSeparator(true);
    e.SetValue(1234567.5);
    EXPECT_EQ(e.text(), "1.234.567,50");
    enter(&e);
    EXPECT_EQ(e.text(), "1234567,50");
    leave(&e);
    EXPECT_EQ(e.text(), "1.234.567,50");
    EXPECT_EQ(e.Value(), 1234567.5);
}

TEST(NumEdit, ValueBeyondTheRangeIsRefusedWithOnOutOfRange) {
    struct Case {
        double min, max;
        const char* typed;
        bool refused;
        double value;
    } cases[] = {
        {0, 100, "150", true, 50},   {0, 100, "100", false, 100},     {10, 100, "-5", true, 50},
        {10, 100, "9,99", true, 50}, {0, 0, "999999", false, 999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AssetDb db;
        db.store("VALOR", 50.0);
        TNumEdit plain;
        plain.SetValue(50);
        TDBNumEdit data;
        bind(&data, db, "VALOR");
        for (TNumEdit* e : {&plain, static_cast<TNumEdit*>(&data)}) {
            e->SetMinValue(c.min);
            e->SetMaxValue(c.max);
            int outOfRange = 0;
            e->OnOutOfRange = [&](QObject*) { ++outOfRange; };
            enter(e);
            testui::typeText(e, QString::fromUtf8(c.typed));
            leave(e);
            EXPECT_EQ(outOfRange, c.refused ? 1 : 0);
            EXPECT_EQ(e->Value(), c.value);
        }
        EXPECT_EQ(db.field("VALOR")->AsFloat(), c.value);
    }
}

TEST(DateEdit, ImpossibleOrPartialDatesAreRefusedKeepingTheLastDateAndTheTypedText) {
    const QDate before(2024, 1, 10);
    struct Case {
        const char* typed; // empty: the date erased
        const char* message;
        QDate date;
    } cases[] = {
        {"31022024", "'31/02/2024' não é uma data válida", before},
        {"1202", "'12/02/____' não é uma data válida", before},
        {"29022024", nullptr, QDate(2024, 2, 29)},
        {"", nullptr, QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AssetDb db;
        TcxDateEdit plain;
        plain.SetDate(before);
        TcxDBDateEdit data;
        bind(&data, db, "DATA_AQUISICAO");
        for (TcxDateEdit* e : {&plain, static_cast<TcxDateEdit*>(&data)}) {
            SCOPED_TRACE(e == &plain ? "plain" : "data-aware");
            EXPECT_EQ(e->Date(), before);
            testui::Script script;
            if (c.message) script.expect(MessageKind::Error, QString::fromUtf8(c.message));
            enter(e);
            if (*c.typed)
                testui::typeText(e, QString::fromUtf8(c.typed));
            else
                QTest::keyClick(e, Qt::Key_Backspace);
            const QString typed = e->displayText();
            leave(e);
            EXPECT_EQ(e->Date(), c.date);
            if (c.message)
                EXPECT_EQ(e->displayText(), typed) << "an impossible date stays as typed, to be corrected";
            else
                EXPECT_EQ(e->text(),
                          c.date.isValid() ? platform::text::formatDate(c.date) : QStringLiteral("//"));
        }
        EXPECT_EQ(db.field("DATA_AQUISICAO")->AsDateTime(),
                  c.date.isValid() ? QDateTime(c.date, QTime(0, 0)) : QDateTime());
    }
}

TEST(Handlers, AnErrorIsShownWithItsMessageAndAbortStopsSilently) {
    struct Case {
        const char* what;
        std::function<void()> fail;
        const char* message;
    } cases[] = {
        {"database error",
         [] { throw DatabaseError(QStringLiteral("Registro bloqueado por outro usuário")); },
         "Registro bloqueado por outro usuário"},
        {"abort", [] { Abort(); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testui::Script script;
        TButton button(QStringLiteral("&Grava"));
        button.OnClick = [&](QObject*) { c.fail(); };
        TEdit edit;
        // A failing key handler also drops the key.
        edit.OnKeyDown = [&](QObject*, int&, Qt::KeyboardModifiers) { c.fail(); };
        if (c.message)
            script.expect(MessageKind::Error, QString::fromUtf8(c.message))
                .expect(MessageKind::Error, QString::fromUtf8(c.message));
        QTest::mouseClick(&button, Qt::LeftButton);
        testui::typeText(&edit, QStringLiteral("a"));
        EXPECT_EQ(edit.text(), "");
    }
}

TEST(Handlers, KeyHandlersReplaceOrSwallowAndASavedHandlerCanBeChained) {
    TEdit edit;
    edit.OnKeyPress = [](QObject*, QChar& key) {
        if (key.isDigit())
            key = QChar();
        else
            key = key.toUpper();
    };
    edit.OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Backspace) key = 0;
    };
    testui::typeText(&edit, QStringLiteral("ação 1"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "AÇÃO ");

    // As a search button wraps the edit it serves.
    QStringList calls;
    edit.OnExit = [&](QObject*) { calls << "form"; };
    TNotifyEvent saved = edit.OnExit;
    edit.OnExit = [&, saved](QObject* sender) {
        calls << "component";
        saved(sender);
    };
    leave(&edit);
    EXPECT_EQ(calls, QStringList({"component", "form"}));
}

TEST(DataControls, BoxesRadioItemsAndListsWriteTheirValueAtOnce) {
    AssetDb db;
    TDBCheckBox box(QStringLiteral("Ativo"));
    box.SetValueChecked(QStringLiteral("S"));
    box.SetValueUnchecked(QStringLiteral("N"));
    bind(&box, db, "ATIVO");
    TcxDBRadioGroup situation(QStringLiteral("Situação"));
    situation.SetItems({{QStringLiteral("Ativa"), 1}, {QStringLiteral("Cancelada"), 0}});
    bind(&situation, db, "SITUACAO");
    TDBComboBox count(nullptr, TComboBox::csDropDownList);
    count.SetItems({QString(), QStringLiteral("Trator"), QStringLiteral("Arado")});
    bind(&count, db, "DESCRICAO");
    int clicks = 0;
    QString seenInClick;
    situation.OnClick = [&](QObject*) {
        ++clicks;
        seenInClick = db.field("SITUACAO")->AsString();
    };

    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(situation.ItemIndex(), 0);
    EXPECT_EQ(count.currentIndex(), 1);

    box.click();
    EXPECT_EQ(db.cds().State(), DataSetState::Edit);
    EXPECT_EQ(db.field("ATIVO")->AsString(), "N");
    static_cast<QRadioButton*>(situation.findChildren<QRadioButton*>().at(1))->click();
    EXPECT_EQ(db.field("SITUACAO")->AsString(), "0");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(seenInClick, "0") << "OnClick sees the value already written";
    QTest::keyClick(&count, Qt::Key_Down);
    EXPECT_EQ(db.field("DESCRICAO")->AsString(), "Arado");

    db.cds().Cancel();
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(situation.ItemIndex(), 0);
    EXPECT_EQ(count.currentText(), "Trator");
}

TEST(DataControls, LabelAndImageShowTheField) {
    AssetDb db;
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "JPEG"));
    db.store("FOTO", jpeg);
    db.field("VALOR")->SetDisplayFormat(QStringLiteral(",0.00"));
    db.store("VALOR", 1234.5);

    TDBText label;
    bind(&label, db, "VALOR");
    TDBImage image;
    bind(&image, db, "FOTO");
    EXPECT_EQ(label.text(), "1.234,50");
    EXPECT_EQ(image.Picture().size(), QSize(4, 3));
    db.store("FOTO", QVariant());
    EXPECT_TRUE(image.Picture().isNull());
}

TEST(PageControl, OnChangingMayRefuseTheUsersPageChange) {
    TPageControl pages;
    TTabSheet general(&pages, QStringLiteral("Geral"));
    TTabSheet ciap(&pages, QStringLiteral("CIAP"));
    pages.resize(300, 200);
    bool allow = false;
    int changes = 0;
    pages.OnChanging = [&](QObject*, bool& allowChange) { allowChange = allow; };
    pages.OnChange = [&](QObject*) { ++changes; };
    const auto clickTab = [&](int i) {
        QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(i).center());
    };

    clickTab(1);
    EXPECT_EQ(pages.ActivePage(), &general);
    allow = true;
    clickTab(1);
    EXPECT_EQ(pages.ActivePage(), &ciap);
    EXPECT_EQ(changes, 1);
    allow = false;
    pages.SetActivePage(&general);
    EXPECT_EQ(pages.ActivePage(), &general) << "code is not asked";
    EXPECT_EQ(changes, 1);
}

TEST(HabilitaControles, EditsBecomeReadOnlyOtherKindsAreSwitchedContainersStay) {
    enum Effect { ReadOnly, Enabled, Untouched, GridReadOnly };
    AssetDb db;
    TPanel panel;
    auto* group = new TGroupBox(QStringLiteral("Dados"), &panel);
    auto* pages = new TPageControl(&panel);
    auto* sheet = new TTabSheet(pages, QStringLiteral("Geral"));
    // Spread over the panel, the group box inside it and a page inside a page control.
    QWidget* const places[] = {group, &panel, sheet};
    struct Kind {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
        Effect effect;
    };
    const Kind kinds[] = {
        {"TEdit", [](QWidget* p) { return new TEdit(p); }, ReadOnly},
        {"TDBEdit", [&](QWidget* p) { return bind(new TDBEdit(p), db, "DESCRICAO"); }, ReadOnly},
        {"TMemo", [](QWidget* p) { return new TMemo(p); }, Enabled},
        {"TDBMemo", [&](QWidget* p) { return bind(new TDBMemo(p), db, "OBS"); }, Enabled},
        {"TMaskEdit", [](QWidget* p) { return new TMaskEdit(p); }, Enabled},
        {"TNumEdit", [](QWidget* p) { return new TNumEdit(p); }, Enabled},
        {"TDBNumEdit", [&](QWidget* p) { return bind(new TDBNumEdit(p), db, "VALOR"); }, Enabled},
        {"TButton", [](QWidget* p) { return new TButton(QStringLiteral("OK"), p); }, Enabled},
        {"TSpeedButton", [](QWidget* p) { return new TSpeedButton(p); }, Enabled},
        {"TRadioGroup", [](QWidget* p) { return new TRadioGroup(QString(), p); }, Enabled},
        {"TcxRadioGroup", [](QWidget* p) { return new TcxRadioGroup(QString(), p); }, Enabled},
        {"TcxDBRadioGroup",
         [&](QWidget* p) { return bind(new TcxDBRadioGroup(QString(), p), db, "SITUACAO"); }, Enabled},
        {"TCheckBox", [](QWidget* p) { return new TCheckBox(QString(), p); }, Enabled},
        {"TDBCheckBox", [&](QWidget* p) { return bind(new TDBCheckBox(QString(), p), db, "ATIVO"); },
         Enabled},
        {"TcxDateEdit", [](QWidget* p) { return new TcxDateEdit(p); }, Enabled},
        {"TcxDBDateEdit", [&](QWidget* p) { return bind(new TcxDBDateEdit(p), db, "DATA_AQUISICAO"); },
         Enabled},
        {"TcxSpinEdit", [](QWidget* p) { return new TcxSpinEdit(p); }, Untouched},
        {"TComboBox", [](QWidget* p) { return new TComboBox(p); }, Untouched},
        {"TDBComboBox", [&](QWidget* p) { return bind(new TDBComboBox(p), db, "DESCRICAO"); }, Untouched},
        {"TDBText", [&](QWidget* p) { return bind(new TDBText(p), db, "DESCRICAO"); }, Untouched},
        {"QLabel", [](QWidget* p) { return new QLabel(p); }, Untouched},
        {"GridView", [](QWidget* p) { return new GridView(p); }, GridReadOnly},
    };
    std::vector<QWidget*> made;
    for (size_t i = 0; i < std::size(kinds); ++i)
        made.push_back(kinds[i].make(places[i % std::size(places)]));
    const auto readOnly = [](QWidget* w) { return static_cast<TEdit*>(w)->isReadOnly(); };

    for (const bool enable : {false, true}) {
        session::HabilitaControles(&panel, enable);
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(std::string(kinds[i].name) + (enable ? " enabled" : " disabled"));
            QWidget* w = made[i];
            EXPECT_EQ(w->isEnabled(), kinds[i].effect != Enabled || enable);
            if (kinds[i].effect == ReadOnly) {
                EXPECT_EQ(readOnly(w), !enable);
            }
            if (kinds[i].effect == GridReadOnly) {
                EXPECT_EQ(static_cast<GridView*>(w)->ReadOnly(), !enable);
            }
        }
        for (QWidget* container :
             {static_cast<QWidget*>(group), static_cast<QWidget*>(pages), static_cast<QWidget*>(sheet)})
            EXPECT_TRUE(container->isEnabled());
    }
}

namespace {

QString selected(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->selectedText();
    return static_cast<QPlainTextEdit*>(w)->textCursor().selectedText();
}
QString whole(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->displayText();
    return static_cast<QPlainTextEdit*>(w)->toPlainText();
}

// A window holding controls, shown and active, so that focus moves as the user moves it.
struct Window {
    QWidget w;
    QVBoxLayout* layout = new QVBoxLayout(&w);
    template <class C> C* add(C* c) {
        layout->addWidget(c);
        return c;
    }
    void show() {
        w.show();
        QApplication::setActiveWindow(&w);
    }
};

} // namespace

// Ctrl+A selects the whole text of every edit, also where the form's character handler lets only
// digits through (Ctrl+A arrives as character 1, and such a handler used to swallow it).
TEST(Edits, CtrlASelectsTheWholeTextWhateverTheCharacterHandler) {
    AssetDb db;
    Window win;
    auto* plain = win.add(new TEdit);
    plain->setText(QStringLiteral("2026"));
    auto* mask = win.add(new TMaskEdit);
    mask->SetEditMask(QStringLiteral("999.999.999-99;_"));
    mask->setText(QStringLiteral("12345678901"));
    auto* num = win.add(new TNumEdit);
    num->SetValue(1234.5);
    auto* date = win.add(new TcxDateEdit);
    date->SetDate(QDate(2026, 12, 1));
    auto* memo = win.add(new TMemo);
    memo->SetText(QStringLiteral("linha um\nlinha dois"));
    QWidget* const controls[] = {plain,
                                 mask,
                                 num,
                                 date,
                                 memo,
                                 win.add(bind(new TDBEdit, db, "DESCRICAO")),
                                 win.add(bind(new TDBNumEdit, db, "VALOR")),
                                 win.add(bind(new TcxDBDateEdit, db, "DATA_AQUISICAO")),
                                 win.add(bind(new TDBMemo, db, "OBS"))};
    win.show();
    for (QWidget* w : controls) {
        SCOPED_TRACE(typeid(*w).name());
        // The instalment dialog's year: digits, backspace and Enter only.
        const auto onlyDigits = [](QObject*, QChar& c) {
            if (!c.isDigit() && c != u'\b' && c != u'\r') c = QChar();
        };
        if (auto* l = dynamic_cast<TWinControl<QLineEdit>*>(w)) l->OnKeyPress = onlyDigits;
        if (auto* m = dynamic_cast<TMemo*>(w)) m->OnKeyPress = onlyDigits;
        w->setFocus(Qt::MouseFocusReason);
        if (auto* line = qobject_cast<QLineEdit*>(w)) line->setCursorPosition(0);
        if (auto* text = qobject_cast<QPlainTextEdit*>(w)) text->moveCursor(QTextCursor::Start);
        ASSERT_TRUE(selected(w).isEmpty());
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        EXPECT_FALSE(whole(w).isEmpty());
        EXPECT_EQ(selected(w).replace(QChar::ParagraphSeparator, u'\n'), whole(w));
    }
    EXPECT_EQ(db.cds().State(), DataSetState::Browse);
}

// Tab leaves a memo for the next control with nothing typed; Ctrl+Tab types a tab into it.
TEST(Memo, TabMovesToTheNextControlAndCtrlTabTypesATab) {
    AssetDb db;
    Window win;
    auto* plain = win.add(new TMemo);
    auto* data = win.add(bind(new TDBMemo, db, "OBS"));
    auto* next = win.add(new TEdit);
    win.show();
    for (TMemo* memo : {plain, static_cast<TMemo*>(data)}) {
        SCOPED_TRACE(memo == plain ? "plain" : "data-aware");
        const QString before = memo->Text();
        memo->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(memo->hasFocus());
        QTest::keyClick(memo, Qt::Key_Tab);
        EXPECT_EQ(memo->Text(), before);
        EXPECT_FALSE(memo->hasFocus());
        EXPECT_EQ(db.cds().State(), DataSetState::Browse);

        memo->setFocus(Qt::TabFocusReason);
        memo->moveCursor(QTextCursor::Start);
        QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_TRUE(memo->hasFocus());
        EXPECT_EQ(memo->Text(), u'\t' + before);
        next->setFocus(Qt::TabFocusReason);
    }
    EXPECT_EQ(db.field("OBS")->AsString(), QStringLiteral("\tSem observações"));
}

// An edit or memo bound to a text field takes no more characters than the column holds, typed
// or pasted; a field without a size sets no limit.
TEST(DataControls, EditsAndMemosTakeNoMoreThanTheColumnHolds) {
    AssetDb db;
    Window win;
    auto* edit = win.add(bind(new TDBEdit, db, "DESCRICAO")); // VARCHAR2(30)
    auto* memo = win.add(bind(new TDBMemo, db, "OBS"));       // VARCHAR2(200)
    auto* box = win.add(bind(new TDBComboBox, db, "DESCRICAO"));
    win.show();
    EXPECT_EQ(box->lineEdit()->maxLength(), 30);
    EXPECT_EQ(memo->MaxLength(), 200);

    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, QString(35, u'E'));
    EXPECT_EQ(edit->text(), QString(30, u'E'));

    memo->setFocus(Qt::TabFocusReason);
    memo->selectAll();
    QTest::keyClicks(memo, QString(195, u'M'));
    QTest::keyClicks(memo, QStringLiteral("123456789"));
    EXPECT_EQ(memo->Text(), QString(195, u'M') + QStringLiteral("12345"));
    // Pasted over part of the text: only what fits in place of the selection.
    QApplication::clipboard()->setText(QStringLiteral("abcdefghij"));
    QTextCursor c = memo->textCursor();
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    memo->setTextCursor(c);
    memo->paste();
    EXPECT_EQ(memo->Text(), QStringLiteral("abc") + QString(192, u'M') + QStringLiteral("12345"));
    edit->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(db.field("OBS")->AsString().size(), 200);

    TMemo free;
    free.SetText(QString(300, u'x'));
    EXPECT_EQ(free.MaxLength(), 0);
    EXPECT_EQ(free.Text().size(), 300);
}

// A date edit that gets the focus is typed from its start, whatever it held and however the
// focus came (by code, as a dialog opened again puts it; by the keyboard; by a click past the
// end of an empty mask); digits typed with the cursor at the mask's end start the date again.
TEST(DateEdit, ATypedDateIsTypedFromTheMasksStartAndNeverLost) {
    struct Case {
        const char* nome;
        QDate held;
        std::function<void(TcxDateEdit*)> focus;
    } cases[] = {
        {"empty, focus by code", QDate(),
         [](TcxDateEdit* e) {
             e->setCursorPosition(10);
             e->setFocus(Qt::OtherFocusReason);
         }},
        {"a date, focus by code", QDate(2020, 5, 4),
         [](TcxDateEdit* e) { e->setFocus(Qt::OtherFocusReason); }},
        {"a date, by the keyboard", QDate(2020, 5, 4),
         [](TcxDateEdit* e) { e->setFocus(Qt::TabFocusReason); }},
        {"empty, a click past its end", QDate(),
         [](TcxDateEdit* e) {
             QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 30, e->height() / 2));
         }},
        {"a date, the cursor left at its end", QDate(2020, 5, 4),
         [](TcxDateEdit* e) {
             e->setFocus(Qt::MouseFocusReason);
             e->deselect();
             e->setCursorPosition(10);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nome);
        AssetDb db;
        db.store("DATA_AQUISICAO", c.held.isValid() ? QVariant(QDateTime(c.held, QTime(0, 0))) : QVariant());
        Window win;
        auto* plain = win.add(new TcxDateEdit);
        plain->SetDate(c.held);
        auto* data = win.add(bind(new TcxDBDateEdit, db, "DATA_AQUISICAO"));
        auto* other = win.add(new TEdit);
        win.show();
        for (TcxDateEdit* e : {plain, static_cast<TcxDateEdit*>(data)}) {
            SCOPED_TRACE(e == plain ? "plain" : "data-aware");
            testui::Script script; // no message: nothing is refused
            other->setFocus(Qt::TabFocusReason);
            c.focus(e);
            ASSERT_TRUE(e->hasFocus());
            QTest::keyClicks(e, QStringLiteral("01122026"));
            other->setFocus(Qt::TabFocusReason);
            EXPECT_EQ(e->Date(), QDate(2026, 12, 1));
        }
        EXPECT_EQ(db.field("DATA_AQUISICAO")->AsDateTime().date(), QDate(2026, 12, 1));
    }
}

// A message box is wide enough for its title, however short its text: the window manager cuts a
// title wider than its window.
TEST(Messages, AShortMessagesBoxIsAsWideAsItsTitle) {
    const QString title = QStringLiteral("VELDO - Patrimônio");
    int width = 0, needed = 0;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QFont bold = box->font();
            bold.setBold(true);
            needed = QFontMetrics(bold).horizontalAdvance(title);
            width = box->width();
            box->done(QMessageBox::Ok);
        },
        Qt::QueuedConnection);
    showMessage(MessageKind::Information, title, QStringLiteral("OK"));
    EXPECT_GT(needed, 0);
    EXPECT_GE(width, needed + 100);
}

// Menus name the key beside the letters as Brazilian keyboards and users do.
TEST(Menus, ShortcutsCallTheReturnKeyEnter) {
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_Return).toString(QKeySequence::NativeText),
              QStringLiteral("Ctrl+Enter"));
    EXPECT_EQ(QKeySequence(Qt::ALT | Qt::Key_Return).toString(QKeySequence::NativeText),
              QStringLiteral("Alt+Enter"));
}
