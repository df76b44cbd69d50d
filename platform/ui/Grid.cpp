#include "platform/ui/Grid.h"

#include <QContextMenuEvent>
#include <QMenu>

#include "platform/text/Formats.h"

#include <QActionEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <algorithm>
#include <climits>

namespace platform::ui {

using db::DataEvent;
using db::DataSetState;

namespace {

constexpr int kCellPadding = 3;

bool applyStyle(CellStyle& s, const TcxStyle* st) {
    if (!st) return false;
    if (st->Color.isValid()) s.Color = st->Color;
    if (st->TextColor.isValid()) s.TextColor = st->TextColor;
    if (!st->FontName.isEmpty()) s.Font = st->font();
    return true;
}

// Background, text and font of a header, band or footer cell: the style's, else the widget's.
struct PartLook {
    QColor back, text;
    QFont font;
};

PartLook lookOf(const TcxStyle* st, const QWidget& w) {
    PartLook l{w.palette().color(QPalette::Button), w.palette().color(QPalette::ButtonText), w.font()};
    if (st) {
        if (st->Color.isValid()) l.back = st->Color;
        if (st->TextColor.isValid()) l.text = st->TextColor;
        if (!st->FontName.isEmpty()) l.font = st->font();
    }
    return l;
}

// A flat cell with a darker line on its right and bottom edges, as the grid's headers look.
void paintPart(QPainter* p, const QRect& r, const PartLook& look, const QString& text, Qt::Alignment align) {
    p->fillRect(r, look.back);
    p->setPen(look.back.darker(140));
    p->drawLine(r.topRight(), r.bottomRight());
    p->drawLine(r.bottomLeft(), r.bottomRight());
    if (text.isEmpty()) return;
    p->setFont(look.font);
    p->setPen(look.text);
    const QRect inner = r.adjusted(kCellPadding, 0, -kCellPadding - 1, -1);
    p->drawText(inner, int(align) | Qt::TextSingleLine,
                p->fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
}

} // namespace

// --- columns and bands ----------------------------------------------------------------------

void GridBand::SetCaption(const QString& c) {
    caption_ = c;
    if (model_) model_->bandChanged(*this);
}
void GridBand::SetVisible(bool v) {
    visible_ = v;
    if (model_) model_->bandChanged(*this);
}

void GridColumn::SetCaption(const QString& c) {
    caption_ = c;
    model_->columnChanged(*this, true); // the width follows the caption
}
void GridColumn::SetFieldName(const QString& f) {
    fieldName_ = f;
    model_->resolveFields();
    model_->columnChanged(*this, false);
}
void GridColumn::SetDisplayFormat(const QString& f) {
    displayFormat_ = f;
    model_->columnChanged(*this, false);
}
void GridColumn::SetWidth(int w) {
    width_ = w;
    model_->columnChanged(*this, true);
}
void GridColumn::SetAlignment(Qt::Alignment a) {
    alignment_ = a;
    model_->columnChanged(*this, false);
}
void GridColumn::SetHeaderAlignment(Qt::Alignment a) {
    headerAlignment_ = a;
    model_->columnChanged(*this, false);
}
void GridColumn::SetVisible(bool v) {
    visible_ = v;
    model_->columnChanged(*this, true);
}
void GridColumn::SetReadOnly(bool r) {
    readOnly_ = r;
}
void GridColumn::SetBand(GridBand* b) {
    band_ = b;
    model_->columnChanged(*this, true);
}

db::Field* GridColumn::field() const {
    const db::ClientDataSet* ds = model_->cds_;
    return ds && fieldIndex_ >= 0 && fieldIndex_ < ds->FieldCount() ? ds->Fields(fieldIndex_) : nullptr;
}

// --- the model ------------------------------------------------------------------------------

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

GridModel::~GridModel() {
    // The handlers point into the view, which is going away with us.
    onColumnLayout = nullptr;
    onSummariesStale = nullptr;
    onCursorMoved = nullptr;
    onUpdateRecord = nullptr;
    onEditEnded = nullptr;
}

void GridModel::setDataSource(db::DataSource* s) {
    DataLink::setDataSource(s);
    // Linking is not an event of the data set; read what it holds now.
    dataEvent(DataEvent::ActiveChange, nullptr);
}

db::ClientDataSet* GridModel::dataSet() const {
    return cds_;
}

GridColumn& GridModel::addColumn(const QString& fieldName, const QString& caption, const QString& name) {
    const int i = int(columns_.size());
    beginInsertColumns({}, i, i);
    auto c = std::make_unique<GridColumn>();
    c->model_ = this;
    c->index_ = i;
    c->fieldName_ = fieldName;
    c->caption_ = caption;
    c->name_ = name;
    columns_.push_back(std::move(c));
    resolveFields();
    endInsertColumns();
    return *columns_.back();
}

GridBand& GridModel::addBand(const QString& caption) {
    auto b = std::make_unique<GridBand>();
    b->model_ = this;
    b->index_ = int(bands_.size());
    b->caption_ = caption;
    bands_.push_back(std::move(b));
    if (onColumnLayout) onColumnLayout(-1);
    return *bands_.back();
}

GridColumn* GridModel::columnByName(const QString& name) const {
    for (const auto& c : columns_)
        if (c->name_.compare(name, Qt::CaseInsensitive) == 0) return c.get();
    return nullptr;
}

void GridModel::resolveFields() {
    for (const auto& c : columns_) {
        const db::Field* f = cds_ && !c->fieldName_.isEmpty() ? cds_->FindField(c->fieldName_) : nullptr;
        c->fieldIndex_ = f ? f->Index() : -1;
    }
}

void GridModel::columnChanged(GridColumn& c, bool layout) {
    const int i = c.index_;
    emit headerDataChanged(Qt::Horizontal, i, i);
    if (rows_ > 0) emit dataChanged(index(0, i), index(rows_ - 1, i));
    if (layout && onColumnLayout) onColumnLayout(i);
}

void GridModel::bandChanged(GridBand&) {
    if (onColumnLayout) onColumnLayout(-1);
}

int GridModel::currentRow() const {
    if (!cds_ || !cds_->Active()) return -1;
    if (insertRow_ >= 0) return insertRow_;
    return cds_->IsEmpty() ? -1 : cds_->RecNo() - 1;
}

bool GridModel::editCurrent() {
    return cds_ && cds_->Active() && DataLink::edit();
}

int GridModel::dataRow(int modelRow) const {
    return insertRow_ >= 0 && modelRow > insertRow_ ? modelRow - 1 : modelRow;
}

QVariant GridModel::value(int row, int fieldIndex) const {
    if (!cds_ || fieldIndex < 0 || row < 0 || row >= rows_) return {};
    if (row == insertRow_) return cds_->fieldValue(fieldIndex);
    return cds_->valueAt(dataRow(row), fieldIndex);
}

QVariant GridModel::value(int row, const QString& fieldName) const {
    const db::Field* f = cds_ ? cds_->FindField(fieldName) : nullptr;
    return f ? value(row, f->Index()) : QVariant();
}

bool GridModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && cds_ && cds_->MorePackets();
}

void GridModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    QScopedValueRollback<bool> appending(fetching_, true);
    guarded([&] { cds_->GetNextPacket(); });
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !cds_) return {};
    const GridColumn& c = *columns_[size_t(index.column())];
    if (c.fieldIndex_ < 0) return {};
    const db::Field& f = *cds_->Fields(c.fieldIndex_);
    switch (role) {
    case Qt::DisplayRole:
        return f.DisplayText(value(index.row(), c.fieldIndex_),
                             c.displayFormat_.isEmpty() ? f.DisplayFormat() : c.displayFormat_);
    case Qt::EditRole:
        // Typed back as the user reads it: ',' decimals without grouping, dd/mm/yyyy.
        return f.DisplayText(value(index.row(), c.fieldIndex_), QString());
    case Qt::TextAlignmentRole:
        if (c.alignment_) return QVariant::fromValue(c.alignment_);
        return QVariant::fromValue(db::isNumericType(f.DataType()) ? Qt::AlignRight | Qt::AlignVCenter
                                                                   : Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& c = *columns_[size_t(index.column())];
    const db::Field* f = c.field();
    const db::DataSource* src = dataSource();
    const bool editingNow =
        cds_ && (cds_->State() == DataSetState::Edit || cds_->State() == DataSetState::Insert);
    if (editing_ && !c.readOnly_ && f && !f->ReadOnly() && cds_->CanModify() && src &&
        (src->AutoEdit() || editingNow))
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& v, int role) {
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || writing_) return false;
    QScopedValueRollback<bool> writing(writing_, true);
    db::Field* f = columns_[size_t(index.column())]->field();
    bool written = false;
    guarded([&] {
        const int row = index.row();
        if (row != currentRow()) {
            // Another row: the pending one is posted first, as leaving it by hand would.
            cds_->CheckBrowseMode();
            if (row >= rows_ || row == insertRow_) return;
            cds_->SetRecNo(dataRow(row) + 1);
            if (currentRow() != row) return;
        }
        if (!DataLink::edit()) return;
        f->SetValue(v);
        written = true;
    });
    return written;
}

