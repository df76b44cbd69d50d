#pragma once
// Right-aligned number edits. The user types digits; '.' and ',' both give the decimal separator
// ',', '-' switches the sign wherever the cursor is, and nothing else gets in. Leaving the edit
// accepts the number, unless MinValue/MaxValue refuse it: then OnOutOfRange runs and the edit
// goes back to its last value. Thousands separators show while the edit is not being typed in.
#include "platform/ui/Controls.h"
#include "platform/ui/FieldLink.h"

namespace platform::ui {

class TNumEdit : public TWinControl<QLineEdit>, public TCustomEdit {
public:
    explicit TNumEdit(QWidget* parent = nullptr);

    int Decimals() const { return decimals_; }
    void SetDecimals(int d);
    bool ShowSeparator() const { return showSeparator_; }
    void SetShowSeparator(bool s);
    // Both 0 (or Max below Min): no limits.
    double MinValue() const { return minValue_; }
    double MaxValue() const { return maxValue_; }
    void SetMinValue(double v) { minValue_ = v; }
    void SetMaxValue(double v) { maxValue_ = v; }
    TNotifyEvent OnOutOfRange;

    // The number in the edit (what is being typed included); 0 when empty.
    double Value() const;
    void SetValue(double v);
    bool IsEmpty() const;
    void Clear();
    bool ReadOnly() const { return isReadOnly(); }
    virtual void SetReadOnly(bool r) { setReadOnly(r); }

protected:
    QChar filterChar(QChar c) override;
    void doEnter() override;
    void doExit() override;
    void changeEvent(QEvent* e) override;

    // Takes what was typed as the edit's value; false when the range refused it.
    bool acceptTyped();
    // Shows value (empty when hasValue is false) as the edit's value, without range checks.
    void setShown(bool hasValue, double value);
    // The data-aware edit puts its data set into edit mode before the user changes the text, and
    // learns of each change.
    virtual bool beginUserEdit() { return true; }
    virtual void userEdited() {}
    // Hands over what was typed as the user leaves; false stops the exit (OnExit does not run).
    virtual bool commitOnExit();

    bool hasValue_ = false;
    double value_ = 0;

private:
    void showValue();
    void toggleSign();
    void updateValidator();
    int decimals_ = 2;
    bool showSeparator_ = false;
    double minValue_ = 0;
    double maxValue_ = 0;
    bool typing_ = false;
};

class TDBNumEdit : public TDataEdit<TNumEdit> {
public:
    explicit TDBNumEdit(QWidget* parent = nullptr);

protected:
    bool beginUserEdit() override;
    void userEdited() override;
    bool commitOnExit() override;

private:
    void showField();
};

} // namespace platform::ui
