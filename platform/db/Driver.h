#pragma once
// The small interface every engine is spoken through. A driver does no SQL rewriting of its
// own: it receives text already expanded by the dialect, with the engine's placeholders.
#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"
#include "platform/db/Types.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform::db {

// Storage class of one value of the current row, as the engine holds it.
enum class Storage { Null, Integer, Float, Text, Blob };

struct ColumnInfo {
    QString name;
    QString declaredType;                // as the schema declares it, empty for expressions
    FieldType type = FieldType::Unknown; // Unknown: to be decided by the first value seen
    int size = 0;                        // characters of a text column, 0 when unknown
    int precision = 0;
    int scale = 0;
    QString table;  // originating table when the engine tells, else empty
    QString origin; // originating column
};

class RecordBuilder;

// How one column of a fetched row is read: as the field's type, named in a refusal.
struct ColumnRead {
    FieldType type;
    const QString* name;
};

class Statement {
public:
    virtual ~Statement() = default;
    virtual int parameterCount() const = 0;
    // Parameters are numbered from 1 in the order of ParsedSql::params.
    virtual void bindNull(int i) = 0;
    virtual void bindDouble(int i, double v) = 0;
    virtual void bindInt64(int i, qint64 v) = 0;
    virtual void bindText(int i, const QString& v) = 0;
    virtual void bindBlob(int i, const QByteArray& v) = 0;
    virtual void bindDateTime(int i, const QDateTime& v) = 0;
    virtual void clearBindings() = 0;

    // Advances to the next row; false when there is none. Throws DatabaseError with the
    // engine's message.
    virtual bool step() = 0;
    // Makes the statement ready to run again with new bindings.
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    virtual ColumnInfo column(int i) const = 0;
    virtual Storage storage(int i) const = 0;
    virtual double columnDouble(int i) const = 0;
    virtual qint64 columnInt64(int i) const = 0;
    // UTF-8 text; valid until the next step() or reset().
    virtual std::string_view columnText(int i) const = 0;
    virtual std::string_view columnBlob(int i) const = 0;
    // The current row into b, column i read as cols[i] says.
    virtual void readRow(RecordBuilder& b, const ColumnRead* cols, int n) const;

    virtual qint64 rowsAffected() const = 0;
};

// What the database answered to one row of a RowBatch.
struct RowAnswer {
    qint64 affected = 0;
    std::optional<DatabaseError> error; // the refusal, with the engine's message
};

// The rows of an apply sent one after another without waiting for each answer, each inside a
// savepoint of its own within the open transaction, so that a row the database refuses is undone
// alone. Answers come back in the order the rows were sent. Any other use of the connection
// first reads every answer still on its way.
class RowBatch {
public:
    virtual ~RowBatch() = default;
    // Sends the statement as it is bound now; it may be bound again for the next row at once.
    // Throws only when the batch cannot go on at all (the connection or the transaction is lost).
    virtual void send(Statement& st) = 0;
    // The answer of the oldest row not yet answered here. Without wait, only an answer already
    // read; nullopt otherwise, and when no row is waiting. Throws as send does.
    virtual std::optional<RowAnswer> next(bool wait) = 0;
};

// Rows written to one table in bulk (a data generator, an import): values handed over in the
// order of the columns the load was opened with, each row closed by endRow(). A date goes as the
// text 'YYYY-MM-DD HH:MM:SS', which every engine's date columns read.
//
// The engine may hold rows back to send many at once. Held rows reach the database before any
// other statement runs on the connection and before its transaction commits, every table's rows
// after the rows of the tables its foreign keys point to, so rows handed over in an order their
// keys allow are never refused for it. A rollback or a closed connection drops them. Errors of
// held rows (a key refused, a value the column cannot take) are raised by whatever sends them.
class BulkLoad {
public:
    virtual ~BulkLoad() = default;
    virtual void addNull() = 0;
    virtual void addInt64(qint64 v) = 0;
    virtual void addDouble(double v) = 0;
    virtual void addText(std::string_view utf8) = 0;
    virtual void addBlob(std::string_view bytes) = 0;
    // Throws DatabaseError when the row has more or fewer values than the load has columns; the
    // row is dropped then.
    virtual void endRow() = 0;
};

