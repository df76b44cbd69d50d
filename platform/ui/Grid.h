#pragma once
// The grid view of the forms: a table over a client data set, read in place through a data link
// (no copy of the rows), with columns and bands, a footer of summaries, style sheets, a per-cell
// draw hook, sorting by the header and packet fetching as the user scrolls.
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Events.h"
#include "platform/ui/Styles.h"

#include <QAbstractTableModel>
#include <QActionGroup>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace platform::ui {

class GridModel;
class GridView;
class GridHeader;
class GridFooter;

// The styles a column or a band paints its parts with, over the view's sheet (read at each paint).
// Null: the sheet's.
struct GridItemStyles {
    const TcxStyle* Content = nullptr;
    const TcxStyle* Header = nullptr;
};

// A band of a banded view: a caption above a run of adjacent columns.
class GridBand {
public:
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& c);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    // Header: the band's own caption cell; Content: the cells of its columns.
    GridItemStyles Styles;
    int Index() const { return index_; }

private:
    friend class GridModel;
    GridModel* model_ = nullptr;
    int index_ = 0;
    QString caption_;
    bool visible_ = true;
};

class GridColumn {
public:
    // The component name the form knows the column by.
    const QString& Name() const { return name_; }
    const QString& Caption() const { return caption_; }
    void SetCaption(const QString& c);
    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& f);
    // Shown in place of the field's own display format; empty: the field's.
    const QString& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& f);
    int Width() const { return width_; }
    void SetWidth(int w);
    // Zero: by the field's type (numbers to the right, the rest to the left).
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment a);
    Qt::Alignment HeaderAlignment() const { return headerAlignment_; }
    void SetHeaderAlignment(Qt::Alignment a);
    bool Visible() const { return visible_; }
    void SetVisible(bool v);
    // A read-only column never opens an editor, even in an editable view.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r);
    // Columns fitted to the view's width: while their widths add up to more than it has, the
    // widest give way first, never below their caption; with room again, each has its own.
    bool ColumnAutoWidth() const { return autoWidth_; }
    void SetColumnAutoWidth(bool on);
    GridBand* Band() const { return band_; }
    void SetBand(GridBand* b);
    GridItemStyles Styles;
    // A column with a button: its editor, and its cell on the current row of an editable view,
    // show an ellipsis button that runs this, as F3 in the cell does (typically a search that
    // writes the picked code into the row). Empty: a plain column.
    std::function<void()> OnButtonClick;

    int Index() const { return index_; }
    // The data set's field, while the data set is open and has it.
    db::Field* field() const;

private:
    friend class GridModel;
    friend class GridView;
    GridModel* model_ = nullptr;
    int index_ = 0;
    int fieldIndex_ = -1;
    QString name_;
    QString caption_;
    QString fieldName_;
    QString displayFormat_;
    int width_ = 100;
    Qt::Alignment alignment_ = {};
    Qt::Alignment headerAlignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool visible_ = true;
    bool readOnly_ = false;
    bool autoWidth_ = false;
    bool fitting_ = false; // widths set by the fitting are not the columns' own
    void fitColumns();
    GridBand* band_ = nullptr;
};

enum class SummaryKind { Count, Sum };

// A footer cell: the count of rows or the sum of a field, shown under a column.
struct FooterSummary {
    GridColumn* Column = nullptr;
    SummaryKind Kind = SummaryKind::Count;
    QString FieldName; // empty: the column's field
    QString Format;    // a numeric mask such as "Total: ,0" or ",0.000"
    Qt::Alignment Alignment = Qt::AlignRight | Qt::AlignVCenter;
};

// How one cell is painted; the draw hook may change any of it.
struct CellStyle {
    QColor Color; // background
    QColor TextColor;
    QFont Font;
    Qt::Alignment Alignment;
    bool Selected = false; // the data set's current row
    bool Focused = false;  // the grid has the keyboard focus
};

// The rows of a client data set as a table model. Row r of the model is row r of the data set,
// except while a row is being inserted: it then shows at the data set's insertRow().
class GridModel : public QAbstractTableModel, private db::DataLink {
public:
    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

    void setDataSource(db::DataSource* s);
    db::DataSource* dataSource() const { return DataLink::dataSource(); }
    db::ClientDataSet* dataSet() const;