QVariant GridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || section < 0 || section >= int(columns_.size())) return {};
    const GridColumn& c = *columns_[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        if (!c.caption_.isEmpty()) return c.caption_;
        if (const db::Field* f = c.field()) return f->DisplayLabel();
        return c.fieldName_;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(c.headerAlignment_);
    case Qt::InitialSortOrderRole:
        return int(Qt::AscendingOrder);
    default:
        return {};
    }
}

void GridModel::sort(int column, Qt::SortOrder order) {
    if (!cds_) return;
    QString names;
    if (column >= 0 && column < int(columns_.size())) {
        const db::Field* f = columns_[size_t(column)]->field();
        if (!f) return;
        names = f->FieldName();
        if (order == Qt::DescendingOrder) names += QStringLiteral(" DESC");
    }
    guarded([&] { cds_->SetIndexFieldNames(names); });
}

void GridModel::syncRows(bool appendOnly) {
    const bool open = cds_ && cds_->Active();
    const int ins = open ? cds_->insertRow() : -1;
    const int target = open ? cds_->RecordCount() + (ins >= 0 ? 1 : 0) : 0;
    if (target == rows_) {
        // A posted insert takes the place the inserted row had.
        insertRow_ = ins;
        return;
    }
    if (ins >= 0 && insertRow_ < 0 && target == rows_ + 1) {
        beginInsertRows({}, ins, ins);
        rows_ = target;
        insertRow_ = ins;
        endInsertRows();
        return;
    }
    if (ins < 0 && insertRow_ >= 0 && target == rows_ - 1) {
        beginRemoveRows({}, insertRow_, insertRow_);
        rows_ = target;
        insertRow_ = -1;
        endRemoveRows();
        return;
    }
    // A packet of a plain (unsorted, unfiltered) data set lands after the rows already shown.
    if (appendOnly && ins == insertRow_ && target > rows_ && cds_->IndexFieldNames().trimmed().isEmpty() &&
        !cds_->Filtered()) {
        beginInsertRows({}, rows_, target - 1);
        rows_ = target;
        endInsertRows();
        return;
    }
    // Anything else may have moved any row: the views start over. This costs the model nothing
    // per row; it only answers the new count.
    beginResetModel();
    rows_ = target;
    insertRow_ = ins;
    endResetModel();
}