// What a connection can tell about the changes made to its database since a moment, so that a
// data set can bring its rows up to date by re-reading only the rows its own connection changed.
// Tables are named SCHEMA.TABLE in upper case.
class ChangeJournal {
public:
    virtual ~ChangeJournal() = default;
    struct Mark {
        quint64 journal = 0; // which journal took it: one of a closed connection tells nothing
        quint64 seq = 0;
        std::vector<std::pair<QString, qint64>> versions; // a version of each schema read
    };
    // The tables engineSql reads; nullopt when that cannot be told (it calls a routine that may
    // read tables of its own accord, or it does not prepare).
    virtual std::optional<std::vector<QString>> tablesRead(const QString& engineSql) = 0;
    // Keys of table's rows are taken from keyColumn as they change, from now on.
    virtual void watch(const QString& table, const QString& keyColumn) = 0;
    // The moment now, for the schemas of tables.
    virtual Mark mark(const std::vector<QString>& tables) = 0;
    // The values of keyTable's watched key (before and after each change) of the rows this
    // connection changed since m; nullopt when what tables hold may have changed in another
    // way (another connection wrote to one of their schemas, this one wrote to another of them,
    // or the journal no longer reaches back to m), and when more than limit keys changed.
    virtual std::optional<std::vector<QVariant>>
    changedKeys(const Mark& m, const std::vector<QString>& tables, const QString& keyTable, size_t limit) = 0;
};

struct ConnectParams {
    QString database;
    QString userName;
    QString password;
    QMap<QString, QString> params; // driver options such as OpenMode=Create
};

class DriverConnection {
public:
    virtual ~DriverConnection() = default;
    virtual Engine engine() const = 0;
    virtual void open(const ConnectParams& p) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // After the server lost the session: a new one with the parameters of the open, in place, so
    // that statements prepared before can still be run. False where the engine has no such thing;
    // throws when the server cannot be reached.
    virtual bool reconnect() { return false; }
    // Whether the session is known to be lost (nothing sent to it can arrive).
    virtual bool lost() const { return false; }
    virtual std::unique_ptr<Statement> prepare(const QString& engineSql) = 0;
    // Runs text without parameters or rows (transaction control, pragmas).
    virtual void exec(const QString& engineSql) = 0;
    virtual void begin(IsolationLevel level) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Whether a failed statement spoils the open transaction (PostgreSQL); then the data layer
    // wraps each row of an apply in a savepoint so the other rows can still be written.
    virtual bool errorAbortsTransaction() const = 0;
    // Hands every statement the engine is asked to run, as sent, to trace (an SQL monitor);
    // an empty function stops it. Each run of a prepared statement counts.
    using Trace = std::function<void(const QString& engineSql)>;
    virtual void setTrace(Trace trace) = 0;
    // Null where each row of an apply is better sent and answered in turn.
    virtual std::unique_ptr<RowBatch> rowBatch() { return nullptr; }
    // Opens a bulk load into table, both it and columns named as a statement would name them
    // (unquoted names follow the engine's case rules). Throws when the table is not there.
    virtual std::unique_ptr<BulkLoad> bulkLoad(const QString& table, const QStringList& columns) = 0;
    // The engine's own handle (sqlite3*, PGconn*), for code that registers routines on it.
    virtual void* nativeHandle() const = 0;
    // Null where the engine cannot tell which rows changed (another server's sessions write
    // unseen): a data set then re-reads all its rows.
    virtual ChangeJournal* changeJournal() { return nullptr; }
};

using DriverFactory = std::function<std::unique_ptr<DriverConnection>()>;
// Drivers register themselves by engine; the connection picks one from the database text.
void registerDriver(Engine engine, DriverFactory factory);
std::unique_ptr<DriverConnection> createDriver(Engine engine);

} // namespace platform::db
