#include "platform/ui/FieldLink.h"

#include "platform/ui/Events.h"

namespace platform::ui {

using db::DataEvent;
using db::DataSetState;

void FieldDataLink::setFieldName(const QString& name) {
    fieldName_ = name;
    refresh();
}

db::Field* FieldDataLink::field() const {
    db::DataSet* ds = dataSet();
    return ds && ds->Active() && !fieldName_.isEmpty() ? ds->FindField(fieldName_) : nullptr;
}

bool FieldDataLink::canModify() const {
    const db::Field* f = field();
    return f && !f->ReadOnly() && dataSet()->CanModify();
}

bool FieldDataLink::editing() const {
    const db::DataSet* ds = dataSet();
    return ds && (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert);
}

bool FieldDataLink::beginEdit() {
    if (editing()) return true;
    if (!canModify()) return false;
    bool ok = false;
    guarded([&] { ok = edit(); });
    return ok;
}

void FieldDataLink::updateRecord() {
    if (!modified_ || !field()) return;
    // A refused value stays in the control, still pending, so the user can correct it; the
    // field keeps its last good value until then.
    if (onUpdateData) onUpdateData();
    modified_ = false;
}

void FieldDataLink::reset() {
    modified_ = false;
    if (onDataChange) onDataChange();
}

void FieldDataLink::refresh() {
    if (onEditingChange) onEditingChange();
    reset();
}

void FieldDataLink::dataEvent(DataEvent e, db::Field* f) {
    switch (e) {
    case DataEvent::ActiveChange:
        refresh();
        break;
    case DataEvent::StateChange:
        // Only modifiability: the value on screen is what the user is typing into the new edit.
        if (onEditingChange) onEditingChange();
        break;
    case DataEvent::FieldChange:
        if (f && f == field()) reset();
        break;
    case DataEvent::UpdateRecord:
        updateRecord();
        break;
    case DataEvent::DataSetChange:
    case DataEvent::Scroll:
    case DataEvent::RecordChange:
        reset();
        break;
    }
}

void TDataControl::SetDataSource(db::DataSource* s) {
    link_.setDataSource(s);
    link_.refresh();
}

void TDataControl::SetDataField(const QString& name) {
    link_.setFieldName(name);
}

} // namespace platform::ui