void GridModel::emitAllChanged() {
    if (rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
}

void GridModel::emitRowChanged(int row) {
    if (row >= 0 && row < rows_ && !columns_.empty())
        emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

void GridModel::dataEvent(DataEvent e, db::Field*) {
    QScopedValueRollback<bool> inEvent(inDataEvent_, true);
    // A data set that is going away is read no more, not even for its state: when it is the one
    // telling, only its base part is left.
    if (e == DataEvent::ActiveChange) cds_ = dynamic_cast<db::ClientDataSet*>(DataLink::dataSet());
    const bool editingNow =
        cds_ && (cds_->State() == DataSetState::Edit || cds_->State() == DataSetState::Insert);
    if (wasEditing_ && !editingNow && onEditEnded) onEditEnded();
    wasEditing_ = editingNow;
    switch (e) {
    case DataEvent::ActiveChange:
        beginResetModel();
        resolveFields();
        insertRow_ = cds_ && cds_->Active() ? cds_->insertRow() : -1;
        rows_ = cds_ && cds_->Active() ? cds_->RecordCount() + (insertRow_ >= 0 ? 1 : 0) : 0;
        endResetModel();
        if (onSummariesStale) onSummariesStale();
        if (onCursorMoved) onCursorMoved();
        break;
    case DataEvent::StateChange:
        syncRows(false);
        emitRowChanged(currentRow());
        if (onCursorMoved) onCursorMoved();
        break;
    case DataEvent::DataSetChange:
        syncRows(fetching_);
        if (!fetching_) emitAllChanged();
        if (onSummariesStale) onSummariesStale();
        if (onCursorMoved) onCursorMoved();
        break;
    case DataEvent::Scroll:
        // Moving past the last row fetched brings the next packet with it.
        syncRows(true);
        if (onCursorMoved) onCursorMoved();
        break;
    case DataEvent::RecordChange:
        emitRowChanged(currentRow());
        if (onSummariesStale) onSummariesStale();
        break;
    case DataEvent::FieldChange:
        emitRowChanged(currentRow());
        break;
    case DataEvent::UpdateRecord:
        if (onUpdateRecord && !writing_) onUpdateRecord();
        break;
    }
}

// --- painting parts -------------------------------------------------------------------------

// Paints cells in the grid's styles and tells the view which editor is open.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(GridView* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override {
        const CellStyle s = view_->cellStyle(index.row(), index.column());
        p->fillRect(opt.rect, s.Color);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect button = view_->columnButtonRect(index);
        const QRect r = opt.rect.adjusted(kCellPadding, 0, -kCellPadding - button.width(), 0);
        if (!text.isEmpty()) {
            p->setFont(s.Font);
            p->setPen(s.TextColor);
            p->drawText(r, int(s.Alignment) | Qt::TextSingleLine,
                        p->fontMetrics().elidedText(text, Qt::ElideRight, r.width()));
        }
        if (!button.isNull()) paintButton(p, button);
    }

    // The ellipsis of a button column, as the editor shows it too.
    void paintButton(QPainter* p, const QRect& r) const {
        QStyleOptionButton b;
        b.initFrom(view_);
        b.rect = r;
        b.text = QStringLiteral("…");
        b.state |= QStyle::State_Raised;
        view_->style()->drawControl(QStyle::CE_PushButton, &b, p, view_);
    }

    QIcon buttonIcon(int side) const {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paintButton(&p, QRect(0, 0, side, side));
        return QIcon(pm);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, opt, index);
        view_->editor_ = w;
        view_->editorIndex_ = index;
        // The data set is in edit mode from the first key, as with any data-aware edit.
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            QObject::connect(line, &QLineEdit::textEdited, line, [v = view_] { v->startEditing(); });
            // No more than the column holds, as in the form's edits.
            if (const db::Field* f = view_->column(index.column()).field();
                f && db::isTextType(f->DataType()) && f->Size() > 0)
                line->setMaxLength(f->Size());
            if (view_->column(index.column()).OnButtonClick) {
                QAction* a = line->addAction(buttonIcon(opt.rect.height()), QLineEdit::TrailingPosition);
                a->setToolTip(QStringLiteral("F3"));
                QObject::connect(a, &QAction::triggered, line,
                                 [v = view_, c = index.column()] { v->pressColumnButton(c); });
            }
        }
        return w;
    }

    // F3 in a button column's editor presses its button; the line edit would let it pass.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3 &&
            view_->editorIndex_.isValid() && view_->column(view_->editorIndex_.column()).OnButtonClick) {
            view_->pressColumnButton(view_->editorIndex_.column());
            return true;
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }

private:
    GridView* view_;
};

// The column headers, with the band captions above them in a banded view.
class GridHeader : public QHeaderView {
public:
    explicit GridHeader(GridView* view) : QHeaderView(Qt::Horizontal, view), view_(view) {}

