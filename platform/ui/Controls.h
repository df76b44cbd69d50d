#pragma once
// The plain controls the forms place. Each carries the name of the kind the module's behaviour
// depends on (HabilitaControles and the filter panel tell controls apart by class), and every one
// offers the same single, replaceable handlers, public so that a component can save a control's
// handler, install its own and call the saved one.
#include "platform/ui/Events.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVariant>
#include <stdexcept>
#include <vector>

class QButtonGroup;
class QGridLayout;

namespace platform::ui {

// A value typed into a control that cannot become what the control holds (an impossible date).
// The message is the text the user sees.
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The two background colours of the system the forms speak of: editable fields in the window
// colour, read-only ones in the menu colour.
QColor clWindow();
QColor clMenu();
// The background of a control's editing area (of a panel: its face).
void SetColor(QWidget* w, const QColor& c);
QColor Color(const QWidget* w);

// Another window or a popup taking the focus is not the user moving between controls; the
// module's enter and exit handlers only see the latter.
inline bool isControlFocusMove(Qt::FocusReason r) {
    return r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason;
}

// A value the field refused as the user left the control: the user is sent back to it, with
// what was typed still there and selected, to correct it.
void refuseExit(QWidget* control);

template <class Base> class TWinControl : public Base {
public:
    using Base::Base;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnChange;

    // What a click of the user runs, for code that "presses" the control.
    void Click() { doClick(); }

protected:
    virtual void doEnter() { fire(OnEnter, this); }
    virtual void doExit() { fire(OnExit, this); }
    virtual void doClick() { fire(OnClick, this); }
    virtual void doChange() { fire(OnChange, this); }
    // The control's own say on a typed character, after OnKeyPress: the character to use, or a
    // null QChar to drop it.
    virtual QChar filterChar(QChar c) { return c; }

    void focusInEvent(QFocusEvent* e) override {
        Base::focusInEvent(e);
        if (isControlFocusMove(e->reason())) doEnter();
    }
    void focusOutEvent(QFocusEvent* e) override {
        Base::focusOutEvent(e);
        if (isControlFocusMove(e->reason())) doExit();
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        Base::mouseDoubleClickEvent(e);
        fire(OnDblClick, this);
    }
    void keyPressEvent(QKeyEvent* e) override {
        int key = e->key();
        if (OnKeyDown) {
            // A failing handler stops the key as a swallowed one would.
            const bool ran = guarded([&] { OnKeyDown(this, key, e->modifiers()); });
            if (!ran || (key == 0 && e->key() != 0)) return e->accept();
        }
        // Selecting and copying change nothing: no character handler may take them for a
        // typed control character (Ctrl+A arrives as character 1).
        if (e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Copy))
            return Base::keyPressEvent(e);
        const QString text = e->text();
        if (text.size() != 1) return passKey(e, key, text);
        QChar c = text.at(0);
        if (OnKeyPress && !guarded([&] { OnKeyPress(this, c); })) return e->accept();
        if (!c.isNull()) c = filterChar(c);
        if (c.isNull()) return e->accept();
        passKey(e, key, QString(c));
    }

private:
    void passKey(QKeyEvent* e, int key, const QString& text) {
        if (key == e->key() && text == e->text()) return Base::keyPressEvent(e);
        // A replaced character is inserted as typed text; its key code no longer applies.
        QKeyEvent replaced(e->type(), text == e->text() ? key : 0, e->modifiers(), text, e->isAutoRepeat());
        Base::keyPressEvent(&replaced);
        e->setAccepted(replaced.isAccepted());
    }
};

