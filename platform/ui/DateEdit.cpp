#include "platform/ui/DateEdit.h"

#include "platform/text/Formats.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace platform::ui {

namespace {
const QString kMask = QStringLiteral("99/99/9999;_");
}

TcxDateEdit::TcxDateEdit(QWidget* parent) : TWinControl<QLineEdit>(parent) {
    setInputMask(kMask);
    QAction* calendar = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("Calendário"));
    connect(calendar, &QAction::triggered, this, [this] { popupCalendar(); });
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited(); });
}

void TcxDateEdit::SetDate(const QDate& d) {
    typed_ = false;
    setShown(d);
}

void TcxDateEdit::setShown(const QDate& d) {
    const QDate before = date_;
    date_ = d.isValid() ? d : QDate();
    showDate();
    if (date_ != before) doChange();
}

void TcxDateEdit::showDate() {
    const QString t = date_.isValid() ? text::formatDate(date_) : QString();
    // The text of an emptied mask is its separators alone.
    QString now = text();
    const bool same = date_.isValid() ? now == t : now.remove(u'/').trimmed().isEmpty();
    if (!same) setText(t);
}

QDate TcxDateEdit::typedDate() const {
    const QString shown = displayText();
    QString digits = text();
    digits.remove(u'/');
    if (digits.trimmed().isEmpty()) return {};
    const QDate d = shown.contains(u'_') ? QDate() : text::parseDate(shown);
    if (!d.isValid()) throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(shown));
    return d;
}

void TcxDateEdit::acceptTyped() {
    const QDate d = typedDate();
    typed_ = false;
    setShown(d);
}

QChar TcxDateEdit::filterChar(QChar c) {
    const bool digit = c >= u'0' && c <= u'9';
    if ((digit || c == u'\b') && !isReadOnly() && !beginUserEdit()) return {};
    return c;
}

bool TcxDateEdit::commitOnExit() {
    if (!typed_) return true;
    return guarded([this] { acceptTyped(); });
}

void TcxDateEdit::doExit() {
    // An impossible date stays as typed, for the user to correct; the date is still the last one.
    if (!commitOnExit()) return refuseExit(this);
    TWinControl<QLineEdit>::doExit();
}

void TcxDateEdit::changeEvent(QEvent* e) {
    TWinControl<QLineEdit>::changeEvent(e);
    if (e->type() == QEvent::ReadOnlyChange) SetColor(this, isReadOnly() ? clMenu() : clWindow());
}

bool TcxDateEdit::blank() const {
    QString digits = text();
    return digits.remove(u'/').trimmed().isEmpty();
}

void TcxDateEdit::focusInEvent(QFocusEvent* e) {
    TWinControl<QLineEdit>::focusInEvent(e);
    // A click puts the cursor where the user points (below); a blank mask has only its start.
    if (e->reason() == Qt::MouseFocusReason || !hasFocus()) return;
    if (blank())
        setCursorPosition(0);
    else
        selectAll();
}

void TcxDateEdit::mousePressEvent(QMouseEvent* e) {
    TWinControl<QLineEdit>::mousePressEvent(e);
    if (blank() && !hasSelectedText()) setCursorPosition(0);
}

void TcxDateEdit::keyPressEvent(QKeyEvent* e) {
    const QString typed = e->text();
    const bool digit = typed.size() == 1 && typed.at(0) >= u'0' && typed.at(0) <= u'9';
    if (digit && !isReadOnly() && !hasSelectedText() && cursorPosition() >= displayText().size()) {
        if (blank())
            setCursorPosition(0);
        else
            selectAll();
    }
    TWinControl<QLineEdit>::keyPressEvent(e);
}

void TcxDateEdit::popupCalendar() {
    if (isReadOnly() || !isEnabled()) return;
    auto* calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    if (date_.isValid()) calendar->setSelectedDate(date_);
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](QDate d) {
        calendar->close();
        if (!beginUserEdit()) return;
        setText(text::formatDate(d));
        userEdited();
    });
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}

// --- TcxDBDateEdit ----------------------------------------------------------------------------

TcxDBDateEdit::TcxDBDateEdit(QWidget* parent) : TDataEdit<TcxDateEdit>(parent) {
    link_.onDataChange = [this] { showField(); };
    link_.onUpdateData = [this] {
        acceptTyped();
        db::Field* f = Field();
        if (!date_.isValid())
            f->Clear();
        else if (f->DataType() == db::FieldType::DateTime)
            f->SetValue(QDateTime(date_, QTime(0, 0)));
        else
            f->SetValue(text::formatDate(date_));
    };
}

void TcxDBDateEdit::showField() {
    const db::Field* f = Field();
    typed_ = false;
    setShown(f && !f->IsNull() ? f->AsDateTime().date() : QDate());
}

bool TcxDBDateEdit::beginUserEdit() {
    return link_.beginEdit();
}

void TcxDBDateEdit::userEdited() {
    if (!link_.modified() && !link_.beginEdit()) return link_.reset();
    typed_ = true;
    link_.setModified();
    if (!ImmediatePost) return;
    // Only a complete date goes ahead of the exit; a partial one waits for the user.
    bool complete = false;
    try {
        complete = typedDate().isValid();
    } catch (const EConvertError&) {
    }
    if (complete) guarded([this] { link_.updateRecord(); });
}

bool TcxDBDateEdit::commitOnExit() {
    return guarded([this] { link_.updateRecord(); });
}

} // namespace platform::ui
