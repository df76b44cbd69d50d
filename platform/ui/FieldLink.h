#pragma once
// How a data-aware control follows one field: the link tells the control when to show the
// field's value again, when the field may have become modifiable or not, and when to hand over
// what the user typed (on leaving the control and when the data set is about to post).
#include "platform/db/DataSource.h"

#include <functional>

namespace platform::ui {

class FieldDataLink : public db::DataLink {
public:
    const QString& fieldName() const { return fieldName_; }
    void setFieldName(const QString& name);
    // The field on the current data set; null while it is closed or has no such field.
    db::Field* field() const;
    // Whether typing may change the field: open, field found, neither it nor the data set read-only.
    bool canModify() const;
    bool editing() const;

    // Puts the data set into edit mode for a change of the user (the source's AutoEdit decides).
    // A failing before-edit handler shows its message here; false when the data set is not editing.
    bool beginEdit();
    // The control holds a value typed since it last showed the field.
    bool modified() const { return modified_; }
    void setModified() { modified_ = true; }
    // Hands a typed value to the field. A refused value stays in the control, still pending (the
    // field keeps its value), and the error goes on to the caller.
    void updateRecord();
    // Shows the field's value again, forgetting what was typed.
    void reset();
    // After linking: show the field and its modifiability.
    void refresh();

    std::function<void()> onDataChange;
    std::function<void()> onEditingChange;
    std::function<void()> onUpdateData;

protected:
    void dataEvent(db::DataEvent e, db::Field* f) override;

private:
    QString fieldName_;
    bool modified_ = false;
};

// The data-aware part shared by TDBEdit and its kin.
class TDataControl {
public:
    virtual ~TDataControl() = default;
    db::DataSource* DataSource() const { return link_.dataSource(); }
    void SetDataSource(db::DataSource* s);
    const QString& DataField() const { return link_.fieldName(); }
    void SetDataField(const QString& name);
    db::Field* Field() const { return link_.field(); }

protected:
    FieldDataLink link_;
};

// A data-aware edit: read-only when asked and also while its field cannot be modified (no data
// set, a read-only field or data set), whatever was asked; shown as such by the edit itself.
template <class Edit> class TDataEdit : public Edit, public TDataControl {
public:
    explicit TDataEdit(QWidget* parent) : Edit(parent) {
        link_.onEditingChange = [this] { applyReadOnly(); };
        applyReadOnly();
    }
    void SetReadOnly(bool r) override {
        ownReadOnly_ = r;
        applyReadOnly();
    }

private:
    void applyReadOnly() { this->setReadOnly(ownReadOnly_ || !link_.canModify()); }
    bool ownReadOnly_ = false;
};

} // namespace platform::ui