    GridColumn& addColumn(const QString& fieldName, const QString& caption = {}, const QString& name = {});
    GridBand& addBand(const QString& caption);
    int columnCountAll() const { return int(columns_.size()); }
    GridColumn& column(int i) const { return *columns_.at(size_t(i)); }
    GridColumn* columnByName(const QString& name) const;
    int bandCount() const { return int(bands_.size()); }
    GridBand& band(int i) const { return *bands_.at(size_t(i)); }

    // Editing as a whole (a column can still be read-only on its own).
    bool Editing() const { return editing_; }
    void SetEditing(bool e) { editing_ = e; }

    // Puts the data set into edit mode for a value the user started typing; true when editing.
    bool editCurrent();
    // The model row of the data set's current row (the inserted row while inserting); -1: none.
    int currentRow() const;
    // A value of a model row, read in place.
    QVariant value(int row, int fieldIndex) const;
    QVariant value(int row, const QString& fieldName) const;

    // Grid mode: with PacketRecords set, rows come a packet at a time as the view asks for them.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // Orders the data set by the column's field through its index.
    void sort(int column, Qt::SortOrder order) override;

    // Told after a column's or a band's layout (visibility, width, band) changed.
    std::function<void(int column)> onColumnLayout;
    // Told after anything that changes the footer's figures.
    std::function<void()> onSummariesStale;
    // Told after the data set's current row may have moved.
    std::function<void()> onCursorMoved;
    // Told when the data set is about to post: whatever an editor holds must be written now.
    std::function<void()> onUpdateRecord;
    // Told when the data set left edit or insert mode (posted or cancelled).
    std::function<void()> onEditEnded;
    // True while the model tells the views of a data-set event: selection moves they make then
    // are the model's own, not the user's.
    bool inDataEvent() const { return inDataEvent_; }

private:
    friend class GridColumn;
    friend class GridBand;
    void dataEvent(db::DataEvent e, db::Field* f) override;
    void columnChanged(GridColumn& c, bool layout);
    void bandChanged(GridBand& b);
    void resolveFields();
    // Brings rowCount in line with the data set, telling the views how.
    void syncRows(bool structural);
    int dataRow(int modelRow) const;
    void emitAllChanged();
    void emitRowChanged(int row);

    std::vector<std::unique_ptr<GridColumn>> columns_;
    std::vector<std::unique_ptr<GridBand>> bands_;
    bool editing_ = true;
    int rows_ = 0;       // what rowCount answers: the views know of this many rows
    int insertRow_ = -1; // where the views think the inserted row is
    db::ClientDataSet* cds_ = nullptr;
    bool fetching_ = false;
    bool writing_ = false;
    bool inDataEvent_ = false;
    bool wasEditing_ = false;
};

// An action given to a grid that only reads its rows (an export): it keeps working while the
// grid is read-only. Every other action of a grid is taken to change rows.
void SetReadsOnly(QAction* action);
bool ReadsOnly(const QAction* action);

// A QTableView over a GridModel with the grid's look and the module's handlers.
class GridView : public QTableView {
public:
    explicit GridView(QWidget* parent = nullptr);
    ~GridView() override;

    using QTableView::edit; // opening a cell's editor by code, beside the protected gate below
    GridModel& gridModel() const { return *model_; }
    void setDataSource(db::DataSource* s) { model_->setDataSource(s); }
    db::ClientDataSet* dataSet() const { return model_->dataSet(); }

    GridColumn& addColumn(const QString& fieldName, const QString& caption = {}, const QString& name = {});
    GridBand& addBand(const QString& caption);
    GridColumn& column(int i) const { return model_->column(i); }
    GridColumn* columnByName(const QString& name) const { return model_->columnByName(name); }
    int columnCountAll() const { return model_->columnCountAll(); }
    bool Editing() const { return model_->Editing(); }
    void SetEditing(bool e) { model_->SetEditing(e); }
    // Read-only shuts every way in to the rows: no cell editor opens, no column button shows,
    // a double click runs nothing, and the actions given to the grid (its menu's items and their
    // shortcuts) are disabled, all but those that only read. Each action gets its own state back
    // when the grid is writable again.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r);
    // Columns fitted to the view's width: while their widths add up to more than it has, the
    // widest give way first, never below their caption; with room again, each has its own.
    bool ColumnAutoWidth() const { return autoWidth_; }
    void SetColumnAutoWidth(bool on);