    QSize sizeHint() const override { return {length(), view_->bandHeight() + view_->columnHeaderHeight()}; }

protected:
    void paintSection(QPainter* p, const QRect& rect, int logical) const override {
        if (logical < 0 || logical >= view_->columnCountAll()) return;
        const GridColumn& c = view_->column(logical);
        const int bh = view_->bandHeight();
        if (bh > 0) paintBandPart(p, QRect(rect.left(), rect.top(), rect.width(), bh), c);
        const QRect r = rect.adjusted(0, bh, 0, 0);
        const PartLook look = lookOf(view_->headerStyleOf(c), *this);
        const QString caption = view_->model()->headerData(logical, Qt::Horizontal).toString();
        const bool sorted = sortIndicatorSection() == logical;
        paintPart(p, sorted ? r.adjusted(0, 0, -12, 0) : r, look, caption, c.HeaderAlignment());
        if (!sorted) return;
        // The part left for the arrow still needs the header's background and edges.
        const QRect arrowBox(r.right() - 12, r.top(), 13, r.height());
        paintPart(p, arrowBox, look, {}, {});
        const QPoint mid = arrowBox.center();
        QPolygon arrow;
        if (sortIndicatorOrder() == Qt::AscendingOrder)
            arrow << QPoint(mid.x() - 4, mid.y() + 2) << QPoint(mid.x() + 4, mid.y() + 2)
                  << QPoint(mid.x(), mid.y() - 2);
        else
            arrow << QPoint(mid.x() - 4, mid.y() - 2) << QPoint(mid.x() + 4, mid.y() - 2)
                  << QPoint(mid.x(), mid.y() + 2);
        p->setPen(Qt::NoPen);
        p->setBrush(look.text);
        p->drawPolygon(arrow);
    }

    void contextMenuEvent(QContextMenuEvent* e) override {
        const int logical = logicalIndexAt(e->pos());
        if (!view_->ColumnFiltering() || logical < 0 || e->pos().y() < view_->bandHeight())
            return e->ignore();
        if (QMenu* m = view_->columnFilterMenu(logical)) {
            m->exec(e->globalPos());
            m->deleteLater();
        }
    }

    // Clicks on a band caption are not clicks on a column: they neither sort nor select.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->position().y() < view_->bandHeight()) return e->accept();
        QHeaderView::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->position().y() < view_->bandHeight()) return e->accept();
        QHeaderView::mouseReleaseEvent(e);
    }

private:
    // The band is painted whole, clipped to this section, so its caption centres over all of
    // its columns however many sections a repaint covers.
    void paintBandPart(QPainter* p, const QRect& part, const GridColumn& c) const {
        const GridBand* b = c.Band();
        const TcxStyle* st = b && b->Styles.Header ? b->Styles.Header : view_->sheet_.BandHeader;
        if (!st) st = view_->sheet_.Header;
        const PartLook look = lookOf(st, *this);
        if (!b || !b->Visible()) return paintPart(p, part, look, {}, {});
        int first = INT_MAX, last = INT_MIN;
        for (int i = 0; i < view_->columnCountAll(); ++i) {
            if (view_->column(i).Band() != b || isSectionHidden(i)) continue;
            const int x = sectionViewportPosition(i);
            first = std::min(first, x);
            last = std::max(last, x + sectionSize(i));
        }
        if (first > last) return;
        p->save();
        p->setClipRect(part, Qt::IntersectClip);
        paintPart(p, QRect(first, part.top(), last - first, part.height()), look, b->Caption(),
                  Qt::AlignCenter);
        p->restore();
    }

    GridView* view_;
};

// The footer row beneath the rows: each summary under its column, scrolled with the columns.
class GridFooter : public QWidget {
public:
    explicit GridFooter(GridView* view) : QWidget(view), view_(view) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const PartLook look = lookOf(view_->sheet_.Footer, *this);
        p.fillRect(rect(), look.back);
        const QHeaderView* h = view_->horizontalHeader();
        std::vector<bool> taken(size_t(view_->columnCountAll()), false);
        for (const FooterSummary& s : view_->summaries_)
            taken[size_t(s.Column->Index())] = true;
        for (int i = 0; i < view_->footerSummaryCount(); ++i) {
            const FooterSummary& s = view_->summaries_[size_t(i)];
            const int col = s.Column->Index();
            if (h->isSectionHidden(col)) continue;
            QRect cell(h->sectionViewportPosition(col), 0, h->sectionSize(col), height());
            const QString text = view_->footerText(i);
            // A figure wider than its column spills over the empty footer cells beside it, on the
            // side its alignment leaves free, rather than be cut.
            const int needed = QFontMetrics(look.font).horizontalAdvance(text) + 2 * kCellPadding + 2;
            const int step = s.Alignment & Qt::AlignRight ? -1 : 1;
            for (int next = h->visualIndex(col) + step;
                 cell.width() < needed && next >= 0 && next < h->count(); next += step) {
                const int logical = h->logicalIndex(next);
                if (h->isSectionHidden(logical)) continue;
                if (logical < int(taken.size()) && taken[size_t(logical)]) break;
                if (step > 0)
                    cell.setRight(cell.right() + h->sectionSize(logical));
                else
                    cell.setLeft(cell.left() - h->sectionSize(logical));
            }
            paintPart(&p, cell, look, text, s.Alignment);
        }
    }

private:
    GridView* view_;
};

// --- the view -------------------------------------------------------------------------------

void SetReadsOnly(QAction* action) {
    action->setProperty("readsOnly", true);
}

bool ReadsOnly(const QAction* action) {
    return action->property("readsOnly").toBool();
}

