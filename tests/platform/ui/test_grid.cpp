// The grid view off screen over a real SQLite data set: what the user sees in the cells, the
// header and the footer, and how the grid and the data set's cursor drive each other.
#include "platform/db/DataSource.h"
#include "platform/ui/Grid.h"
#include "platform/ui/Messages.h"
#include "support/DbFixture.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>

using namespace testdb;
using namespace platform::ui;

namespace {

const QString kSelect = QStringLiteral(
    "SELECT ID, CODIGO, DESCRICAO, VALOR, DATA_AQUISICAO, SITUACAO FROM BEM_TESTE ORDER BY ID");

std::unique_ptr<Connection> assetsDb(int generated = 0) {
    auto c = openDb();
    exec(*c, QStringLiteral("CREATE TABLE BEM_TESTE (ID NUMBER PRIMARY KEY, CODIGO NUMBER(8),"
                            " DESCRICAO VARCHAR2(40), VALOR NUMBER(12,3), DATA_AQUISICAO DATE,"
                            " SITUACAO VARCHAR2(10))"));
    if (generated > 0) {
        exec(*c, QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < %1)"
                                " INSERT INTO BEM_TESTE SELECT I, 1000 + I, 'BEM ' || I, I * 1.5,"
                                " '2024-01-01 00:00:00', 'ATIVOS' FROM N")
                     .arg(generated));
        return c;
    }
    exec(*c, QStringLiteral("INSERT INTO BEM_TESTE VALUES"
                            " (1, 101, 'MESA', 1234.5, '2024-01-10 00:00:00', 'ATIVOS'),"
                            " (2, 102, 'CADEIRA', 10, NULL, 'BAIXADOS'),"
                            " (3, 103, 'ARMÁRIO', NULL, '2023-12-31 00:00:00', 'ATIVOS'),"
                            " (4, 104, 'BALCÃO', 0.25, '2022-05-01 00:00:00', 'ATIVOS'),"
                            " (5, 105, 'ESTANTE', 99.999, '2021-02-03 00:00:00', 'BAIXADOS')"));
    return c;
}

enum Col { cCodigo, cDescricao, cValor, cValor2, cData, cSituacao };

// The asset list's shape: a grid on the data source of a client data set, shown off screen.
// Any message box a test did not ask for fails it.
struct GridFixture {
    std::unique_ptr<Connection> db;
    Chain ch;
    DataSource source;
    GridView grid;
    QStringList messages;

    explicit GridFixture(int generated = 0, int packets = -1)
        : db(assetsDb(generated)), ch(*db, kSelect), source(&ch.cds) {
        setMessageHandler([this](MessageKind, const QString&, const QString& text) {
            messages << text;
            return MessageResult::Ok;
        });
        ch.cds.SetPacketRecords(packets);
        grid.setDataSource(&source);
        grid.addColumn(QStringLiteral("CODIGO"), QStringLiteral("Código"), QStringLiteral("colCodigo"));
        grid.addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"),
                       QStringLiteral("colDescricao"));
        grid.addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), QStringLiteral("colValor"));
        grid.addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor (2 casas)"),
                       QStringLiteral("colValor2"))
            .SetDisplayFormat(QStringLiteral(",0.00"));
        grid.addColumn(QStringLiteral("DATA_AQUISICAO"), QStringLiteral("Data Aquisição"),
                       QStringLiteral("colData"));
        grid.addColumn(QStringLiteral("SITUACAO"), {}, QStringLiteral("colSituacao")).SetVisible(false);
        grid.resize(700, 260);
        grid.show();
        ch.cds.Open();
        ch.cds.FieldByName(QStringLiteral("VALOR"))->SetDisplayFormat(QStringLiteral(",0.000"));
    }
    ~GridFixture() { setMessageHandler({}); }

    QAbstractItemModel& model() const { return *grid.model(); }
    QString text(int row, int col) const { return model().index(row, col).data().toString(); }
    QStringList columnTexts(int col) const {
        QStringList out;
        for (int r = 0; r < model().rowCount(); ++r)
            out << text(r, col);
        return out;
    }
    QPoint cellCenter(int row, int col) const { return grid.visualRect(model().index(row, col)).center(); }
    void click(int row, int col) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(row, col));
    }
    QString field(const char* name) const {
        return ch.cds.FieldByName(QString::fromLatin1(name))->AsString();
    }
    // The colour a cell's background is painted with, a little inside its left edge.
    QColor cellColour(int row, int col) {
        const QImage img = grid.viewport()->grab().toImage();
        const QRect r = grid.visualRect(model().index(row, col));
        return img.pixelColor(r.left() + 1, r.center().y());
    }
};

