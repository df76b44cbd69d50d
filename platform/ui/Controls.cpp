#include "platform/ui/Controls.h"

#include "platform/ui/Modal.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTabBar>
#include <QWheelEvent>
#include <climits>
#include <utility>

namespace platform::ui {

void refuseExit(QWidget* control) {
    control->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(control)) e->selectAll();
}

QColor clWindow() {
    return QApplication::palette().color(QPalette::Base);
}
QColor clMenu() {
    return QApplication::palette().color(QPalette::Window);
}

namespace {

// Controls with an editing area paint it with Base; panels and the like paint their face.
bool paintsBase(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

void showReadOnly(QWidget* w, bool readOnly) {
    SetColor(w, readOnly ? clMenu() : clWindow());
}

} // namespace

void SetColor(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    if (paintsBase(w)) {
        p.setColor(QPalette::Base, c);
    } else {
        p.setColor(QPalette::Window, c);
        w->setAutoFillBackground(true);
    }
    w->setPalette(p);
}

QColor Color(const QWidget* w) {
    return w->palette().color(paintsBase(w) ? QPalette::Base : QPalette::Window);
}

// --- edits ------------------------------------------------------------------------------------

TEdit::TEdit(QWidget* parent) : TWinControl<QLineEdit>(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] { doChange(); });
}

QChar TEdit::filterChar(QChar c) {
    if (CharCase == ecUpperCase) return c.toUpper();
    if (CharCase == ecLowerCase) return c.toLower();
    return c;
}

void TEdit::changeEvent(QEvent* e) {
    TWinControl<QLineEdit>::changeEvent(e);
    if (e->type() == QEvent::ReadOnlyChange) showReadOnly(this, isReadOnly());
}

void TEdit::mouseReleaseEvent(QMouseEvent* e) {
    TWinControl<QLineEdit>::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) doClick();
}

TMaskEdit::TMaskEdit(QWidget* parent) : TWinControl<QLineEdit>(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] { doChange(); });
}

void TMaskEdit::changeEvent(QEvent* e) {
    TWinControl<QLineEdit>::changeEvent(e);
    if (e->type() == QEvent::ReadOnlyChange) showReadOnly(this, isReadOnly());
}

TMemo::TMemo(QWidget* parent) : TWinControl<QPlainTextEdit>(parent) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { doChange(); });
}

void TMemo::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::ControlModifier) {
        // Typed as a plain tab, through the same character handlers as any other key.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), e->isAutoRepeat());
        TWinControl<QPlainTextEdit>::keyPressEvent(&tab);
        return e->accept();
    }
    TWinControl<QPlainTextEdit>::keyPressEvent(e);
}

int TMemo::room() const {
    if (maxLength_ <= 0) return INT_MAX;
    const int selected = int(textCursor().selectedText().size());
    return std::max(0, maxLength_ - int(toPlainText().size()) + selected);
}

QChar TMemo::filterChar(QChar c) {
    const bool adds = c.isPrint() || c == u'\t' || c == u'\r';
    return adds && room() <= 0 ? QChar() : c;
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    const int fits = room();
    if (fits == INT_MAX || !source->hasText()) return TWinControl<QPlainTextEdit>::insertFromMimeData(source);
    QString t = source->text();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.size() > fits) t.truncate(fits);
    if (!t.isEmpty()) insertPlainText(t);
}

void TMemo::SetText(const QString& t) {
    if (t == toPlainText()) return;
    const bool was = loading_;
    loading_ = true;
    setPlainText(t);
    loading_ = was;
}

void TMemo::changeEvent(QEvent* e) {
    TWinControl<QPlainTextEdit>::changeEvent(e);
    if (e->type() == QEvent::ReadOnlyChange) showReadOnly(this, isReadOnly());
}

// --- lists and boxes --------------------------------------------------------------------------

TComboBox::TComboBox(QWidget* parent, TComboBoxStyle style) : TWinControl<QComboBox>(parent) {
    setEditable(style == csDropDown);
    connect(this, &QComboBox::activated, this, [this] { userSelected(); });
    if (style == csDropDown) connect(this, &QComboBox::editTextChanged, this, [this] { doChange(); });
}