GridView::GridView(QWidget* parent)
    : QTableView(parent), model_(new GridModel(this)), header_(new GridHeader(this)),
      footer_(new GridFooter(this)), changingActions_(new QActionGroup(this)) {
    changingActions_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    setHorizontalHeader(header_);
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    header_->setSectionsClickable(true);
    header_->setSortIndicatorShown(true);
    header_->setSortIndicator(-1, Qt::AscendingOrder);
    header_->setHighlightSections(false);
    header_->setStretchLastSection(false);
    footer_->hide();

    model_->onColumnLayout = [this](int column) { applyColumnLayout(column); };
    model_->onSummariesStale = [this] {
        summariesStale_ = true;
        footer_->update();
    };
    model_->onCursorMoved = [this] { followCursor(); };
    model_->onUpdateRecord = [this] { commitEditor(); };
    // Posted or cancelled: what an open editor still holds is either written or dropped.
    model_->onEditEnded = [this] {
        if (editor_) closeEditor(editor_, QAbstractItemDelegate::NoHint);
    };
    // Rows a packet brought must count in the scroll range now, so that scrolling on reaches
    // the next packet.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { updateGeometries(); });

    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (!following_ && !model_->inDataEvent() && current.isValid()) moveCursorTo(current.row());
            });
    connect(header_, &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) { model_->sort(section, order); });
    connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (!fitting_ && logical >= 0 && logical < columnCountAll()) column(logical).width_ = size;
        header_->viewport()->update(); // band captions span sections
        footer_->update();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, [this] { footer_->update(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && OnDblClick && !readOnly_) fire(OnDblClick, this);
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && OnCellClick)
            guarded([&] { OnCellClick(*this, index.row(), column(index.column())); });
    });
}

GridView::~GridView() {
    // The model (a child) is destroyed after us; it must no longer call into this view.
    model_->onColumnLayout = nullptr;
    model_->onSummariesStale = nullptr;
    model_->onCursorMoved = nullptr;
    model_->onUpdateRecord = nullptr;
    model_->onEditEnded = nullptr;
}

GridColumn& GridView::addColumn(const QString& fieldName, const QString& caption, const QString& name) {
    GridColumn& c = model_->addColumn(fieldName, caption, name);
    applyColumnLayout(c.Index());
    return c;
}

GridBand& GridView::addBand(const QString& caption) {
    return model_->addBand(caption);
}

void GridView::applyColumnLayout(int col) {
    if (col >= 0) {
        const GridColumn& c = column(col);
        setColumnHidden(col, !c.Visible());
        // Never narrower than its caption: a cut header leaves the user guessing what it holds.
        const int width = std::max(c.Width(), captionWidth(c));
        if (c.Visible() && columnWidth(col) != width) setColumnWidth(col, width);
    }
    fitColumns();
    header_->updateGeometry();
    updateGeometries();
    header_->viewport()->update();
    footer_->update();
}

void GridView::setGridStyleSheet(const TcxGridStyleSheet& sheet) {
    sheet_ = sheet;
    QFont content = font();
    if (sheet_.Content && !sheet_.Content->FontName.isEmpty()) content = sheet_.Content->font();
    verticalHeader()->setDefaultSectionSize(QFontMetrics(content).height() + 4);
    // The header's font may have changed, and with it what each caption needs.
    for (int i = 0; i < columnCountAll(); ++i)
        applyColumnLayout(i);
    applyColumnLayout(-1);
    viewport()->update();
}

int GridView::captionWidth(const GridColumn& c) const {
    if (c.Caption().isEmpty()) return 0;
    // The caption in its header font, the sort arrow's room and the cell's padding.
    return QFontMetrics(lookOf(headerStyleOf(c), *header_).font).horizontalAdvance(c.Caption()) + 12 +
           2 * kCellPadding + 4;
}

const TcxStyle* GridView::headerStyleOf(const GridColumn& c) const {
    if (c.Styles.Header) return c.Styles.Header;
    return sheet_.Header;
}

int GridView::columnHeaderHeight() const {
    int h = QFontMetrics(lookOf(sheet_.Header, *header_).font).height();
    for (int i = 0; i < columnCountAll(); ++i)
        if (const TcxStyle* st = column(i).Styles.Header; st && !st->FontName.isEmpty())
            h = std::max(h, QFontMetrics(st->font()).height());
    return h + 8;
}

int GridView::bandHeight() const {
    const GridModel& m = *model_;
    bool any = false;
    const TcxStyle* sheetStyle = sheet_.BandHeader ? sheet_.BandHeader : sheet_.Header;
    int h = QFontMetrics(lookOf(sheetStyle, *header_).font).height();
    for (int i = 0; i < m.bandCount(); ++i) {
        const GridBand& b = m.band(i);
        if (!b.Visible()) continue;
        any = true;
        if (b.Styles.Header && !b.Styles.Header->FontName.isEmpty())
            h = std::max(h, QFontMetrics(b.Styles.Header->font()).height());
    }
    return any ? h + 8 : 0;
}

void GridView::SetFooterVisible(bool v) {
    footerVisible_ = v;
    updateGeometries();
}

FooterSummary& GridView::addFooterSummary(GridColumn& under, SummaryKind kind, const QString& format,
                                          const QString& fieldName) {
    summaries_.push_back(FooterSummary{&under, kind, fieldName, format});
    summariesStale_ = true;
    footer_->update();
    return summaries_.back();
}

QWidget* GridView::footer() const {
    return footer_;
}