TEST(Grid, ShowsDisplayFormattedValuesCaptionsAndAlignment) {
    GridFixture f;
    EXPECT_EQ(f.model().rowCount(), 5);
    struct Case {
        int row, col;
        const char* shown;
    } cases[] = {
        {0, cCodigo, "101"},      {0, cDescricao, "MESA"},  {2, cDescricao, "ARMÁRIO"},
        {0, cValor, "1.234,500"}, {0, cValor2, "1.234,50"}, {4, cValor, "99,999"},
        {2, cValor, ""},          {0, cData, "10/01/2024"}, {1, cData, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.text(c.row, c.col), QString::fromUtf8(c.shown)) << c.row << "," << c.col;
    // An editor starts from the value as typed, not as displayed.
    EXPECT_EQ(f.model().index(0, cValor).data(Qt::EditRole).toString(), QStringLiteral("1234,5"));

    QStringList captions;
    for (int c = 0; c < f.model().columnCount(); ++c)
        captions << f.model().headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição"),
                                     QStringLiteral("Valor"), QStringLiteral("Valor (2 casas)"),
                                     QStringLiteral("Data Aquisição"), QStringLiteral("SITUACAO")}));
    EXPECT_TRUE(f.grid.isColumnHidden(cSituacao));
    EXPECT_FALSE(f.grid.isColumnHidden(cValor));

    auto alignment = [&](int col) {
        return f.model().index(0, col).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alignment(cValor), Qt::AlignRight);
    EXPECT_EQ(alignment(cDescricao), Qt::AlignLeft);
    f.grid.column(cDescricao).SetAlignment(Qt::AlignCenter);
    EXPECT_EQ(alignment(cDescricao), Qt::AlignHCenter);
    f.grid.column(cData).SetHeaderAlignment(Qt::AlignCenter);
    EXPECT_EQ(f.model().headerData(cData, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::AlignCenter);

    // Closing empties the grid; opening again shows the rows (and the fields made anew).
    f.ch.cds.Close();
    EXPECT_EQ(f.model().rowCount(), 0);
    f.ch.cds.Open();
    EXPECT_EQ(f.text(4, cDescricao), QStringLiteral("ESTANTE"));
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(Grid, SelectionAndCursorFollowEachOther) {
    GridFixture f;
    int scrolls = 0;
    f.ch.cds.AfterScroll = [&](DataSet&) { ++scrolls; };
    auto selectedRow = [&] {
        const auto rows = f.grid.selectionModel()->selectedRows();
        return rows.size() == 1 && f.grid.currentIndex().row() == rows.front().row() ? rows.front().row()
                                                                                     : -1;
    };
    EXPECT_EQ(selectedRow(), 0);

    f.ch.cds.SetRecNo(3);
    EXPECT_EQ(selectedRow(), 2);
    f.click(3, cDescricao);
    EXPECT_EQ(f.ch.cds.RecNo(), 4);
    EXPECT_EQ(selectedRow(), 3);
    QTest::keyClick(&f.grid, Qt::Key_Down);
    EXPECT_EQ(f.field("DESCRICAO"), QStringLiteral("ESTANTE"));
    f.ch.cds.First();
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(scrolls, 4);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(Grid, PostedEditsInsertsAndDeletesShowInPlace) {
    GridFixture f;
    f.ch.cds.SetRecNo(2);
    f.ch.cds.Edit();
    f.ch.cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("CADEIRA GIRATÓRIA"));
    // The row being edited shows what is typed before it is posted.
    EXPECT_EQ(f.text(1, cDescricao), QStringLiteral("CADEIRA GIRATÓRIA"));
    f.ch.cds.Post();
    EXPECT_EQ(f.text(1, cDescricao), QStringLiteral("CADEIRA GIRATÓRIA"));

    // An inserted row shows where the data set will put it, and goes away when cancelled.
    f.ch.cds.SetRecNo(3);
    f.ch.cds.Insert();
    EXPECT_EQ(f.model().rowCount(), 6);
    EXPECT_EQ(f.grid.currentIndex().row(), 2);
    f.ch.cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("NOVO"));
    EXPECT_EQ(
        f.columnTexts(cDescricao),
        (QStringList{QStringLiteral("MESA"), QStringLiteral("CADEIRA GIRATÓRIA"), QStringLiteral("NOVO"),
                     QStringLiteral("ARMÁRIO"), QStringLiteral("BALCÃO"), QStringLiteral("ESTANTE")}));
    f.ch.cds.Cancel();
    EXPECT_EQ(f.model().rowCount(), 5);
    EXPECT_EQ(f.text(2, cDescricao), QStringLiteral("ARMÁRIO"));
    EXPECT_EQ(f.grid.currentIndex().row(), 2);

    f.ch.cds.Insert();
    f.ch.cds.FieldByName(QStringLiteral("ID"))->SetAsInteger(6);
    f.ch.cds.FieldByName(QStringLiteral("DESCRICAO"))->SetAsString(QStringLiteral("NOVO"));
    f.ch.cds.Post();
    EXPECT_EQ(f.model().rowCount(), 6);
    EXPECT_EQ(f.text(2, cDescricao), QStringLiteral("NOVO"));
    EXPECT_EQ(f.grid.currentIndex().row(), 2);

    f.ch.cds.Delete();
    EXPECT_EQ(f.columnTexts(cDescricao),
              (QStringList{QStringLiteral("MESA"), QStringLiteral("CADEIRA GIRATÓRIA"),
                           QStringLiteral("ARMÁRIO"), QStringLiteral("BALCÃO"), QStringLiteral("ESTANTE")}));
    EXPECT_EQ(f.grid.currentIndex().row(), 2);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(Grid, EditableAndReadOnlyColumnsAndPostingWhenTheRowIsLeft) {
    GridFixture f;
    f.grid.column(cCodigo).SetReadOnly(true);
    auto editable = [&](int row, int col) {
        return bool(f.model().flags(f.model().index(row, col)) & Qt::ItemIsEditable);
    };
    EXPECT_TRUE(editable(1, cValor));
    EXPECT_FALSE(editable(1, cCodigo));
    EXPECT_FALSE(f.model().setData(f.model().index(1, cCodigo), QStringLiteral("999"), Qt::EditRole));
    EXPECT_EQ(f.ch.cds.State(), DataSetState::Browse);

    // A value typed in another row moves the cursor there and edits; the row is posted when left.
    EXPECT_TRUE(f.model().setData(f.model().index(1, cValor), QStringLiteral("2,5"), Qt::EditRole));
    EXPECT_EQ(f.ch.cds.RecNo(), 2);
    EXPECT_EQ(f.ch.cds.State(), DataSetState::Edit);
    EXPECT_EQ(f.text(1, cValor), QStringLiteral("2,500"));
    EXPECT_EQ(f.ch.cds.ChangeCount(), 0);
    f.click(3, cDescricao);
    EXPECT_EQ(f.ch.cds.State(), DataSetState::Browse);
    EXPECT_EQ(f.ch.cds.RecNo(), 4);
    EXPECT_EQ(f.ch.cds.ChangeCount(), 1);
    EXPECT_EQ(f.ch.cds.Lookup(QStringLiteral("ID"), 2, QStringLiteral("VALOR")).toDouble(), 2.5);

    // Typing in a cell editor starts editing at once; a post by the form takes what it holds.
    const QModelIndex cell = f.model().index(3, cDescricao);
    f.grid.edit(cell);
    auto* editor = f.grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("BALCAO DE VIDRO"));
    EXPECT_EQ(f.ch.cds.State(), DataSetState::Edit);
    EXPECT_EQ(editor->text(), QStringLiteral("BALCAO DE VIDRO"));
    f.ch.cds.Post();
    EXPECT_EQ(f.field("DESCRICAO"), QStringLiteral("BALCAO DE VIDRO"));

    // A view that does not edit opens no editor anywhere.
    f.grid.SetEditing(false);
    EXPECT_FALSE(editable(1, cValor));
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(Grid, FooterSummariesFollowTheData) {
    GridFixture f;
    f.grid.SetFooterVisible(true);
    f.grid.addFooterSummary(f.grid.column(cData), SummaryKind::Count, QStringLiteral("Total: ,0"));
    f.grid.addFooterSummary(f.grid.column(cValor), SummaryKind::Sum, QStringLiteral(",0.000"));
    EXPECT_EQ(f.grid.footerText(0), QStringLiteral("Total: 5"));
    EXPECT_EQ(f.grid.footerText(1), QStringLiteral("1.344,749"));

    f.ch.cds.SetRecNo(2);
    f.ch.cds.Edit();
    f.ch.cds.FieldByName(QStringLiteral("VALOR"))->SetAsFloat(1010);
    f.ch.cds.Post();
    EXPECT_EQ(f.grid.footerText(1), QStringLiteral("2.344,749"));
    f.ch.cds.Delete();
    EXPECT_EQ(f.grid.footerText(0), QStringLiteral("Total: 4"));
    EXPECT_EQ(f.grid.footerText(1), QStringLiteral("1.334,749"));

    // The footer sits beneath the rows, and the last row still scrolls clear of it.
    const QRect rows = f.grid.viewport()->geometry();
    EXPECT_TRUE(f.grid.footer()->isVisible());
    EXPECT_EQ(f.grid.footer()->geometry().top(), rows.bottom() + 1);
    f.grid.resize(700, f.grid.horizontalHeader()->height() + f.grid.footer()->height() + 60);
    f.grid.verticalScrollBar()->setValue(f.grid.verticalScrollBar()->maximum());
    EXPECT_LE(f.grid.visualRect(f.model().index(3, 0)).bottom(), f.grid.viewport()->height());
    EXPECT_GE(f.grid.visualRect(f.model().index(3, 0)).top(), 0);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(Grid, StyleSheetAndDrawHookColourCells) {
    GridFixture f;
    f.grid.SetFooterVisible(true);
    f.grid.addFooterSummary(f.grid.column(cData), SummaryKind::Count, QStringLiteral("Total: ,0"));
    const TcxStyle content{Qt::white, Qt::black, QStringLiteral("Verdana"), 8};
    const TcxStyle even{QColor(0xF1, 0xF0, 0xED), Qt::black, QStringLiteral("Verdana"), 8};
    const TcxStyle selection{QColor(0x0A, 0x24, 0x6A), Qt::white, QStringLiteral("Verdana"), 8};
    const TcxStyle header{QColor(0xDE, 0xDE, 0xBC), Qt::black, QStringLiteral("Verdana"), 8};
    const TcxStyle footer{QColor(0xD4, 0xD0, 0xC8), Qt::black, QStringLiteral("Verdana"), 8};
    const TcxStyle column{QColor(230, 230, 255), {}, {}, 8};
    TcxGridStyleSheet sheet;
    sheet.Content = sheet.ContentOdd = &content;
    sheet.ContentEven = &even;
    sheet.Selection = sheet.Inactive = &selection;
    sheet.Header = &header;
    sheet.Footer = &footer;
    f.grid.setGridStyleSheet(sheet);
    f.grid.column(cValor2).Styles.Content = &column;

    // As the asset list: blue text for active assets, red for written-off ones, the selected row
    // left to the selection style. Written-off rows also get a pale background to be seen here.
    const QColor written(255, 220, 220);
    f.grid.OnCustomDrawCell = [&](GridView& g, int row, const GridColumn&, CellStyle& s) {
        if (s.Selected) return;
        const bool active = g.value(row, QStringLiteral("SITUACAO")).toString() == u"ATIVOS";
        s.TextColor = active ? QColor(Qt::blue) : QColor(Qt::red);
        if (!active) s.Color = written;
    };
    f.ch.cds.SetRecNo(1);
    struct Case {
        int row, col;
        QColor colour;
    } cases[] = {
        {0, cDescricao, selection.Color}, {1, cDescricao, written},   {2, cDescricao, even.Color},
        {3, cDescricao, content.Color},   {3, cValor2, column.Color}, {4, cValor2, written},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.cellColour(c.row, c.col), c.colour) << c.row << "," << c.col;
    EXPECT_EQ(f.grid.cellStyle(2, cDescricao).TextColor, QColor(Qt::blue));
    EXPECT_EQ(f.grid.cellStyle(1, cDescricao).TextColor, QColor(Qt::red));
    EXPECT_EQ(f.grid.cellStyle(0, cDescricao).TextColor, QColor(Qt::white));

    // The selection moves with the cursor, and the hook sees the new row.
    f.ch.cds.SetRecNo(2);
    EXPECT_EQ(f.cellColour(0, cDescricao), even.Color);
    EXPECT_EQ(f.cellColour(1, cDescricao), selection.Color);

    const QImage head = f.grid.horizontalHeader()->grab().toImage();
    EXPECT_EQ(head.pixelColor(2, head.height() / 2), header.Color);
    const QImage foot = f.grid.footer()->grab().toImage();
    EXPECT_EQ(foot.pixelColor(2, foot.height() / 2), footer.Color);
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(Grid, HeaderClickSortsThroughTheIndex) {
    GridFixture f;
    QHeaderView* h = f.grid.horizontalHeader();
    auto clickHeader = [&](int col) {
        const QPoint at(h->sectionViewportPosition(col) + 10, h->height() - 6);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    };
    f.ch.cds.SetRecNo(1); // MESA
    clickHeader(cDescricao);
    EXPECT_EQ(f.ch.cds.IndexFieldNames(), QStringLiteral("DESCRICAO"));
    EXPECT_EQ(f.columnTexts(cDescricao),
              (QStringList{QStringLiteral("ARMÁRIO"), QStringLiteral("BALCÃO"), QStringLiteral("CADEIRA"),
                           QStringLiteral("ESTANTE"), QStringLiteral("MESA")}));
    // The cursor stays on its row, wherever the row went.
    EXPECT_EQ(f.field("DESCRICAO"), QStringLiteral("MESA"));
    EXPECT_EQ(f.grid.currentIndex().row(), 4);

    clickHeader(cDescricao);
    EXPECT_EQ(f.ch.cds.IndexFieldNames(), QStringLiteral("DESCRICAO DESC"));
    EXPECT_EQ(f.text(0, cDescricao), QStringLiteral("MESA"));
    EXPECT_EQ(f.text(4, cDescricao), QStringLiteral("ARMÁRIO"));
    EXPECT_EQ(f.grid.currentIndex().row(), 0);

    clickHeader(cValor);
    EXPECT_EQ(f.columnTexts(cValor),
              (QStringList{QString(), QStringLiteral("0,250"), QStringLiteral("10,000"),
                           QStringLiteral("99,999"), QStringLiteral("1.234,500")}));
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(Grid, PacketsAppearAsTheUserScrolls) {
    GridFixture f(100, 20);
    EXPECT_EQ(f.model().rowCount(), 20);
    QScrollBar* bar = f.grid.verticalScrollBar();
    QList<int> counts;
    while (f.model().canFetchMore({})) {
        bar->setValue(bar->maximum());
        counts << f.model().rowCount();
        ASSERT_LE(counts.size(), 10);
    }
    EXPECT_EQ(counts, (QList<int>{40, 60, 80, 100}));
    EXPECT_EQ(f.text(99, cDescricao), QStringLiteral("BEM 100"));
    EXPECT_EQ(f.text(99, cValor), QStringLiteral("150,000"));
    // Rows coming in do not move the cursor, nor the selection with it.
    EXPECT_EQ(f.ch.cds.RecNo(), 1);
    EXPECT_EQ(f.grid.currentIndex().row(), 0);
    EXPECT_TRUE(f.messages.isEmpty());
}

// An entry form holds its data set and data source as members and its grid as a child widget:
// they go before the window does, and the window then hides the grid, which lays itself out again
// and asks whether there is more to fetch. Whichever of the two goes first, the grid must have let
// go of the data set by then.
TEST(Grid, LetsGoOfItsDataSetWhenTheSourceOrTheDataSetGoes) {
    for (const bool sourceFirst : {true, false}) {
        SCOPED_TRACE(sourceFirst ? "the data source goes first" : "the data set goes first");
        auto db = assetsDb(100);
        auto ch = std::make_unique<Chain>(*db, kSelect);
        auto source = std::make_unique<DataSource>(&ch->cds);
        QWidget window;
        auto* grid = new GridView(&window);
        grid->setDataSource(source.get());
        grid->addColumn(QStringLiteral("DESCRICAO"));
        ch->cds.SetPacketRecords(20);
        window.resize(400, 200);
        window.show();
        ch->cds.Open();
        ASSERT_TRUE(grid->model()->canFetchMore({}));

        if (sourceFirst)
            source.reset();
        else
            ch.reset();
        EXPECT_EQ(grid->dataSet(), nullptr);
        EXPECT_EQ(grid->model()->rowCount(), 0);
        EXPECT_FALSE(grid->model()->canFetchMore({}));

        source.reset();
        ch.reset();
        window.hide();
        EXPECT_FALSE(grid->model()->canFetchMore({}));
    }
}

TEST(Grid, BandsStandAboveTheirColumns) {
    GridFixture f;
    const int plain = f.grid.horizontalHeader()->sizeHint().height();
    const TcxStyle bandSheet{QColor(0xD4, 0xD0, 0xC8), Qt::black, QStringLiteral("Tahoma"), 10};
    const TcxStyle header{QColor(0xDE, 0xDE, 0xBC), Qt::black, QStringLiteral("Verdana"), 8};
    const TcxStyle blue{QColor(0x3A, 0x6E, 0xA5), Qt::white, QStringLiteral("Tahoma"), 10, true};
    TcxGridStyleSheet sheet;
    sheet.Header = &header;
    sheet.BandHeader = &bandSheet;
    f.grid.setGridStyleSheet(sheet);
    GridBand& ident = f.grid.addBand(QStringLiteral("Identificação"));
    GridBand& values = f.grid.addBand(QStringLiteral("Dados de Rodagem"));
    values.Styles.Header = &blue;
    f.grid.column(cCodigo).SetBand(&ident);
    f.grid.column(cDescricao).SetBand(&ident);
    for (int c : {int(cValor), int(cValor2), int(cData)})
        f.grid.column(c).SetBand(&values);

    QHeaderView* h = f.grid.horizontalHeader();
    EXPECT_GT(h->height(), plain);
    EXPECT_EQ(h->height(), h->sizeHint().height());
    const QImage img = h->grab().toImage();
    auto at = [&](int col, int y) { return img.pixelColor(h->sectionViewportPosition(col) + 2, y); };
    EXPECT_EQ(at(cCodigo, 2), bandSheet.Color);
    EXPECT_EQ(at(cData, 2), blue.Color);
    EXPECT_EQ(at(cData, h->height() - 4), header.Color);

    // A click on a band's caption is not a click on a column.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(cDescricao) + 10, 3));
    EXPECT_TRUE(f.ch.cds.IndexFieldNames().isEmpty());
    EXPECT_TRUE(f.messages.isEmpty());
}

TEST(Grid, HandlersRunGuarded) {
    GridFixture f;
    f.grid.SetEditing(false);
    struct Case {
        const char* what;
        std::function<void()> body;
        QStringList messages;
    } cases[] = {
        {"runs", [] {}, {}},
        {"aborts silently", [] { Abort(); }, {}},
        {"shows an error",
         [] { throw DatabaseError(QStringLiteral("ORA-00001: chave duplicada")); },
         {QStringLiteral("ORA-00001: chave duplicada")}},
    };
    for (const Case& c : cases) {
        f.messages.clear();
        QString seenRow;
        f.grid.OnDblClick = [&](QObject* sender) {
            EXPECT_EQ(sender, &f.grid);
            seenRow = f.field("DESCRICAO");
            c.body();
        };
        f.click(2, cDescricao);
        QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, f.cellCenter(2, cDescricao));
        EXPECT_EQ(seenRow, QStringLiteral("ARMÁRIO")) << c.what;
        EXPECT_EQ(f.messages, c.messages) << c.what;
    }

    QString clicked;
    f.grid.OnCellClick = [&](GridView&, int row, const GridColumn& col) {
        clicked = QStringLiteral("%1 %2").arg(row).arg(col.Name());
    };
    f.click(4, cValor);
    EXPECT_EQ(clicked, QStringLiteral("4 colValor"));

    // A key handler can swallow a key before the grid acts on it.
    f.grid.OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Up) key = 0;
    };
    QTest::keyClick(&f.grid, Qt::Key_Up);
    EXPECT_EQ(f.ch.cds.RecNo(), 5);
    f.messages.clear();
    QTest::keyClick(&f.grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(f.ch.cds.RecNo(), 1);
    EXPECT_TRUE(f.messages.isEmpty());
}

} // namespace

TEST(Grid, HeaderMenuFiltersByAColumnsValues) {
    GridFixture f;
    f.grid.SetColumnFiltering(true);
    std::unique_ptr<QMenu> menu(f.grid.columnFilterMenu(cDescricao));
    QStringList entries;
    for (QAction* a : menu->actions())
        entries << a->text();
    EXPECT_EQ(entries, (QStringList{"(Todos)", "ARMÁRIO", "BALCÃO", "CADEIRA", "ESTANTE", "MESA"}));
    menu->actions().at(3)->trigger(); // CADEIRA
    EXPECT_TRUE(f.ch.cds.Filtered());
    EXPECT_EQ(f.columnTexts(cDescricao), QStringList{"CADEIRA"});

    std::unique_ptr<QMenu> values(f.grid.columnFilterMenu(cValor));
    EXPECT_EQ(values->actions().size(), 2) << "only the values of the rows shown";
    std::unique_ptr<QMenu> again(f.grid.columnFilterMenu(cDescricao));
    EXPECT_TRUE(again->actions().at(1)->isChecked()) << "the chosen value is marked";
    again->actions().at(0)->trigger(); // (Todos)
    EXPECT_FALSE(f.ch.cds.Filtered());
    EXPECT_EQ(f.model().rowCount(), 5);

    std::unique_ptr<QMenu> dates(f.grid.columnFilterMenu(cData));
    QAction* empty = nullptr;
    for (QAction* a : dates->actions())
        if (a->text() == u"(Vazios)") empty = a;
    ASSERT_NE(empty, nullptr);
    empty->trigger();
    EXPECT_EQ(f.columnTexts(cDescricao), QStringList{"CADEIRA"}) << "the row without a date";
    EXPECT_TRUE(f.messages.isEmpty());
}

namespace {

// Whether any cell of the grid has its editor open.
bool editorOpen(const GridView& g) {
    for (int r = 0; r < g.model()->rowCount(); ++r)
        for (int c = 0; c < g.model()->columnCount(); ++c)
            if (g.indexWidget(g.model()->index(r, c))) return true;
    return false;
}

} // namespace

// A grid whose double click opens the row in a dialog opens no cell editor under that dialog:
// neither the double click itself nor the click on the already selected cell before it, whose
// delayed editor would open while the dialog runs its own loop.
TEST(Grid, ADoubleClickThatOpensADialogOpensNoCellEditor) {
    GridFixture f;
    // The delayed editor of a click on a selected cell is due at once, so that any event loop
    // the handler runs would open it.
    const int interval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(0);
    const auto restore = qScopeGuard([interval] { QApplication::setDoubleClickInterval(interval); });
    f.click(1, cDescricao);
    ASSERT_EQ(f.ch.cds.RecNo(), 2);

    // Without a handler the double click is the cell editor's.
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, f.cellCenter(1, cDescricao));
    auto* editor = qobject_cast<QLineEdit*>(f.grid.indexWidget(f.model().index(1, cDescricao)));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_FALSE(editorOpen(f.grid));

    int opened = 0;
    f.grid.OnDblClick = [&](QObject*) {
        ++opened;
        // What a modal dialog's loop would run meanwhile.
        QCoreApplication::processEvents();
        EXPECT_FALSE(editorOpen(f.grid));
    };
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.cellCenter(1, cDescricao));
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, f.cellCenter(1, cDescricao));
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(editorOpen(f.grid));
    EXPECT_EQ(f.ch.cds.State(), DataSetState::Browse);
    // Typing in the cell still edits it there.
    QTest::keyClick(&f.grid, Qt::Key_F2);
    EXPECT_TRUE(editorOpen(f.grid));
    EXPECT_TRUE(f.messages.isEmpty());
}

