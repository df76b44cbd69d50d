// "Exportar…" on the base forms: which grid each button and menu item writes, and the dialog the
// user works in (the file picked, a file replaced only when the user says so, a folder refused
// and a cancelled export each leaving the dialog open with nothing written).
#include "framework/C_DetailGrid7.h"
#include "framework/C_EntryGrid7.h"
#include "framework/ExportaGrade.h"
#include "platform/ui/Grid.h"
#include "support/StandInFixture.h"
#include "support/UiScript.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRadioButton>
#include <QToolButton>

using namespace testdb;
using namespace framework;
using namespace platform::ui;

namespace {

// The query sorts by code, so the exported rows come out in a fixed order and whole files can be
// compared byte for byte. The grid is linked to PrintGrid before FormCreate() runs, and it is the
// one the list's export is expected to take.
class CompanyList : public TCF_EntryGrid7 {
public:
    CompanyList() {
        SetCaption(QStringLiteral("Empresas"));
        Main_QRY.SetSQL(
            QStringLiteral("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM VELDO_FIS.EMPRESA ORDER BY 1"));
        Grid = new GridView(ClientArea);
        Grid->setDataSource(&Main_DTS);
        Grid->addColumn(QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("Código"));
        Grid->addColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social"));
        (new QVBoxLayout(ClientArea))->addWidget(Grid);
        PrintGrid.Link = Grid;
        FormCreate();
    }
    GridView* Grid;
};

class Export : public StandIn {
protected:
    void SetUp() override {
        StandIn::SetUp();
        connect();
        // The third name holds both the CSV separator and quotes, so its field has to be enclosed
        // and its quotes doubled: COMÉRCIO; "ALFA" is written as "COMÉRCIO; ""ALFA""".
        exec(session::Global_Library->DBXConnection,
             QStringLiteral("INSERT INTO VELDO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, "
                            "'AGRO SANTA FÉ'), (2, 'TRANSPORTES SUL'), (3, 'COMÉRCIO; \"ALFA\"')"));
    }
};

// A file that cannot be opened gives "<missing>" and one written empty gives "", so a failed
// comparison tells the two apart.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Records a failure and returns null when another dialog opened; callers check for null before
// touching it. The widget itself must not be null, since its class name goes into the failure
// text.
TF_ExportaGrade* exportDialog(QWidget* w) {
    auto* d = dynamic_cast<TF_ExportaGrade*>(w);
    EXPECT_TRUE(d) << w->metaObject()->className();
    return d;
}

} // namespace

TEST_F(Export, ListExportsWhatItShowsThroughTheDialog) {
    CompanyList form;
    form.show();
    ASSERT_TRUE(form.B_Exporta->isEnabled());
    ASSERT_TRUE(form.Exporta1->isEnabled());
    const QString csv = dir.filePath(QStringLiteral("empresas.csv"));
    // UTF-8 with a byte order mark, ";" between fields and CR LF after each line, the last
    // included. The literal is split after \xB3 because a hex escape takes every hex digit that
    // follows: the "d" of "digo" would become part of it.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "C\xC3\xB3"
                                "digo;Raz\xC3\xA3o Social\r\n"
                                "1;AGRO SANTA F\xC3\x89\r\n"
                                "2;TRANSPORTES SUL\r\n"
                                "3;\"COM\xC3\x89RCIO; \"\"ALFA\"\"\"\r\n";

    // Picked through "…" with the CSV's extension, the file is a CSV.
    QString filterAsked;
    // Stands in for the file picker. The suggested name is the form's caption plus the extension
    // of the checked format; the filter is kept in a variable so that it can be checked after the
    // click.
    form.SDExportar = [&](QWidget*, const QString& suggested, const QString& filter) {
        EXPECT_TRUE(suggested.endsWith(u"Empresas.xlsx")) << suggested.toStdString();
        filterAsked = filter;
        return csv;
    };
    testui::Script script;
    // Runs while the dialog is open inside the Click() below. Returning mrNone leaves the result
    // to the button the handler clicked; mrCancel is for a dialog of the wrong type, where there
    // is no button to click.
    script.modal([&](QWidget* w) {
        TF_ExportaGrade* d = exportDialog(w);
        if (!d) return int(mrCancel);
        EXPECT_EQ(&d->grid(), form.Grid);
        EXPECT_TRUE(d->L_Origem->text().startsWith(u"Empresas: 3 linha(s), 2 coluna(s)"))
            << d->L_Origem->text().toStdString();
        EXPECT_TRUE(d->RB_Xlsx->isChecked());
        testui::screenshot(d, QStringLiteral("export-dialog"));
        // Excel is still the checked format at this point, so its filter is the one offered. The
        // .csv path that comes back is what moves the choice to CSV.
        d->B_Procura->click();
        EXPECT_EQ(filterAsked, QStringLiteral("Planilha do Excel (*.xlsx)"));
        EXPECT_TRUE(d->RB_Csv->isChecked());
        EXPECT_EQ(d->E_Arquivo->text(), csv);
        d->B_OK->Click();
        return int(mrNone);
    });
    form.B_Exporta->Click();
    EXPECT_EQ(contents(csv), expected);

    // From the list's menu: a file already there is replaced only after a Yes; a folder nothing
    // can be written in and a Cancelar in the progress window keep the dialog open, each with
    // nothing written.
    bool cancelNext = false;
    // Reads cancelNext by reference at each progress call, so the handler below can cancel one
    // export and let the others through.
    form.OnExportProgress = [&](QProgressDialog& p) {
        EXPECT_EQ(p.windowModality(), Qt::ApplicationModal);
        if (cancelNext) p.cancel();
    };
    const QString xlsx = dir.filePath(QStringLiteral("nova.xlsx"));
    // The answers are listed in the order of the attempts: No for the existing file, the error for
    // the refused folder, Yes for the last try. The cancelled export falls between the last two
    // and shows no message, which is why three are counted at the end.
    script
        .expect(MessageKind::YesNoDefaultNo,
                QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?").arg(csv),
                MessageResult::No)
        .expect(MessageKind::Error)
        .expect(MessageKind::YesNoDefaultNo, QString(), MessageResult::Yes);
    // One dialog goes through four attempts: declined, refused, cancelled and written. Each of the
    // first three has to leave it visible, or the next could not be made.
    script.modal([&](QWidget* w) {
        TF_ExportaGrade* d = exportDialog(w);
        if (!d) return int(mrCancel);
        d->RB_Csv->setChecked(true);
        d->E_Arquivo->setText(csv);
        d->B_OK->Click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(contents(csv), expected);

        // /proc takes no new files on Linux. The name is given without an extension, so this also
        // shows that OK completes it from the checked format and that the error quotes the
        // completed path.
        d->E_Arquivo->setText(QStringLiteral("/proc/empresas"));
        d->B_OK->Click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->E_Arquivo->text(), QStringLiteral("/proc/empresas.csv"));
        EXPECT_TRUE(
            d->outcome().error.startsWith(u"Não foi possível gravar o arquivo \"/proc/empresas.csv\""))
            << d->outcome().error.toStdString();

        // Switching the format renames the file's extension with it.
        d->RB_Xlsx->setChecked(true);
        // Set after the format is switched, because the switch rewrites the extension of whatever
        // path is in the field.
        d->E_Arquivo->setText(xlsx);
        cancelNext = true;
        d->B_OK->Click();
        EXPECT_TRUE(d->outcome().cancelled);
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(QFile::exists(xlsx));

        // Without this reset the last export would be cancelled too. Going back to CSV turns
        // nova.xlsx into nova.csv, so the existing file's path has to be typed again to bring up
        // the question.
        cancelNext = false;
        d->RB_Csv->setChecked(true);
        EXPECT_EQ(d->E_Arquivo->text(), dir.filePath(QStringLiteral("nova.csv")));
        d->E_Arquivo->setText(csv);
        d->B_OK->Click(); // Yes: replaced
        EXPECT_TRUE(d->outcome().written);
        return int(mrNone);
    });
    form.Exporta1->trigger();
    EXPECT_EQ(contents(csv), expected);
    EXPECT_EQ(script.seen.size(), 3u);
    // No partial file may stay behind after the refused, cancelled and finished exports; hidden
    // entries are listed too, in case its name starts with a dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")),
              QStringList());
}

