#include "platform/ui/DataControls.h"

#include <QLineEdit>
#include <QPixmap>

namespace platform::ui {

namespace {

// Characters that change the text and so need the data set in edit mode first: asking before
// the key lands matters when editing an empty data set inserts a row and shows it afresh.
bool changesText(QChar c, bool multiLine = false) {
    return c.isPrint() || c == u'\b' || (multiLine && c == u'\r');
}

bool isEscape(QChar c) {
    return c.unicode() == 0x1b;
}

} // namespace

// --- TDBEdit ----------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent) : TDataEdit<TEdit>(parent) {
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] { Field()->SetValue(text()); };
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Pasted or dropped text did not pass through the keys.
        if (!link_.beginEdit()) return link_.reset();
        link_.setModified();
    });
}

void TDBEdit::showField() {
    const db::Field* f = Field();
    // While the user is in the control, the plain value: a display format need not read back.
    const QString t = !f ? QString() : hasFocus() ? f->AsString() : f->DisplayText();
    setMaxLength(f && db::isTextType(f->DataType()) && f->Size() > 0 ? f->Size() : 32767);
    if (t != text()) setText(t);
}

QChar TDBEdit::filterChar(QChar c) {
    c = TEdit::filterChar(c);
    if (isEscape(c) && link_.modified()) {
        link_.reset();
        selectAll();
        return {};
    }
    if (changesText(c) && !isReadOnly() && !link_.beginEdit()) return {};
    return c;
}

void TDBEdit::doEnter() {
    if (!link_.modified()) showField();
    TEdit::doEnter();
}

void TDBEdit::doExit() {
    // A refused value stops the exit: the user is back in the control with what was typed.
    if (!guarded([this] { link_.updateRecord(); })) return refuseExit(this);
    showField();
    TEdit::doExit();
}

// --- TDBMemo ----------------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* parent) : TDataEdit<TMemo>(parent) {
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] { Field()->SetValue(toPlainText()); };
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (loading_ || link_.modified()) return;
        if (!link_.beginEdit()) return link_.reset();
        link_.setModified();
    });
}

void TDBMemo::showField() {
    const db::Field* f = Field();
    // No more than the column holds can be typed: the database would refuse the row at the save.
    SetMaxLength(f && db::isTextType(f->DataType()) && f->Size() > 0 ? f->Size() : 0);
    SetText(f ? f->AsString() : QString());
}

QChar TDBMemo::filterChar(QChar c) {
    c = TMemo::filterChar(c);
    if (changesText(c, true) && !isReadOnly() && !link_.beginEdit()) return {};
    return c;
}

void TDBMemo::doExit() {
    if (!guarded([this] { link_.updateRecord(); })) return refuseExit(this);
    TMemo::doExit();
}

// --- TDBText ----------------------------------------------------------------------------------

TDBText::TDBText(QWidget* parent) : TWinControl<QLabel>(parent) {
    link_.onDataChange = [this] {
        const db::Field* f = Field();
        setText(f ? f->DisplayText() : QString());
    };
}

// --- TDBCheckBox ------------------------------------------------------------------------------

namespace {

QStringList alternatives(const QString& values) {
    return values.split(u';');
}

} // namespace

TDBCheckBox::TDBCheckBox(const QString& caption, QWidget* parent) : TCheckBox(caption, parent) {
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] {
        Field()->SetValue(alternatives(isChecked() ? valueChecked_ : valueUnchecked_).constFirst());
    };
}

void TDBCheckBox::SetValueChecked(const QString& v) {
    valueChecked_ = v;
    showField();
}

void TDBCheckBox::SetValueUnchecked(const QString& v) {
    valueUnchecked_ = v;
    showField();
}

void TDBCheckBox::showField() {
    const db::Field* f = Field();
    const QString v = f ? f->AsString() : QString();
    setChecked(f && alternatives(valueChecked_).contains(v, Qt::CaseInsensitive));
}

bool TDBCheckBox::allowUserToggle() {
    return link_.beginEdit();
}

void TDBCheckBox::userToggled() {
    link_.setModified();
    guarded([this] { link_.updateRecord(); });
}

// --- TcxDBRadioGroup --------------------------------------------------------------------------

TcxDBRadioGroup::TcxDBRadioGroup(const QString& caption, QWidget* parent) : TcxRadioGroup(caption, parent) {
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] { Field()->SetValue(EditValue()); };
}

void TcxDBRadioGroup::showField() {
    const db::Field* f = Field();
    int found = -1;
    if (f && !f->IsNull()) {
        const QVariant v = f->Value();
        for (int i = 0; i < int(items_.size()) && found < 0; ++i) {
            // Item values are written as the form declares them ("1", 1, "S"); compare them in the
            // field's own type, as the field would store them.
            try {
                if (f->convert(items_[size_t(i)].Value) == v) found = i;
            } catch (const db::DatabaseError&) {
            }
        }
    }
    SetItemIndex(found);
}

void TcxDBRadioGroup::userPicked(int i) {
    if (!link_.beginEdit()) return showField();
    choose(i);
    link_.setModified();
    if (guarded([this] { link_.updateRecord(); })) doClick();
}

// --- TDBComboBox ------------------------------------------------------------------------------

TDBComboBox::TDBComboBox(QWidget* parent, TComboBoxStyle style) : TComboBox(parent, style) {
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] { Field()->SetValue(currentText()); };
    if (lineEdit())
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
            if (!link_.beginEdit()) return link_.reset();
            link_.setModified();
        });
}

void TDBComboBox::showField() {
    const db::Field* f = Field();
    const QString t = f ? f->AsString() : QString();
    if (QLineEdit* line = lineEdit())
        line->setMaxLength(f && db::isTextType(f->DataType()) && f->Size() > 0 ? f->Size() : 32767);
    const int i = findText(t);
    if (i >= 0 || !isEditable())
        setCurrentIndex(i);
    else
        setEditText(t);
}

void TDBComboBox::userSelected() {
    if (!link_.beginEdit()) return showField();
    link_.setModified();
    if (guarded([this] { link_.updateRecord(); })) TComboBox::userSelected();
}

void TDBComboBox::doExit() {
    if (!guarded([this] { link_.updateRecord(); })) return;
    TComboBox::doExit();
}

// --- TDBImage ---------------------------------------------------------------------------------

TDBImage::TDBImage(QWidget* parent) : TWinControl<QLabel>(parent) {
    setAlignment(Qt::AlignCenter);
    link_.onDataChange = [this] { showField(); };
}

void TDBImage::showField() {
    const db::Field* f = Field();
    picture_ = f && !f->IsNull() ? QImage::fromData(f->AsBytes()) : QImage();
    paintPicture();
}

void TDBImage::paintPicture() {
    if (picture_.isNull()) return clear();
    setPixmap(QPixmap::fromImage(picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TDBImage::resizeEvent(QResizeEvent* e) {
    TWinControl<QLabel>::resizeEvent(e);
    paintPicture();
}

} // namespace platform::ui
