#pragma once
// Date edits: dd/mm/yyyy typed into a mask, or picked from a calendar; empty is a value too.
// A date that does not exist (31/02/2024) or is typed only in part is refused with a message as
// the user leaves the edit; the user is sent back to the edit with the text as typed, and the
// date stays the last good one until it is corrected.
#include "platform/ui/Controls.h"
#include "platform/ui/FieldLink.h"

#include <QDate>

namespace platform::ui {

class TcxDateEdit : public TWinControl<QLineEdit> {
public:
    explicit TcxDateEdit(QWidget* parent = nullptr);

    // Invalid when empty.
    QDate Date() const { return date_; }
    void SetDate(const QDate& d);
    void Clear() { SetDate(QDate()); }
    bool IsEmpty() const { return !date_.isValid(); }
    bool ReadOnly() const { return isReadOnly(); }
    virtual void SetReadOnly(bool r) { setReadOnly(r); }

    // What is in the mask now: the date, or an invalid one when it is empty; a date that does not
    // exist raises EConvertError with the message the user sees.
    QDate typedDate() const;

protected:
    QChar filterChar(QChar c) override;
    void doExit() override;
    void changeEvent(QEvent* e) override;
    // A date is typed from the start of the mask: the focus lands there (on an empty mask) or
    // selects the whole date, and a digit typed with no room left after the cursor starts the
    // date again, so that no typed date is lost past the mask's end.
    void focusInEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    // Takes the typed text as the date (raises as typedDate does).
    void acceptTyped();
    // Shows d as the edit's date; OnChange runs when it differs from the last one.
    void setShown(const QDate& d);
    virtual bool beginUserEdit() { return true; }
    virtual void userEdited() { typed_ = true; }
    // Hands over what was typed as the user leaves; false stops the exit.
    virtual bool commitOnExit();

    QDate date_;
    bool typed_ = false;

private:
    void showDate();
    void popupCalendar();
    // Nothing but the mask's separators.
    bool blank() const;
};

class TcxDBDateEdit : public TDataEdit<TcxDateEdit> {
public:
    explicit TcxDBDateEdit(QWidget* parent = nullptr);
    // Writes a complete date to the field as soon as it is typed or picked, not only on leaving.
    bool ImmediatePost = false;

protected:
    bool beginUserEdit() override;
    void userEdited() override;
    bool commitOnExit() override;

private:
    void showField();
};

} // namespace platform::ui