TEST_F(Export, EachMenuWritesItsOwnGrid) {
    // Declared before the detail form so that it is destroyed after it: the form's grids read this
    // list's data source. Showing the list opens the data set.
    CompanyList list; // the stand-in's companies for the grids below
    list.show();
    TCF_DetailGrid7 form;
    GridView* first = new GridView(form.ClientArea);
    GridView* second = new GridView(form.ClientArea);
    auto* layout = new QVBoxLayout(form.ClientArea);
    for (GridView* g : {first, second}) {
        g->setDataSource(&list.Main_DTS);
        g->addColumn(QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("Razão Social"));
        layout->addWidget(g);
    }
    // The second grid hides the name and shows the code instead, leaving one visible column in
    // each grid. The dialog must then say "1 coluna(s)" for both, as hidden columns do not count.
    second->column(0).SetVisible(false);
    second->addColumn(QStringLiteral("CODIGO_EMPRESA"));
    // A descendant's own menu on the first grid gets "Exportar…"; the child menu goes to the second.
    auto* own = new QMenu(&form);
    own->setObjectName(QStringLiteral("PopupMenu1"));
    form.AddMenuItem(own, QStringLiteral("Adiciona3"), QStringLiteral("Adiciona"), QKeySequence());
    form.ScopeMenu(own, first);
    form.ScopeMenu(form.Child_PopupMenu, second);
    form.show();
    ASSERT_EQ(own->actions().size(), 3); // its item, a separator, Exportar…
    EXPECT_EQ(own->actions().last()->text(), QStringLiteral("Exportar…"));
    EXPECT_EQ(form.Exporta2->text(), QStringLiteral("Exportar…"));

    // The first two cases put the focus on the opposite grid, to show that a menu scoped to a grid
    // ignores it. The detail menu has no such scope here: it follows the focused grid and falls
    // back to the first when neither has the focus.
    struct Case {
        const char* what;
        QAction* item;
        QWidget* focus;
        GridView* exported;
    } cases[] = {
        {"own menu", own->actions().last(), second, first},
        {"child menu", form.Exporta2, first, second},
        {"detail menu, focus on the second grid", form.Exporta1, second, second},
        {"detail menu, focus elsewhere", form.Exporta1, nullptr, first},
    };
    testui::Script script;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.focus)
            c.focus->setFocus();
        else
            form.setFocus();
        // Queued before the trigger, which does not return until the dialog closes. Cancelling
        // ends each case without writing a file.
        script.modal([&](QWidget* w) {
            if (TF_ExportaGrade* d = exportDialog(w)) {
                EXPECT_EQ(&d->grid(), c.exported);
                EXPECT_TRUE(d->L_Origem->text().contains(u"1 coluna(s)"))
                    << d->L_Origem->text().toStdString();
                d->B_Cancela->Click();
            }
            return int(mrNone);
        });
        c.item->trigger();
    }

    // A grid whose data set is closed has nothing to export.
    list.Main_CDS.Close();
    // Both grids share the closed data set. The message comes instead of the export dialog, so no
    // modal handler is queued for this trigger.
    script.expect(MessageKind::Information, QStringLiteral("Não há lista aberta para exportar."));
    form.Exporta2->trigger();
}