void GridView::recomputeSummaries() const {
    summaryTexts_.assign(summaries_.size(), QString());
    summariesStale_ = false;
    const db::ClientDataSet* ds = model_->dataSet();
    if (!ds || !ds->Active()) return;
    for (size_t i = 0; i < summaries_.size(); ++i) {
        const FooterSummary& s = summaries_[i];
        double value = 0;
        if (s.Kind == SummaryKind::Count) {
            value = ds->RecordCount();
        } else {
            const db::Field* f = ds->FindField(s.FieldName.isEmpty() ? s.Column->FieldName() : s.FieldName);
            if (!f) continue;
            const int n = ds->RecordCount();
            for (int r = 0; r < n; ++r) {
                const QVariant v = ds->valueAt(r, f->Index());
                if (v.isValid()) value += v.toDouble();
            }
        }
        summaryTexts_[i] =
            s.Format.isEmpty() ? db::Field::floatText(value) : text::formatFloat(s.Format, value);
    }
}

QString GridView::footerText(int summary) const {
    if (summariesStale_) recomputeSummaries();
    return summary >= 0 && summary < int(summaryTexts_.size()) ? summaryTexts_[size_t(summary)] : QString();
}

CellStyle GridView::cellStyle(int row, int col) {
    const GridColumn& c = column(col);
    CellStyle s;
    s.Color = palette().color(QPalette::Base);
    s.TextColor = palette().color(QPalette::Text);
    s.Font = font();
    s.Alignment = model_->data(model_->index(row, col), Qt::TextAlignmentRole).value<Qt::Alignment>();
    if (!s.Alignment) s.Alignment = Qt::AlignLeft | Qt::AlignVCenter;
    s.Selected = row == model_->currentRow();
    s.Focused = hasFocus();
    applyStyle(s, sheet_.Content);
    applyStyle(s, row % 2 == 0 ? sheet_.ContentEven : sheet_.ContentOdd);
    if (c.Band()) applyStyle(s, c.Band()->Styles.Content);
    applyStyle(s, c.Styles.Content);
    if (s.Selected) {
        const TcxStyle* sel = s.Focused || !sheet_.Inactive ? sheet_.Selection : sheet_.Inactive;
        if (!applyStyle(s, sel)) {
            s.Color = palette().color(QPalette::Highlight);
            s.TextColor = palette().color(QPalette::HighlightedText);
        }
    }
    if (OnCustomDrawCell) {
        CellStyle drawn = s;
        try {
            OnCustomDrawCell(*this, row, c, drawn);
            s = drawn;
        } catch (...) {
            // A paint must finish; an error box raised from inside one would only come back with
            // the next paint. The cell keeps the grid's own style.
        }
    }
    return s;
}

void GridView::followCursor() {
    QItemSelectionModel* sel = selectionModel();
    if (!sel) return;
    QScopedValueRollback<bool> following(following_, true);
    const int row = model_->currentRow();
    if (row < 0 || columnCountAll() == 0) {
        sel->clear();
        return;
    }
    int col = sel->currentIndex().isValid() ? sel->currentIndex().column() : -1;
    if (col < 0 || isColumnHidden(col)) {
        col = 0;
        while (col < columnCountAll() - 1 && isColumnHidden(col))
            ++col;
    }
    const QModelIndex index = model_->index(row, col);
    if (sel->currentIndex() != index)
        sel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else if (!sel->isRowSelected(row))
        sel->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    viewport()->update();
}

void GridView::moveCursorTo(int row) {
    db::ClientDataSet* ds = dataSet();
    if (!ds || !ds->Active()) return;
    guarded([&] {
        int target = row;
        const int inserting = ds->insertRow() >= 0 ? model_->currentRow() : -1;
        if (inserting >= 0) {
            if (row == inserting) return;
            // The inserted row is posted (or dropped, when nothing was typed) on the way out;
            // a dropped row no longer stands before the target.
            const int before = model_->rowCount();
            ds->CheckBrowseMode();
            if (model_->rowCount() < before && row > inserting) --target;
        }
        ds->SetRecNo(target + 1);
    });
    // A refused post leaves the cursor where it was; so must the selection.
    followCursor();
}

void GridView::commitEditor() {
    // An editor nobody typed in holds nothing to write (and a delete also asks).
    const db::ClientDataSet* ds = dataSet();
    if (!editor_ || !editorIndex_.isValid() || !ds ||
        (ds->State() != DataSetState::Edit && ds->State() != DataSetState::Insert))
        return;
    itemDelegate()->setModelData(editor_, model_, editorIndex_);
}

void GridView::startEditing() {
    if (editorIndex_.isValid() && editorIndex_.row() == model_->currentRow())
        guarded([&] { model_->editCurrent(); });
}

void GridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                           const QList<int>& roles) {
    const int r = editorIndex_.row(), c = editorIndex_.column();
    if (!editor_ || !editorIndex_.isValid() || r < topLeft.row() || r > bottomRight.row() ||
        c < topLeft.column() || c > bottomRight.column())
        return QTableView::dataChanged(topLeft, bottomRight, roles);
    // What the user is typing stays in the editor until it is written (starting the edit alone
    // changes the row); the table would put the data set's value back into it.
    const auto part = [&](int r0, int c0, int r1, int c1) {
        if (r0 <= r1 && c0 <= c1)
            QTableView::dataChanged(model_->index(r0, c0), model_->index(r1, c1), roles);
    };
    part(topLeft.row(), topLeft.column(), r - 1, bottomRight.column());
    part(r + 1, topLeft.column(), bottomRight.row(), bottomRight.column());
    part(r, topLeft.column(), r, c - 1);
    part(r, c + 1, r, bottomRight.column());
    viewport()->update(visualRect(editorIndex_));
}

