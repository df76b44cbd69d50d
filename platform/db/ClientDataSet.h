#pragma once
// Rows held in memory with their pending changes, fed by a provider. Posts and deletes are kept
// in a change log until ApplyUpdates sends them; refused rows are handed to OnReconcileError.
#include "platform/db/Provider.h"

#include <deque>

namespace platform::db {

// One condition of an in-memory filter. Text conditions on number fields compare the number's
// text, the way a user reads it ("12" is contained in 1120).
struct FilterCondition {
    enum Op {
        Equal,
        NotEqual,
        Less,
        LessOrEqual,
        Greater,
        GreaterOrEqual,
        Contains,
        StartsWith,
        EndsWith,
        IsNull,
        IsNotNull
    };
    QString field;
    Op op = Equal;
    QVariant value;
    bool caseInsensitive = true;
};

struct Filter {
    std::vector<FilterCondition> conditions;
    bool matchAll = true; // AND of the conditions; false: OR
    bool empty() const { return conditions.empty(); }
};

class ClientDataSet : public DataSet {
public:
    explicit ClientDataSet(QString name = {});
    ~ClientDataSet() override;

    Provider* provider() const { return provider_; }
    void SetProvider(Provider* p) { provider_ = p; }
    // A statement sent in place of the provider's query text.
    const QString& CommandText() const { return commandText_; }
    void SetCommandText(const QString& sql, std::source_location where = std::source_location::current()) {
        commandText_ = sql;
        commandWhere_ = where;
    }
    // Values handed to the query's parameters of the same names at open.
    void SetParam(const QString& name, const QVariant& value);
    void ClearParams() { params_.clear(); }

    // Rows fetched at open and at each further fetch; -1 fetches all at once.
    int PacketRecords() const { return packetRecords_; }
    void SetPacketRecords(int n) { packetRecords_ = n; }
    // Whether the provider still has rows the packets have not brought yet.
    bool MorePackets() const { return Active() && moreToFetch(); }
    // Fetches one more packet (the rest, when PacketRecords is -1); returns how many rows came.
    int GetNextPacket();

    void Open() override;
    void Close() override;
    // Re-reads the rows, keeping the cursor on the same position where possible.
    void Refresh();
    // Tells the data set that its statement gives at most one row per value of its one key field,
    // made of the update table's row with that key and of rows of other tables, in the order of
    // the key. Then RefreshChanged can bring it up to date by re-reading rows one by one.
    void SetRowsByKey(bool on) { rowsByKey_ = on; }
    // Brings the rows up to what the database holds by re-reading only those the data set's own
    // connection changed since they were read, when the connection can tell that nothing else
    // changed what the statement reads and the statement and its parameters are those of the
    // open. The cursor stays on its row (on the first one when that row is gone). False, with
    // nothing changed, when it cannot: the caller then reads the whole statement again.
    bool RefreshChanged();

    bool Eof() const override { return eof_; }
    bool Bof() const override { return bof_; }
    void First() override;
    void Next() override;
    void Prior();
    void Last();
    // Moves by n rows (negative: back); returns how many rows it moved.
    int MoveBy(int n);
    bool IsEmpty() const override { return view_.empty(); }
    // Rows visible (fetched, not deleted, passing the filter).
    int RecordCount() const { return int(view_.size()); }
    // 1-based position of the cursor; 0 when there is no current row.
    int RecNo() const { return view_.empty() ? 0 : cursor_ + 1; }
    void SetRecNo(int n);

    bool CanModify() const override { return !readOnly_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r) { readOnly_ = r; }
    void Insert();
    void Append();
    void Edit() override;
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit when values were typed, cancels it otherwise.
    void CheckBrowseMode();
    bool Modified() const { return modified_; }

    int ChangeCount() const { return int(changeLog_.size()); }
    UpdateStatus updateStatus() const;
    void CancelUpdates();
    // Sends the pending changes; more refused rows than maxErrors (unless -1) undo the whole
    // sending. Returns how many rows the database refused.
    int ApplyUpdates(int maxErrors);
    using ReconcileHandler = std::function<ReconcileAction(ClientDataSet&, const DatabaseError&, UpdateKind)>;
    ReconcileHandler OnReconcileError;
    // What answers refused rows of data sets without a handler of their own (the application's
    // update-error dialog); with none, they are skipped.
    static void SetDefaultReconcileHandler(ReconcileHandler h);

    // Fields separated by ';'; values one QVariant or a QVariantList, one per field.
    bool Locate(const QString& keyFields, const QVariant& keyValues, LocateOptions options = 0);
    // Looks a row up without moving: the value of resultFields of the first match, or Null.
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultField);

