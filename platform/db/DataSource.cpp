#include "platform/db/DataSource.h"

#include <algorithm>

namespace platform::db {

DataLink::~DataLink() {
    setDataSource(nullptr);
}

void DataLink::setDataSource(DataSource* s) {
    if (source_ == s) return;
    if (source_) source_->removeLink(this);
    source_ = s;
    if (source_) source_->addLink(this);
}

DataSet* DataLink::dataSet() const {
    return source_ ? source_->dataSet() : nullptr;
}
bool DataLink::active() const {
    return dataSet() && dataSet()->Active();
}
bool DataLink::edit() {
    return source_ && source_->Edit();
}

DataSource::DataSource(DataSet* ds) {
    setDataSet(ds);
}

DataSource::~DataSource() {
    // Going away is not news for the handlers: what they point at may already be gone.
    OnStateChange = nullptr;
    OnDataChange = nullptr;
    OnUpdateData = nullptr;
    if (dataSet_) dataSet_->detach(this);
    dataSet_ = nullptr;
    // A control that keeps a data set at hand (the grid does) must let go of it now: once the
    // source is gone nobody would tell it when the data set itself goes.
    const auto links = std::move(links_);
    for (DataLink* l : links) {
        l->source_ = nullptr;
        l->dataEvent(DataEvent::ActiveChange, nullptr);
    }
}

void DataSource::setDataSet(DataSet* ds) {
    if (dataSet_ == ds) return;
    if (dataSet_) dataSet_->detach(this);
    dataSet_ = ds;
    if (dataSet_) dataSet_->attach(this);
    dataEvent(DataEvent::ActiveChange, nullptr);
}

bool DataSource::Edit() {
    if (!dataSet_ || !dataSet_->Active()) return false;
    const auto st = dataSet_->State();
    if (st == DataSetState::Edit || st == DataSetState::Insert) return true;
    if (!autoEdit_ || !dataSet_->CanModify()) return false;
    dataSet_->Edit();
    return dataSet_->State() == DataSetState::Edit || dataSet_->State() == DataSetState::Insert;
}

void DataSource::dataEvent(DataEvent e, Field* f) {
    const auto links = links_;
    for (DataLink* l : links)
        l->dataEvent(e, f);
    switch (e) {
    case DataEvent::ActiveChange:
    case DataEvent::StateChange:
        if (OnStateChange) OnStateChange(*this);
        if (OnDataChange) OnDataChange(*this, nullptr);
        break;
    case DataEvent::FieldChange:
        if (OnDataChange) OnDataChange(*this, f);
        break;
    case DataEvent::UpdateRecord:
        if (OnUpdateData) OnUpdateData(*this);
        break;
    default:
        if (OnDataChange) OnDataChange(*this, nullptr);
        break;
    }
}

void DataSource::dataSetDestroyed() {
    dataSet_ = nullptr;
    dataEvent(DataEvent::ActiveChange, nullptr);
}

void DataSource::addLink(DataLink* l) {
    if (std::find(links_.begin(), links_.end(), l) == links_.end()) links_.push_back(l);
}
void DataSource::removeLink(DataLink* l) {
    links_.erase(std::remove(links_.begin(), links_.end(), l), links_.end());
}

} // namespace platform::db