// Read-only shuts every way in to the rows and none of the ways to look at them; the grid's
// actions get their own state back when it is writable again.
TEST(Grid, ReadOnlyShutsEditorsDoubleClicksButtonsAndActions) {
    GridFixture f;
    int doubleClicks = 0, buttons = 0, added = 0, exported = 0;
    f.grid.OnDblClick = [&](QObject*) { ++doubleClicks; };
    f.grid.column(cDescricao).OnButtonClick = [&] { ++buttons; };
    auto* adiciona = new QAction(QStringLiteral("Adiciona"), &f.grid);
    adiciona->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
    adiciona->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(adiciona, &QAction::triggered, [&] { ++added; });
    auto* modifica = new QAction(QStringLiteral("Modifica"), &f.grid);
    modifica->setEnabled(false); // the form's own say, kept through read-only
    auto* exporta = new QAction(QStringLiteral("Exportar…"), &f.grid);
    SetReadsOnly(exporta);
    QObject::connect(exporta, &QAction::triggered, [&] { ++exported; });
    f.grid.addActions({adiciona, modifica, exporta});
    QApplication::setActiveWindow(&f.grid);
    f.grid.setFocus();
    f.click(1, cDescricao);
    f.grid.edit(f.model().index(1, cValor));
    ASSERT_TRUE(editorOpen(f.grid));

    f.grid.SetReadOnly(true);
    EXPECT_FALSE(editorOpen(f.grid));
    f.grid.setFocus();
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, f.cellCenter(1, cValor));
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QTest::keyClicks(&f.grid, QStringLiteral("7"));
    EXPECT_FALSE(editorOpen(f.grid));
    EXPECT_TRUE(f.grid.columnButtonRect(f.model().index(1, cDescricao)).isNull());
    f.grid.pressColumnButton(cDescricao);
    QTest::keyClick(&f.grid, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_FALSE(adiciona->isEnabled());
    adiciona->setEnabled(true); // a form enabling its item meanwhile does not open the grid
    EXPECT_FALSE(adiciona->isEnabled());
    adiciona->trigger();
    EXPECT_TRUE(exporta->isEnabled());
    exporta->trigger();
    EXPECT_EQ(doubleClicks, 0);
    EXPECT_EQ(buttons, 0);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(exported, 1);
    EXPECT_EQ(f.ch.cds.State(), DataSetState::Browse);
    EXPECT_EQ(f.ch.cds.ChangeCount(), 0);

    f.grid.SetReadOnly(false);
    EXPECT_TRUE(adiciona->isEnabled());
    EXPECT_FALSE(modifica->isEnabled());
    QTest::keyClick(&f.grid, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(added, 1);
    QTest::mouseDClick(f.grid.viewport(), Qt::LeftButton, {}, f.cellCenter(1, cValor));
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_TRUE(f.messages.isEmpty());
}

// A cell editor of a text column takes no more characters than the column holds.
TEST(Grid, TextCellEditorsStopAtTheColumnsSize) {
    GridFixture f;
    f.grid.edit(f.model().index(0, cDescricao));
    auto* editor = f.grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->maxLength(), 40);
    editor->selectAll();
    QTest::keyClicks(editor, QString(45, u'X'));
    EXPECT_EQ(editor->text(), QString(40, u'X'));
}