    // Keeps the rows ordered by these fields (';'-separated, each optionally followed by DESC);
    // empty: the order they came in.
    const QString& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString& names);
    // Moves to the first row whose index fields are >= values.
    void FindNearest(const QVariantList& values);
    bool FindKey(const QVariantList& values);

    const Filter& filter() const { return filter_; }
    void SetFilter(const Filter& f);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool f);

    // Values behind Field.
    QVariant fieldValue(int i) const override;
    bool fieldIsNull(int i) const override;
    void setFieldValue(int i, const QVariant& v) override;
    QVariant oldFieldValue(int i) const override;
    std::optional<QVariant> newFieldValue(int i) const override;
    std::optional<QVariant> curFieldValue(int i) const override;
    void setNewFieldValue(int i, const QVariant& v) override;

    // Reads a visible row without moving the cursor (grids draw this way).
    QVariant valueAt(int row, int field) const;
    // Where an inserted row would show while it is being typed (-1 when not inserting).
    int insertRow() const { return State() == DataSetState::Insert ? insertAt_ : -1; }

private:
    // Sixteen bytes a row: the record as read while a change is pending lives in originals_,
    // since few rows ever have one.
    struct Row {
        RecordPtr cur;
        uint32_t original = 0; // 1 + its place in originals_, 0 when none is kept
        UpdateStatus status = UpdateStatus::Unmodified;
        bool logged = false;
        bool dropped = false;
    };
    static_assert(sizeof(Row) == 16);
    struct Reconciling {
        Row* row;
        UpdateKind kind;
        RecordPtr current; // the database's row, null when unknown
    };
    struct CompiledCondition;

    Row* current() const { return view_.empty() ? nullptr : view_[size_t(cursor_)]; }
    const Record* oldRecord(const Row& r) const {
        return r.original ? originals_[r.original - 1].get() : r.cur.get();
    }
    // The record as read of a row with a pending modify or delete (null when none is kept).
    RecordPtr takeOriginal(Row* r);
    void setOriginal(Row* r, RecordPtr rec);
    QVariant recordValue(const Record* r, int i) const;
    Row* newRow(RecordPtr rec);
    RecordPtr pack(const std::vector<QVariant>& values);
    void fetchMore(int count);
    void fetchAll();
    bool moreToFetch() const { return provider_ && provider_->sourceOpen(); }
    void rebuildView(Row* keep);
    void sortView();
    bool passes(const Row& r, const std::vector<CompiledCondition>& conds) const;
    std::vector<CompiledCondition> compileFilter() const;
    void scrollTo(int index);
    void startEdit(DataSetState s, int insertAt);
    void revert(Row* r);
    void logChange(Row* r);
    // Drops a row from the data set; purge() then takes dropped rows out of the lists in one pass.
    void dropRow(Row* r);
    void purge();
    std::vector<int> fieldIndexes(const QString& names) const;
    std::vector<Field*> fieldList() const;
    int findRow(const QString& keyFields, const QVariant& keyValues, LocateOptions options);
    int compareKey(const Row* r, const std::vector<int>& idx, const QVariantList& values) const;
    bool sendRow(Row* r, UpdateKind kind, DatabaseError* error);
    // The row's change reached the database; compactLog then drops settled rows from the log.
    void settle(Row* r);
    void compactLog();
    void reconcile(Row* r, UpdateKind kind, DatabaseError error, bool& abort);

    // What the rows were read with, and the moment they were read, for RefreshChanged.
    struct KeyWatch {
        QString text; // the statement (Provider::sourceText) and the tables it reads
        std::vector<QString> tables;
        ChangeJournal::Mark mark;
        QList<Param> params;
        QString keyTable;
        int keyField = -1;
        bool valid = false;
    };
    // The connection's journal; null when it has none or is closed.
    ChangeJournal* journal() const;
    void startWatch();
    void watchKey();
    void clearRows();

    Provider* provider_ = nullptr;
    bool rowsByKey_ = false;
    KeyWatch watch_;
    QString commandText_;
    std::source_location commandWhere_;
    QList<Param> params_;
    int packetRecords_ = -1;
    bool readOnly_ = false;

    // Declared before the rows: the fetched records live in it.
    RecordArena arena_;
    std::deque<Row> pool_;
    std::vector<RecordPtr> originals_;
    std::vector<uint32_t> freeOriginals_; // places of originals_ given back
    std::vector<Row*> rows_;              // every row in the order it came or was placed, deleted ones too
    std::vector<Row*> view_;              // what the cursor walks
    std::vector<Row*> changeLog_;
    int cursor_ = 0;
    bool eof_ = true;
    bool bof_ = true;

    std::vector<QVariant> buffer_; // the row being edited or inserted
    bool modified_ = false;
    int insertAt_ = -1;

    QString indexFieldNames_;
    std::vector<int> indexFields_;
    std::vector<bool> indexDescending_;
    Filter filter_;
    bool filtered_ = false;
    std::unique_ptr<Reconciling> reconciling_;
};

} // namespace platform::db
