#pragma once
// The data-set vocabulary the forms are written in: fields looked up by name, a state, a
// cursor and single replaceable event handlers. Query and ClientDataSet are the two kinds.
#include "platform/db/Driver.h"
#include "platform/db/Errors.h"
#include "platform/db/Types.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::db {

class DataSet;
class DataSource;

enum class DataSetState { Inactive, Browse, Edit, Insert };

// What a data set tells the data sources linked to it.
enum class DataEvent {
    ActiveChange,  // opened or closed
    StateChange,   // browse / edit / insert
    DataSetChange, // rows added, removed, re-ordered or filtered
    Scroll,        // the cursor moved
    RecordChange,  // the current row's values changed as a whole (cancel, post, refresh)
    FieldChange,   // one field of the current row was set
    UpdateRecord,  // about to post: controls hand over what is typed but not yet written
};

class Field {
public:
    Field(DataSet* owner, int index, const ColumnInfo& column);

    const QString& FieldName() const { return name_; }
    int Index() const { return index_; }
    FieldType DataType() const { return type_; }
    int Size() const { return size_; }
    DataSet& dataSet() const { return *owner_; }
    // Column of the table it came from, when the engine tells.
    const ColumnInfo& column() const { return column_; }

    TProviderFlags ProviderFlags() const { return flags_; }
    void SetProviderFlags(TProviderFlags f) { flags_ = f; }
    bool Required() const { return required_; }
    void SetRequired(bool r) { required_ = r; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r) { readOnly_ = r; }
    const QString& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& f) { displayFormat_ = f; }
    const QString& DisplayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void SetDisplayLabel(const QString& l) { displayLabel_ = l; }

    // The current row's value: double, qlonglong, QString, QDateTime or QByteArray; an empty
    // QVariant for Null.
    QVariant Value() const;
    // Converts to the field's type; a value that does not convert is an error, never a silent
    // zero. Text is stored without trailing blanks, and empty text as Null.
    void SetValue(const QVariant& v);
    bool IsNull() const;
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    void SetAsString(const QString& s) { SetValue(s); }
    double AsFloat() const;
    void SetAsFloat(double v) { SetValue(v); }
    qint64 AsInteger() const;
    void SetAsInteger(qint64 v) { SetValue(QVariant::fromValue(v)); }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& v) { SetValue(v); }
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray& v) { SetValue(v); }

    // The value as read from the database, before any pending change.
    QVariant OldValue() const;
    // While a refused row is being reconciled: the value the row tried to write (nullopt when
    // the change did not touch the field, or for a delete) and the value in the database now
    // (nullopt when it equals the old value, or the row could not be read back).
    std::optional<QVariant> NewValue() const;
    std::optional<QVariant> CurValue() const;
    // A corrected value for the refused row, sent when the action is Correct.
    void SetNewValue(const QVariant& v);

    // The value as a form shows it: display format applied, Brazilian separators, dd/mm/yyyy.
    QString DisplayText() const;
    // The same for any value of this field's type (a row read in place), with the given format.
    QString DisplayText(const QVariant& value, const QString& format) const;

    // A number as AsString writes it: shortest exact digits, ',' for decimals, no grouping.
    static QString floatText(double v);
    // Converts v to this field's type (the rules of SetValue) without storing it.
    QVariant convert(const QVariant& v) const;

    std::function<void(Field&)> OnChange;
    std::function<void(Field&)> OnValidate;

private:
    friend class DataSet;
    friend class Query;
    friend class ClientDataSet;
    DataSet* owner_;
    int index_;
    QString name_;
    FieldType type_;
    int size_;
    ColumnInfo column_;
    TProviderFlags flags_ = pfDefault;
    bool required_ = false;
    bool readOnly_ = false;
    QString displayFormat_;
    QString displayLabel_;
};

class DataSet {
public:
    explicit DataSet(QString name = {});
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // The component name (Main_CDS, CDS_Veiculo), shown by the update-error dialog.
    const QString& Name() const { return name_; }
    void SetName(const QString& n) { name_ = n; }

    DataSetState State() const { return state_; }
    // A row being edited or inserted: what Post and Cancel act on.
    bool InEditMode() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    bool Active() const { return state_ != DataSetState::Inactive; }
    virtual void Open() = 0;
    virtual void Close() = 0;
    void SetActive(bool a) { a ? Open() : Close(); }

    int FieldCount() const { return int(fields_.size()); }
    Field* Fields(int i) const { return fields_.at(size_t(i)).get(); }
    // Names compare without regard to case. FieldByName raises when the field does not exist.
    Field* FindField(const QString& name) const;
    Field* FieldByName(const QString& name) const;

    virtual bool Eof() const = 0;
    virtual bool Bof() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool IsEmpty() const = 0;
    // Whether rows can be changed through this data set (a query is read as it comes).
    virtual bool CanModify() const { return false; }
    virtual void Edit();
    // Has every linked control hand over what the user typed and not yet left, as a post would;
    // a refused value raises, as it would there.
    void UpdateRecord() { notify(DataEvent::UpdateRecord); }

    // Event handlers, single and replaceable. A before-event stops its action with Abort().
    using Handler = std::function<void(DataSet&)>;
    Handler BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Handler BeforeInsert, AfterInsert, BeforeEdit, AfterEdit, BeforePost, AfterPost;
    Handler BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    Handler OnNewRecord;

    // Data sources linked to this data set (maintained by DataSource).
    void attach(DataSource* s);
    void detach(DataSource* s);

    // Value access behind Field; the representation is the data set's own.
    virtual QVariant fieldValue(int i) const = 0;
    virtual bool fieldIsNull(int i) const { return !fieldValue(i).isValid(); }
    virtual void setFieldValue(int i, const QVariant& v);
    virtual QVariant oldFieldValue(int i) const { return fieldValue(i); }
    virtual std::optional<QVariant> newFieldValue(int) const { return std::nullopt; }
    virtual std::optional<QVariant> curFieldValue(int) const { return std::nullopt; }
    virtual void setNewFieldValue(int i, const QVariant& v);

protected:
    void setState(DataSetState s);
    void notify(DataEvent e, Field* f = nullptr);
    void fire(const Handler& h) {
        if (h) h(*this);
    }
    void clearFields();
    Field* addField(const ColumnInfo& c);
    std::vector<std::unique_ptr<Field>> fields_;

private:
    QString name_;
    DataSetState state_ = DataSetState::Inactive;
    QHash<QString, int> byName_;
    std::vector<DataSource*> sources_;
};

// Marks the key columns of a data set: a field named in keys (exact comparison) gets exactly
// in-update, in-where and in-key; every other field loses in-where and keeps its other flags.
void SetFlagKey(DataSet& ds, const QStringList& keys);
// Each named field gets exactly flags and is no longer required; with no flags, the columns a
// query joins from other tables are neither written nor required.
void SetFlagField(DataSet& ds, const QStringList& fields, TProviderFlags flags);

} // namespace platform::db
