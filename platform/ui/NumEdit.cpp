#include "platform/ui/NumEdit.h"

#include "platform/text/Formats.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace platform::ui {

namespace {

constexpr QChar kDecimal = u',';

QString numberMask(int decimals, bool grouped) {
    QString m = grouped ? QStringLiteral(",0") : QStringLiteral("0");
    if (decimals > 0) m += u'.' + QString(decimals, u'0');
    return m;
}

// Text that holds no number yet: nothing typed, or only a sign or a separator.
bool blankNumber(const QString& t) {
    for (const QChar c : t)
        if (c.isDigit()) return false;
    return true;
}

} // namespace

TNumEdit::TNumEdit(QWidget* parent) : TWinControl<QLineEdit>(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    updateValidator();
    connect(this, &QLineEdit::textChanged, this, [this] { doChange(); });
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited(); });
}

void TNumEdit::updateValidator() {
    // Pasted text meets the same rule as typed keys: digits, one separator, Decimals after it.
    const QString decimals = decimals_ > 0 ? QStringLiteral("(,\\d{0,%1})?").arg(decimals_) : QString();
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,15}") + decimals), this));
}

void TNumEdit::SetDecimals(int d) {
    decimals_ = std::max(0, d);
    updateValidator();
    showValue();
}

void TNumEdit::SetShowSeparator(bool s) {
    showSeparator_ = s;
    showValue();
}

double TNumEdit::Value() const {
    if (blankNumber(text())) return 0;
    bool ok = false;
    const double v = text::parseFloat(text(), &ok);
    return ok ? v : value_;
}

void TNumEdit::SetValue(double v) {
    setShown(true, v);
}

bool TNumEdit::IsEmpty() const {
    return blankNumber(text());
}

void TNumEdit::Clear() {
    setShown(false, 0);
}

void TNumEdit::setShown(bool hasValue, double value) {
    hasValue_ = hasValue;
    value_ = hasValue ? value : 0;
    showValue();
}

void TNumEdit::showValue() {
    const QString t =
        hasValue_ ? text::formatFloat(numberMask(decimals_, showSeparator_ && !typing_), value_) : QString();
    if (t != text()) setText(t);
}

bool TNumEdit::acceptTyped() {
    if (blankNumber(text())) {
        setShown(false, 0);
        return true;
    }
    const double v = Value();
    if (minValue_ < maxValue_ && (v < minValue_ || v > maxValue_)) {
        showValue();
        fire(OnOutOfRange, this);
        return false;
    }
    setShown(true, v);
    return true;
}

QChar TNumEdit::filterChar(QChar c) {
    // Enter, Escape and the other control keys go on to the form.
    if (c.unicode() < 0x20 && c != u'\b') return c;
    if (isReadOnly()) return {};
    if (c == u'-') {
        toggleSign();
        return {};
    }
    if (c == u'.' || c == u',') {
        if (decimals_ == 0) return {};
        c = kDecimal;
    }
    const bool digit = c >= u'0' && c <= u'9';
    if (digit || c == kDecimal || c == u'\b') return beginUserEdit() ? c : QChar();
    return {};
}

void TNumEdit::toggleSign() {
    if (!beginUserEdit()) return;
    QString t = text();
    // The cursor and the selection stay on the same digits.
    const int shift = t.startsWith(u'-') ? -1 : 1;
    const bool whole = hasSelectedText() && selectedText() == t;
    const int start = selectionStart();
    const int length = selectedText().size();
    const int cursor = cursorPosition();
    if (shift < 0)
        t.remove(0, 1);
    else
        t.prepend(u'-');
    setText(t);
    if (whole)
        selectAll();
    else if (start >= 0)
        setSelection(std::max(0, start + shift), length);
    else
        setCursorPosition(std::max(0, cursor + shift));
    userEdited();
}

void TNumEdit::doEnter() {
    typing_ = true;
    showValue();
    TWinControl<QLineEdit>::doEnter();
}

bool TNumEdit::commitOnExit() {
    // Out of range is not an error: the edit is back on its last value and the exit goes on.
    acceptTyped();
    return true;
}

void TNumEdit::doExit() {
    typing_ = false;
    if (!commitOnExit()) return;
    showValue();
    TWinControl<QLineEdit>::doExit();
}

void TNumEdit::changeEvent(QEvent* e) {
    TWinControl<QLineEdit>::changeEvent(e);
    if (e->type() == QEvent::ReadOnlyChange) SetColor(this, isReadOnly() ? clMenu() : clWindow());
}

// --- TDBNumEdit -------------------------------------------------------------------------------

TDBNumEdit::TDBNumEdit(QWidget* parent) : TDataEdit<TNumEdit>(parent) {
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] {
        // Out of range: the edit is back on the field's value, nothing to write.
        if (acceptTyped()) Field()->SetValue(hasValue_ ? QVariant(value_) : QVariant());
    };
}

void TDBNumEdit::showField() {
    const db::Field* f = Field();
    if (f && !f->IsNull())
        setShown(true, f->AsFloat());
    else
        setShown(false, 0);
}

bool TDBNumEdit::beginUserEdit() {
    return link_.beginEdit();
}

void TDBNumEdit::userEdited() {
    if (!link_.beginEdit()) return link_.reset();
    link_.setModified();
}

bool TDBNumEdit::commitOnExit() {
    return guarded([this] { link_.updateRecord(); });
}

} // namespace platform::ui
