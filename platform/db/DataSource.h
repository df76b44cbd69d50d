#pragma once
// Links one data set to its controls. Controls hold a DataLink; the data source tells each link
// what the data set did, and a data-aware control asks it to put the data set into edit mode
// when the user changes a value (AutoEdit).
#include "platform/db/DataSet.h"

#include <functional>
#include <vector>

namespace platform::db {

class DataSource;

class DataLink {
public:
    virtual ~DataLink();
    void setDataSource(DataSource* s);
    DataSource* dataSource() const { return source_; }
    DataSet* dataSet() const;
    bool active() const;
    // Puts the data set into edit mode when the source allows it; true when editing.
    bool edit();

protected:
    friend class DataSource;
    virtual void dataEvent(DataEvent e, Field* f) = 0;

private:
    DataSource* source_ = nullptr;
};

class DataSource {
public:
    explicit DataSource(DataSet* ds = nullptr);
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    DataSet* dataSet() const { return dataSet_; }
    void setDataSet(DataSet* ds);
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool a) { autoEdit_ = a; }
    DataSetState State() const { return dataSet_ ? dataSet_->State() : DataSetState::Inactive; }

    // Starts editing the current row when AutoEdit allows; true when the data set is editing.
    bool Edit();

    std::function<void(DataSource&)> OnStateChange;
    std::function<void(DataSource&, Field*)> OnDataChange; // field null: the whole row
    std::function<void(DataSource&)> OnUpdateData;

    // Called by the data set.
    void dataEvent(DataEvent e, Field* f);
    void dataSetDestroyed();
    void addLink(DataLink* l);
    void removeLink(DataLink* l);

private:
    DataSet* dataSet_ = nullptr;
    bool autoEdit_ = true;
    std::vector<DataLink*> links_;
};

} // namespace platform::db