void GridView::updateGeometries() {
    if (inGeometries_) return;
    QScopedValueRollback<bool> guard(inGeometries_, true);
    const int fh = QFontMetrics(lookOf(sheet_.Footer, *footer_).font).height() + 8;
    QMargins m;
    // The table lays its header and column range out for the viewport's width. The footer's row
    // can bring the vertical scroll bar in and narrow the viewport, and the pass that would follow
    // is held back by the guard: without another one the header stays as wide as before, and
    // its last column and the total under it end under the scroll bar.
    for (int pass = 0; pass < 3; ++pass) {
        QTableView::updateGeometries();
        if (!footerVisible_) {
            footer_->hide();
            return;
        }
        const int laidOut = viewport()->width();
        m = viewportMargins();
        setViewportMargins(m.left(), m.top(), m.right(), fh);
        if (viewport()->width() == laidOut) break;
    }
    const QRect vg = viewport()->geometry();
    QHeaderView* vh = verticalHeader();
    // Hidden or not, the row header's height is what the last row is scrolled against; a hidden
    // one would lay out its viewport only when shown.
    vh->setGeometry(vg.left() - m.left(), vg.top(), m.left(), vg.height());
    if (vh->isHidden()) vh->viewport()->resize(vh->viewport()->width(), vg.height());
    footer_->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), fh);
    footer_->show();
    footer_->raise();
    // The table sized its scroll range for the taller viewport it had before the footer took
    // its row; the last rows must still scroll into view.
    const int h = vg.height();
    const int count = vh->count();
    if (verticalScrollMode() == QAbstractItemView::ScrollPerItem) {
        int fit = 0;
        for (int used = 0, r = count - 1; r >= 0; --r) {
            const int logical = vh->logicalIndex(r);
            if (vh->isSectionHidden(logical)) continue;
            used += vh->sectionSize(logical);
            if (used > h) break;
            ++fit;
        }
        fit = std::max(fit, 1);
        verticalScrollBar()->setRange(0, std::max(0, count - fit));
        verticalScrollBar()->setPageStep(fit);
    } else {
        verticalScrollBar()->setPageStep(h);
        verticalScrollBar()->setRange(0, std::max(0, vh->length() - h));
    }
    const QScrollBar* bar = verticalScrollBar();
    if (verticalScrollMode() == QAbstractItemView::ScrollPerPixel)
        vh->setOffset(bar->value());
    else if (bar->maximum() > 0 && bar->value() == bar->maximum())
        vh->setOffsetToLastSection();
    else
        vh->setOffsetToSectionPosition(bar->value());
    viewport()->update();
}

void GridView::keyPressEvent(QKeyEvent* e) {
    if (OnKeyDown) {
        int key = e->key();
        guarded([&] { OnKeyDown(this, key, e->modifiers()); });
        if (key == 0) return e->accept();
    }
    const QModelIndex at = currentIndex();
    if (e->key() == Qt::Key_F3 && at.isValid() && !columnButtonRect(at).isNull()) {
        pressColumnButton(at.column());
        return e->accept();
    }
    QTableView::keyPressEvent(e);
}

void GridView::mousePressEvent(QMouseEvent* e) {
    const QModelIndex at = indexAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && at.isValid() &&
        columnButtonRect(at).contains(e->position().toPoint())) {
        setCurrentIndex(at);
        pressColumnButton(at.column());
        return e->accept();
    }
    QTableView::mousePressEvent(e);
}

void GridView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The closed editor lives on until it is deleted later: it must not be written from again.
    if (editor == editor_) {
        editor_ = nullptr;
        editorIndex_ = QPersistentModelIndex();
    }
    QTableView::closeEditor(editor, hint);
}

bool GridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (readOnly_) return false;
    if (OnDblClick && (trigger == DoubleClicked || trigger == SelectedClicked)) return false;
    // An editor opens on the data set's current row only. Tab or Enter past the last cell moves
    // to the next row, whose post a check may refuse: the cursor stays on the refused row, and so
    // does the editor, on the same column, where what is typed is kept.
    // A mouse press first asks, with no trigger, whether the cell takes the event itself: that
    // is left alone.
    const int row = model_->currentRow();
    if (index.isValid() && row >= 0 && index.row() != row && trigger != NoEditTriggers) {
        if (event) return false;
        return QTableView::edit(model_->index(row, index.column()), trigger, event);
    }
    return QTableView::edit(index, trigger, event);
}

QRect GridView::columnButtonRect(const QModelIndex& index) const {
    if (!index.isValid() || index.column() >= columnCountAll()) return {};
    const GridColumn& c = column(index.column());
    if (!c.OnButtonClick || c.ReadOnly() || !Editing() || readOnly_ || !isEnabled() ||
        index.row() != model_->currentRow())
        return {};
    const QRect cell = visualRect(index);
    const int side = std::min(cell.height(), cell.width() / 2);
    return {cell.right() - side + 1, cell.top(), side, cell.height()};
}

void GridView::pressColumnButton(int columnIndex) {
    if (columnIndex < 0 || columnIndex >= columnCountAll()) return;
    const GridColumn& c = column(columnIndex);
    if (!c.OnButtonClick || c.ReadOnly() || !Editing() || readOnly_) return;
    if (editor_) closeEditor(editor_, QAbstractItemDelegate::NoHint);
    guarded([&] { c.OnButtonClick(); });
    viewport()->update();
}

