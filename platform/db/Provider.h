#pragma once
// Reads rows from a query for a client data set and turns the data set's pending changes into
// INSERT, UPDATE and DELETE on one update table, using the fields' provider flags.
#include "platform/db/Query.h"

#include <QHash>
#include <unordered_map>

namespace platform::db {

class ClientDataSet;

class Provider {
public:
    explicit Provider(Query* dataSet = nullptr, QString name = {});
    ~Provider();

    const QString& Name() const { return name_; }
    Query* DataSet() const { return query_; }
    void SetDataSet(Query* q) { query_ = q; }

    UpdateMode updateMode = UpdateMode::WhereKeyOnly;
    // Key-only updates would overwrite whatever another user stored meanwhile. So an UPDATE
    // first reads the row by its key and is refused, as a row changed by another user, when a
    // column it would set no longer holds the value it was read with (nor already the value it
    // brings): no data set a user edits loses another user's change unseen. The statement itself
    // still finds the row by the key alone, and the comparison is made on values read by the same
    // driver, so numbers kept as doubles compare exactly on every engine. Off only for a table no
    // other session writes.
    bool RefuseOverwrites = true;
    // Whether a client data set may send its own statement (CommandText).
    bool AllowCommandText = true;
    // The table changes are written to. Empty: OnGetTableName, else the statement's first
    // table after FROM.
    QString UpdateTable;
    std::function<void(Provider&, Query&, QString& tableName)> OnGetTableName;

    QString tableName();
    Connection& connection() const;

    // --- used by ClientDataSet -------------------------------------------------------------
    // Runs the query (with the command text and parameter values the data set sends).
    // where: the code that wrote commandText.
    void openSource(const QString& commandText, const QList<Param>& params,
                    std::source_location where = std::source_location::current());
    // Moves up to count rows (all when count < 0) into records; false when the query is done.
    bool fetch(int count, const std::function<void(RecordBuilder&)>& take);
    // Called when a column's type was settled by a later row.
    std::function<void(int column, FieldType type)> onTypeSettled;
    void closeSource();
    bool sourceOpen() const { return query_ && query_->Active(); }
    // The statement a data set reads: its command text, else the query's.
    QString sourceText(const QString& commandText) const;
    // Such a statement as the engine runs it.
    QString engineText(const QString& text) const;
    // Runs that statement again for the rows whose keyField holds one of keys, handing each row
    // to take. False when the rows do not come with the columns named and typed as fields: what
    // was handed is then to be dropped, and the caller reads the whole statement instead.
    bool fetchKeyed(const QString& text, const QList<Param>& params, const QString& keyField,
                    const QVariantList& keys, const std::vector<Field*>& fields,
                    const std::function<void(RecordBuilder&)>& take);

    // Writes one change; raises DatabaseError when the database refuses it or when an UPDATE
    // or DELETE finds no row. oldRec is null for an insert, newRec for a delete.
    void applyChange(UpdateKind kind, const std::vector<Field*>& fields, const Record* oldRec,
                     const Record* newRec);
    // The statement of one change with its values bound, ready to run or to go into a row
    // batch; null when the change writes nothing. Raises what applyChange raises before sending.
    Statement* bindChange(UpdateKind kind, const std::vector<Field*>& fields, const Record* oldRec,
                          const Record* newRec);
    // Whether a change can go into a row batch: a change checked against the row as stored now
    // reads it first, and in the row's own savepoint.
    bool sendsAhead(UpdateKind kind) const { return kind != UpdateKind::Modify || !RefuseOverwrites; }
    // Raises the refusal a row batch's answer to a change means, as applyChange would have.
    void checkAnswer(UpdateKind kind, const RowAnswer& answer);
    // The row as the database holds it now, found by the key (or the old values) of oldRec;
    // null when it is gone or cannot be read. Only table columns are read; the others are Null.
    // lock: read it for update, holding it until the apply's transaction ends.
    RecordPtr readCurrent(const std::vector<Field*>& fields, const Record* oldRec, bool lock = false);
    // Hands back the statements prepared during an apply.
    void endApply();

private:
    // Moves up to count rows (all when count < 0) of q's open statement to take; settled is asked
    // when a row settled a column's type, and false from it stops the reading with false.
    bool readRows(Query& q, int count, const std::function<void(RecordBuilder&)>& take,
                  const std::function<bool()>& settled);
    // buildSql writes the statement in a dialect's terms: the connection's to run it, Oracle's
    // for the record of statements.
    Connection::Prepared& statementFor(const QByteArray& key,
                                       const std::function<QString(const Dialect&)>& buildSql);
    Query* query_;
    QString name_;
    QHash<QByteArray, QString> sqlByShape_;
    std::unordered_map<QByteArray, Connection::Prepared> active_;
    RecordBuilder builder_;
    std::unique_ptr<Query> keyed_; // the statement restricted to some keys
};

} // namespace platform::db