// The common base of the edits (memos, masked and numeric edits): HabilitaControles enables or
// disables them, where plain and data-aware edits only become read-only.
class TCustomEdit {
public:
    virtual ~TCustomEdit() = default;
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TEdit : public TWinControl<QLineEdit>, public TCustomEdit {
public:
    explicit TEdit(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    void SetText(const QString& t) { setText(t); }
    bool ReadOnly() const { return isReadOnly(); }
    // Data-aware edits keep their own wish apart from what the field allows.
    virtual void SetReadOnly(bool r) { setReadOnly(r); }
    TEditCharCase CharCase = ecNormal;

protected:
    QChar filterChar(QChar c) override;
    void changeEvent(QEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// An edit with an input mask ("99/99/9999", "999.999.999-99").
class TMaskEdit : public TWinControl<QLineEdit>, public TCustomEdit {
public:
    explicit TMaskEdit(QWidget* parent = nullptr);
    QString EditMask() const { return inputMask(); }
    void SetEditMask(const QString& m) { setInputMask(m); }

protected:
    void changeEvent(QEvent* e) override;
};

// Tab leaves a memo for the next control, as on every edit of a form; Ctrl+Tab types a tab.
// MaxLength (0: none) is the most characters it takes, typed, pasted or dropped.
class TMemo : public TWinControl<QPlainTextEdit>, public TCustomEdit {
public:
    explicit TMemo(QWidget* parent = nullptr);
    QString Text() const { return toPlainText(); }
    void SetText(const QString& t);
    bool ReadOnly() const { return isReadOnly(); }
    virtual void SetReadOnly(bool r) { setReadOnly(r); }
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n) { maxLength_ = std::max(0, n); }

protected:
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    QChar filterChar(QChar c) override;
    void insertFromMimeData(const QMimeData* source) override;
    // How many more characters fit in place of the selection; INT_MAX without a limit.
    int room() const;
    int maxLength_ = 0;
    // Text the control sets itself (data shown) is not a change of the user.
    bool loading_ = false;
};

class TComboBox : public TWinControl<QComboBox> {
public:
    enum TComboBoxStyle { csDropDown, csDropDownList };
    explicit TComboBox(QWidget* parent = nullptr, TComboBoxStyle style = csDropDownList);
    QStringList Items() const;
    void SetItems(const QStringList& items);
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int i) { setCurrentIndex(i); }
    QString Text() const { return currentText(); }
    void SetDropDownCount(int n) { setMaxVisibleItems(n); }

protected:
    // The user picked an item from the list.
    virtual void userSelected();
};

class TCheckBox : public TWinControl<QCheckBox> {
public:
    explicit TCheckBox(const QString& caption = {}, QWidget* parent = nullptr);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool c) { setChecked(c); }

protected:
    // A click of the user asks first; a refused toggle leaves the box as it was.
    virtual bool allowUserToggle() { return true; }
    // The user changed the box; runs before OnClick, which follows every change of the box.
    virtual void userToggled() {}
    void nextCheckState() override;

private:
    bool byUser_ = false;
};

class TButton : public TWinControl<QPushButton> {
public:
    explicit TButton(const QString& caption = {}, QWidget* parent = nullptr);
    // Closes the modal window holding the button with this result after OnClick (0: none).
    int ModalResult = 0;
    void SetDefault(bool d) { setDefault(d); }

protected:
    void doClick() override;
};

// A flat tool button of a form's toolbar: never takes the focus (so pressing it does not make
// the edit being typed in lose it), caption under its glyph.
class TSpeedButton : public TWinControl<QToolButton> {
public:
    explicit TSpeedButton(QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString& c);
    // The picture shown while enabled and, when given, the one shown while disabled.
    void SetGlyph(const QPixmap& glyph, const QPixmap& disabledGlyph = {});
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& h) { setToolTip(h); }
    // The toolbar look of the module's forms: navy, bold caption.
    void SetNavyBoldCaption(bool on);

private:
    void updateStyle();
};

// Radio items in columns. The plain group holds captions; the DevExpress kind gives each item a
// value. OnClick runs when the user picks an item; OnChange whenever the chosen item changes.
class TCustomRadioGroup : public TWinControl<QGroupBox> {
public:
    explicit TCustomRadioGroup(const QString& caption = {}, QWidget* parent = nullptr);
    ~TCustomRadioGroup() override;

    QStringList Items() const;
    void SetItems(const QStringList& captions);
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int i);
    int Columns() const { return columns_; }
    void SetColumns(int n);

protected:
    void addButton(const QString& caption);
    void clearButtons();
    // The user picked item i; the default chooses it and runs OnClick.
    virtual void userPicked(int i);
    // Makes i the chosen item (-1: none) and the buttons show it.
    void choose(int i);
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void layoutButtons();
    QButtonGroup* group_;
    QGridLayout* grid_;
    std::vector<QWidget*> buttons_;
    int itemIndex_ = -1;
    int columns_ = 1;
    bool entered_ = false;
};

class TRadioGroup : public TCustomRadioGroup {
public:
    using TCustomRadioGroup::TCustomRadioGroup;
};

struct TcxRadioGroupItem {
    QString Caption;
    QVariant Value;
};

class TcxRadioGroup : public TCustomRadioGroup {
public:
    using TCustomRadioGroup::TCustomRadioGroup;
    void SetItems(const std::vector<TcxRadioGroupItem>& items);
    const std::vector<TcxRadioGroupItem>& ItemsWithValues() const { return items_; }
    // The value of the chosen item; Null when none is chosen.
    QVariant EditValue() const;
    // Chooses the first item whose value equals v (none when no item does).
    void SetEditValue(const QVariant& v);

protected:
    std::vector<TcxRadioGroupItem> items_;
};

class TcxSpinEdit : public TWinControl<QSpinBox> {
public:
    explicit TcxSpinEdit(QWidget* parent = nullptr);
    int Value() const { return value(); }
    void SetValue(int v) { setValue(v); }
    void SetMinMax(int min, int max) { setRange(min, max); }
};

class TPanel : public TWinControl<QFrame> {
public:
    explicit TPanel(QWidget* parent = nullptr);
};

class TGroupBox : public TWinControl<QGroupBox> {
public:
    explicit TGroupBox(const QString& caption = {}, QWidget* parent = nullptr);
};

class TPageControl;

class TTabSheet : public TWinControl<QWidget> {
public:
    // Added as the last page of pageControl.
    explicit TTabSheet(TPageControl* pageControl, const QString& caption = {});
    TPageControl* PageControl() const { return pageControl_; }
    int PageIndex() const;
    QString Caption() const;
    void SetCaption(const QString& c);
    bool TabVisible() const;
    void SetTabVisible(bool v);

private:
    TPageControl* pageControl_;
};

// Pages on tabs. OnChanging may refuse a page change the user asks for; OnChange runs after the
// user changed the page. Pages chosen by code run neither, as the forms expect.
class TPageControl : public TWinControl<QTabWidget> {
public:
    explicit TPageControl(QWidget* parent = nullptr);
    std::function<void(QObject* Sender, bool& AllowChange)> OnChanging;

    int PageCount() const { return count(); }
    TTabSheet* Pages(int i) const;
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int i);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    friend class TTabSheet;
    bool allowChange();
    bool byCode_ = false;
};

} // namespace platform::ui