// Fitted to the view, the widest columns give way first and never below their captions; with
// room again each column has its own width back, and a caption never shows cut.
TEST(Grid, ColumnsFitTheViewWidestFirstAndNeverBelowTheirCaptions) {
    GridFixture f;
    f.grid.column(cDescricao).SetWidth(500);
    f.grid.column(cCodigo).SetWidth(5); // narrower than its caption: widened to show it
    const int codigo = f.grid.columnWidth(cCodigo);
    EXPECT_GT(codigo, f.grid.fontMetrics().horizontalAdvance(QStringLiteral("Código")));
    const auto total = [&] {
        int t = 0;
        for (int i = 0; i < f.grid.columnCountAll(); ++i)
            if (!f.grid.isColumnHidden(i)) t += f.grid.columnWidth(i);
        return t;
    };
    ASSERT_GT(total(), f.grid.viewport()->width());
    const int data = f.grid.columnWidth(cData);
    f.grid.SetColumnAutoWidth(true);
    EXPECT_LE(total(), f.grid.viewport()->width());
    EXPECT_LT(f.grid.columnWidth(cDescricao), 500);
    EXPECT_EQ(f.grid.columnWidth(cCodigo), codigo);
    EXPECT_EQ(f.grid.columnWidth(cData), data);
    f.grid.resize(1400, 260);
    EXPECT_EQ(f.grid.columnWidth(cDescricao), 500);
    f.grid.resize(200, 260); // too narrow for every caption: each keeps its own, the view scrolls
    for (int i = 0; i < f.grid.columnCountAll(); ++i)
        if (!f.grid.isColumnHidden(i)) {
            EXPECT_GT(f.grid.columnWidth(i),
                      f.grid.fontMetrics().horizontalAdvance(f.grid.column(i).Caption()));
        }
    EXPECT_TRUE(f.messages.isEmpty());
}