void GridView::SetReadOnly(bool r) {
    if (r == readOnly_) return;
    readOnly_ = r;
    // An editor already open goes with what it holds: nothing more reaches the row through it.
    if (r && editor_) closeEditor(editor_, QAbstractItemDelegate::NoHint);
    changingActions_->setEnabled(!r);
    viewport()->update();
}

void GridView::SetColumnAutoWidth(bool on) {
    if (on == autoWidth_) return;
    autoWidth_ = on;
    if (on) return fitColumns();
    QScopedValueRollback<bool> guard(fitting_, true);
    for (int i = 0; i < columnCountAll(); ++i)
        if (column(i).Visible()) setColumnWidth(i, std::max(column(i).Width(), captionWidth(column(i))));
}

void GridView::fitColumns() {
    if (!autoWidth_ || fitting_) return;
    QScopedValueRollback<bool> guard(fitting_, true);
    std::vector<int> shown, widths, floors;
    int excess = -viewport()->width();
    for (int i = 0; i < columnCountAll(); ++i) {
        const GridColumn& c = column(i);
        if (!c.Visible()) continue;
        shown.push_back(i);
        floors.push_back(std::max(captionWidth(c), 40));
        widths.push_back(std::max(c.Width(), floors.back()));
        excess += widths.back();
    }
    while (excess > 0) {
        size_t widest = widths.size();
        for (size_t j = 0; j < widths.size(); ++j)
            if (widths[j] > floors[j] && (widest == widths.size() || widths[j] > widths[widest])) widest = j;
        if (widest == widths.size()) break;
        --widths[widest];
        --excess;
    }
    for (size_t j = 0; j < shown.size(); ++j)
        if (columnWidth(shown[j]) != widths[j]) setColumnWidth(shown[j], widths[j]);
}

bool GridView::viewportEvent(QEvent* e) {
    const bool handled = QTableView::viewportEvent(e);
    if (e->type() == QEvent::Resize) fitColumns();
    return handled;
}

void GridView::actionEvent(QActionEvent* e) {
    QTableView::actionEvent(e);
    QAction* a = e->action();
    if (e->type() == QEvent::ActionAdded && !ReadsOnly(a) && !a->actionGroup())
        changingActions_->addAction(a);
    else if (e->type() == QEvent::ActionRemoved && a->actionGroup() == changingActions_)
        changingActions_->removeAction(a);
}

void GridView::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    viewport()->update();
}

void GridView::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    viewport()->update();
}

void GridView::SetColumnFiltering(bool on) {
    columnFiltering_ = on;
    if (!on && !columnFilters_.empty()) clearColumnFilters();
}

std::vector<db::FilterCondition> GridView::columnFilterConditions() const {
    std::vector<db::FilterCondition> out;
    for (const auto& [field, value] : columnFilters_) {
        db::FilterCondition c;
        c.field = field;
        c.op = value.isNull() ? db::FilterCondition::IsNull : db::FilterCondition::Equal;
        c.value = value;
        c.caseInsensitive = false;
        out.push_back(c);
    }
    return out;
}

void GridView::setColumnFilter(int columnIndex, const QVariant& value) {
    const QString field = column(columnIndex).FieldName();
    if (!value.isValid())
        columnFilters_.erase(field);
    else
        columnFilters_[field] = value;
    columnFiltersChanged();
}

void GridView::clearColumnFilters() {
    columnFilters_.clear();
    columnFiltersChanged();
}

void GridView::columnFiltersChanged() {
    header_->viewport()->update();
    if (OnColumnFilterChanged) return (void)fire(OnColumnFilterChanged, this);
    db::ClientDataSet* cds = dataSet();
    if (!cds || !cds->Active()) return;
    db::Filter f;
    f.conditions = columnFilterConditions();
    guarded([&] {
        cds->SetFilter(f);
        cds->SetFiltered(!f.empty());
    });
}

QMenu* GridView::columnFilterMenu(int columnIndex) {
    db::ClientDataSet* cds = dataSet();
    if (!cds || !cds->Active() || columnIndex < 0 || columnIndex >= columnCountAll()) return nullptr;
    const GridColumn& c = column(columnIndex);
    db::Field* f = cds->FindField(c.FieldName());
    if (!f) return nullptr;
    // The values of the rows shown, each once, in their display order; a long list is cut, as
    // no one picks from thousands of entries.
    constexpr int kMaxValues = 500;
    std::map<QString, QVariant> values;
    for (int r = 0; r < cds->RecordCount() && int(values.size()) < kMaxValues; ++r) {
        const QVariant v = cds->valueAt(r, f->Index());
        values.emplace(v.isValid() ? f->DisplayText(v, c.DisplayFormat()) : QString(), v);
    }
    auto* menu = new QMenu(this);
    auto* all = menu->addAction(QStringLiteral("(Todos)"));
    QObject::connect(all, &QAction::triggered, this,
                     [this, columnIndex] { setColumnFilter(columnIndex, {}); });
    const auto current = columnFilters_.find(c.FieldName());
    for (const auto& [text, v] : values) {
        auto* a = menu->addAction(text.isEmpty() ? QStringLiteral("(Vazios)") : text);
        a->setCheckable(true);
        a->setChecked(current != columnFilters_.end() && current->second == v);
        // A Null row is chosen with an empty, valid value: "no filter" is the invalid one.
        const QVariant chosen = v.isValid() ? v : QVariant(QString());
        QObject::connect(a, &QAction::triggered, this,
                         [this, columnIndex, chosen] { setColumnFilter(columnIndex, chosen); });
    }
    return menu;
}

} // namespace platform::ui
