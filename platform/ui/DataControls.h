#pragma once
// The data-aware controls: each shows one field of the current row of its data source, puts the
// data set into edit mode when the user changes the value, and hands the value to the field when
// the user leaves it, when the data set posts, or (boxes, radio items, list choices) at once.
// A control whose field cannot be modified is read-only and shown as such.
#include "platform/ui/Controls.h"
#include "platform/ui/FieldLink.h"

#include <QImage>

namespace platform::ui {

class TDBEdit : public TDataEdit<TEdit> {
public:
    explicit TDBEdit(QWidget* parent = nullptr);

protected:
    QChar filterChar(QChar c) override;
    void doEnter() override;
    void doExit() override;

private:
    void showField();
};

class TDBMemo : public TDataEdit<TMemo> {
public:
    explicit TDBMemo(QWidget* parent = nullptr);

protected:
    QChar filterChar(QChar c) override;
    void doExit() override;

private:
    void showField();
};

// A label showing the field as the forms display it.
class TDBText : public TWinControl<QLabel>, public TDataControl {
public:
    explicit TDBText(QWidget* parent = nullptr);
};

// Checked when the field holds ValueChecked, unchecked otherwise. Either value may list
// alternatives separated by ';' ("S;s"); the first is the one written.
class TDBCheckBox : public TCheckBox, public TDataControl {
public:
    explicit TDBCheckBox(const QString& caption = {}, QWidget* parent = nullptr);
    QString ValueChecked() const { return valueChecked_; }
    QString ValueUnchecked() const { return valueUnchecked_; }
    void SetValueChecked(const QString& v);
    void SetValueUnchecked(const QString& v);

protected:
    bool allowUserToggle() override;
    void userToggled() override;

private:
    void showField();
    QString valueChecked_ = QStringLiteral("True");
    QString valueUnchecked_ = QStringLiteral("False");
};

// Chooses the item whose value the field holds; the user's choice writes that item's value.
class TcxDBRadioGroup : public TcxRadioGroup, public TDataControl {
public:
    explicit TcxDBRadioGroup(const QString& caption = {}, QWidget* parent = nullptr);

protected:
    void userPicked(int i) override;

private:
    void showField();
};

// The field's text among the items; a drop-down list writes the chosen item at once, an editable
// box what was typed when the user leaves it.
class TDBComboBox : public TComboBox, public TDataControl {
public:
    explicit TDBComboBox(QWidget* parent = nullptr, TComboBoxStyle style = csDropDown);

protected:
    void userSelected() override;
    void doExit() override;

private:
    void showField();
};

// Shows the picture a blob field holds (JPEG, as the module stores them), scaled to fit.
class TDBImage : public TWinControl<QLabel>, public TDataControl {
public:
    explicit TDBImage(QWidget* parent = nullptr);
    const QImage& Picture() const { return picture_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void showField();
    void paintPicture();
    QImage picture_;
};

} // namespace platform::ui