QStringList TComboBox::Items() const {
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void TComboBox::SetItems(const QStringList& items) {
    clear();
    addItems(items);
}

void TComboBox::userSelected() {
    doClick();
    // An editable box already told of the new text.
    if (!isEditable()) doChange();
}

TCheckBox::TCheckBox(const QString& caption, QWidget* parent) : TWinControl<QCheckBox>(caption, parent) {
    connect(this, &QCheckBox::toggled, this, [this] {
        // Only the toggle of the click itself: what userToggled shows again is no longer the user's.
        if (std::exchange(byUser_, false)) userToggled();
        doClick();
    });
}

void TCheckBox::nextCheckState() {
    if (!allowUserToggle()) return;
    byUser_ = true;
    QCheckBox::nextCheckState();
    byUser_ = false;
}

TButton::TButton(const QString& caption, QWidget* parent) : TWinControl<QPushButton>(caption, parent) {
    // Enter moves between controls on the module's forms; only an explicit default button takes it.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { doClick(); });
}

void TButton::doClick() {
    if (!fire(OnClick, this)) return;
    if (ModalResult != 0) endModal(window(), ModalResult);
}

TSpeedButton::TSpeedButton(QWidget* parent) : TWinControl<QToolButton>(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(this, &QToolButton::clicked, this, [this] { doClick(); });
}

void TSpeedButton::SetCaption(const QString& c) {
    setText(c);
    updateStyle();
}

void TSpeedButton::SetGlyph(const QPixmap& glyph, const QPixmap& disabledGlyph) {
    QIcon icon(glyph);
    if (!disabledGlyph.isNull()) icon.addPixmap(disabledGlyph, QIcon::Disabled);
    setIcon(icon);
    if (!glyph.isNull()) setIconSize(glyph.size());
    updateStyle();
}

void TSpeedButton::SetNavyBoldCaption(bool on) {
    QFont f = font();
    f.setBold(on);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::ButtonText,
               on ? QColor(0, 0, 128) : QApplication::palette().color(QPalette::ButtonText));
    setPalette(p);
}

void TSpeedButton::updateStyle() {
    if (icon().isNull())
        setToolButtonStyle(Qt::ToolButtonTextOnly);
    else
        setToolButtonStyle(text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextUnderIcon);
}

// --- radio groups -----------------------------------------------------------------------------

TCustomRadioGroup::TCustomRadioGroup(const QString& caption, QWidget* parent)
    : TWinControl<QGroupBox>(caption, parent), group_(new QButtonGroup(this)), grid_(new QGridLayout(this)) {
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { userPicked(id); });
}

TCustomRadioGroup::~TCustomRadioGroup() {
    // The buttons go with the group box; they must not report focus changes on their way out.
    for (QWidget* b : buttons_)
        b->removeEventFilter(this);
}

QStringList TCustomRadioGroup::Items() const {
    QStringList out;
    for (QWidget* b : buttons_)
        out << static_cast<QRadioButton*>(b)->text();
    return out;
}

void TCustomRadioGroup::SetItems(const QStringList& captions) {
    clearButtons();
    for (const QString& c : captions)
        addButton(c);
}

void TCustomRadioGroup::clearButtons() {
    for (QWidget* b : buttons_) {
        b->removeEventFilter(this);
        delete b;
    }
    buttons_.clear();
    itemIndex_ = -1;
}

void TCustomRadioGroup::addButton(const QString& caption) {
    auto* b = new QRadioButton(caption, this);
    group_->addButton(b, int(buttons_.size()));
    b->installEventFilter(this);
    buttons_.push_back(b);
    layoutButtons();
}

void TCustomRadioGroup::SetColumns(int n) {
    columns_ = std::max(1, n);
    layoutButtons();
}

void TCustomRadioGroup::layoutButtons() {
    // Items run down the columns, as the module's groups are drawn.
    const int n = int(buttons_.size());
    const int rows = (n + columns_ - 1) / columns_;
    for (int i = 0; i < n; ++i) {
        grid_->removeWidget(buttons_[size_t(i)]);
        grid_->addWidget(buttons_[size_t(i)], rows ? i % rows : 0, rows ? i / rows : 0);
    }
}

void TCustomRadioGroup::SetItemIndex(int i) {
    if (i < -1 || i >= int(buttons_.size())) i = -1;
    if (i == itemIndex_) return;
    choose(i);
}

void TCustomRadioGroup::choose(int i) {
    const bool changed = i != itemIndex_;
    itemIndex_ = i;
    // No item chosen means no button checked, which an exclusive group does not allow by itself.
    group_->setExclusive(false);
    for (int k = 0; k < int(buttons_.size()); ++k)
        static_cast<QRadioButton*>(buttons_[size_t(k)])->setChecked(k == i);
    group_->setExclusive(true);
    if (changed) doChange();
}

void TCustomRadioGroup::userPicked(int i) {
    choose(i);
    doClick();
}