    // Copies the sheet's styles into the view, as the forms do when they are created.
    void setGridStyleSheet(const TcxGridStyleSheet& sheet);
    const TcxGridStyleSheet& gridStyleSheet() const { return sheet_; }

    bool FooterVisible() const { return footerVisible_; }
    void SetFooterVisible(bool v);
    FooterSummary& addFooterSummary(GridColumn& under, SummaryKind kind, const QString& format,
                                    const QString& fieldName = {});
    int footerSummaryCount() const { return int(summaries_.size()); }
    // The text a footer cell shows now.
    QString footerText(int summary) const;
    QWidget* footer() const;

    // A value of a shown row (for draw hooks and handlers), read in place.
    QVariant value(int row, const QString& fieldName) const { return model_->value(row, fieldName); }
    // The style a cell is painted with, after the draw hook.
    CellStyle cellStyle(int row, int column);
    // Where a button column's button sits in a cell; null when the cell shows none.
    QRect columnButtonRect(const QModelIndex& index) const;
    // Presses a button column's button: an open editor's text is dropped (what the handler
    // picks replaces it) and the column's handler runs, guarded.
    void pressColumnButton(int column);

    // Filtering by a column's values, chosen from a menu on its header (right click). The chosen
    // values are conditions on the data set; with no OnColumnFilterChanged handler the view
    // filters the data set with them itself, otherwise the handler combines them with its own.
    bool ColumnFiltering() const { return columnFiltering_; }
    void SetColumnFiltering(bool on);
    std::vector<db::FilterCondition> columnFilterConditions() const;
    // An invalid value takes the column's filter off.
    void setColumnFilter(int column, const QVariant& value);
    void clearColumnFilters();
    // The header's menu for a column: "(Todos)" and the column's distinct values, as shown.
    QMenu* columnFilterMenu(int column);
    TNotifyEvent OnColumnFilterChanged;

    // Called for every cell about to be painted; the single replaceable draw hook.
    std::function<void(GridView&, int row, const GridColumn&, CellStyle& style)> OnCustomDrawCell;
    TNotifyEvent OnDblClick;
    TKeyEvent OnKeyDown;
    std::function<void(GridView&, int row, const GridColumn&)> OnCellClick;

protected:
    void updateGeometries() override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void actionEvent(QActionEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    // The one gate of every cell editor: none on a read-only grid; none under a dialog (a grid
    // whose double click has a handler of its own opens its rows there, so neither that double
    // click nor the click before it opens one); and only on the data set's current row.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    friend class GridHeader;
    friend class GridFooter;
    friend class GridDelegate;
    void applyColumnLayout(int column);
    void followCursor();
    void moveCursorTo(int modelRow);
    void commitEditor();
    void startEditing();
    void recomputeSummaries() const;
    const TcxStyle* headerStyleOf(const GridColumn& c) const;
    // The width a column's header needs to show its whole caption.
    int captionWidth(const GridColumn& c) const;
    int bandHeight() const;
    int columnHeaderHeight() const;

    GridModel* model_;
    GridHeader* header_;
    GridFooter* footer_;
    TcxGridStyleSheet sheet_;
    std::deque<FooterSummary> summaries_;
    mutable std::vector<QString> summaryTexts_;
    mutable bool summariesStale_ = true;
    bool footerVisible_ = false;
    bool following_ = false; // moving the selection to the cursor: not a user's move
    bool inGeometries_ = false;
    QPointer<QWidget> editor_;
    QPersistentModelIndex editorIndex_;
    bool columnFiltering_ = false;
    std::map<QString, QVariant> columnFilters_; // field name -> value chosen
    bool readOnly_ = false;
    bool autoWidth_ = false;
    bool fitting_ = false; // widths set by the fitting are not the columns' own
    void fitColumns();
    QActionGroup* changingActions_; // the actions that change rows, switched off as one
    void columnFiltersChanged();
};

} // namespace platform::ui