bool TCustomRadioGroup::eventFilter(QObject* watched, QEvent* e) {
    // The group is entered and left as a whole, not button by button.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        QWidget* other = e->type() == QEvent::FocusOut ? QApplication::focusWidget() : nullptr;
        const bool within = other && isAncestorOf(other);
        if (isControlFocusMove(reason) && !within) {
            if (e->type() == QEvent::FocusIn && !entered_) {
                entered_ = true;
                doEnter();
            } else if (e->type() == QEvent::FocusOut && entered_) {
                entered_ = false;
                doExit();
            }
        }
    }
    return TWinControl<QGroupBox>::eventFilter(watched, e);
}

void TcxRadioGroup::SetItems(const std::vector<TcxRadioGroupItem>& items) {
    clearButtons();
    items_ = items;
    for (const auto& it : items_)
        addButton(it.Caption);
}

QVariant TcxRadioGroup::EditValue() const {
    const int i = ItemIndex();
    return i >= 0 && i < int(items_.size()) ? items_[size_t(i)].Value : QVariant();
}

void TcxRadioGroup::SetEditValue(const QVariant& v) {
    int found = -1;
    if (v.isValid())
        for (int i = 0; i < int(items_.size()) && found < 0; ++i)
            if (items_[size_t(i)].Value.toString() == v.toString()) found = i;
    SetItemIndex(found);
}

// --- spin edit, containers ----------------------------------------------------------------------

TcxSpinEdit::TcxSpinEdit(QWidget* parent) : TWinControl<QSpinBox>(parent) {
    setAlignment(Qt::AlignRight);
    connect(this, &QSpinBox::valueChanged, this, [this] { doChange(); });
}

TPanel::TPanel(QWidget* parent) : TWinControl<QFrame>(parent) {
    setFrameShape(QFrame::StyledPanel);
}

TGroupBox::TGroupBox(const QString& caption, QWidget* parent) : TWinControl<QGroupBox>(caption, parent) {}

// --- page control -------------------------------------------------------------------------------

namespace {

// Asks the page control before the user's mouse, keys or wheel move to another tab.
class PageTabBar : public QTabBar {
public:
    PageTabBar(QWidget* parent, std::function<bool()> allow) : QTabBar(parent), allow_(std::move(allow)) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        const int i = tabAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && i >= 0 && i != currentIndex() && !allow_()) return e->accept();
        QTabBar::mousePressEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (!allow_()) return e->accept();
            break;
        default:
            break;
        }
        QTabBar::keyPressEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override {
        if (!allow_()) return e->accept();
        QTabBar::wheelEvent(e);
    }

private:
    std::function<bool()> allow_;
};

} // namespace

TPageControl::TPageControl(QWidget* parent) : TWinControl<QTabWidget>(parent) {
    setTabBar(new PageTabBar(this, [this] { return allowChange(); }));
    connect(this, &QTabWidget::currentChanged, this, [this] {
        if (!byCode_) doChange();
    });
}

bool TPageControl::allowChange() {
    if (!OnChanging) return true;
    bool allow = true;
    return guarded([&] { OnChanging(this, allow); }) && allow;
}

void TPageControl::keyPressEvent(QKeyEvent* e) {
    const bool pageKey = (e->modifiers() & Qt::ControlModifier) &&
                         (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab ||
                          e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown);
    if (pageKey && !allowChange()) return e->accept();
    TWinControl<QTabWidget>::keyPressEvent(e);
}

TTabSheet* TPageControl::Pages(int i) const {
    return dynamic_cast<TTabSheet*>(widget(i));
}

TTabSheet* TPageControl::ActivePage() const {
    return dynamic_cast<TTabSheet*>(currentWidget());
}

void TPageControl::SetActivePage(TTabSheet* page) {
    SetActivePageIndex(indexOf(page));
}

void TPageControl::SetActivePageIndex(int i) {
    const bool was = byCode_;
    byCode_ = true;
    setCurrentIndex(i);
    byCode_ = was;
}

TTabSheet::TTabSheet(TPageControl* pageControl, const QString& caption)
    : TWinControl<QWidget>(pageControl), pageControl_(pageControl) {
    const bool was = pageControl_->byCode_;
    pageControl_->byCode_ = true;
    pageControl_->addTab(this, caption);
    pageControl_->byCode_ = was;
}

int TTabSheet::PageIndex() const {
    return pageControl_->indexOf(const_cast<TTabSheet*>(this));
}

QString TTabSheet::Caption() const {
    return pageControl_->tabText(PageIndex());
}

void TTabSheet::SetCaption(const QString& c) {
    pageControl_->setTabText(PageIndex(), c);
}

bool TTabSheet::TabVisible() const {
    return pageControl_->isTabVisible(PageIndex());
}

void TTabSheet::SetTabVisible(bool v) {
    const bool was = pageControl_->byCode_;
    pageControl_->byCode_ = true;
    pageControl_->setTabVisible(PageIndex(), v);
    pageControl_->byCode_ = was;
}

} // namespace platform::ui
