#pragma once
// One session with the database: the driver chosen from the database text, the parameters the
// host hands over, the after-connect hook that runs the session set-up, transactions and the
// dialect statements are expanded with.
#include "platform/db/Dialect.h"
#include "platform/db/Driver.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>

namespace platform::db {

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // sqlite:PATH, a path ending in .sqlite/.db, a folder or ':memory:' -> SQLite;
    // postgresql://... or a key=value string naming host/dbname -> PostgreSQL;
    // anything else -> an Oracle net service name.
    static Engine engineFor(const QString& database);

    QString DatabaseName;
    QString UserName;
    QString Password;
    // The parameter list ("DEFAULT COMPANY" and driver options such as OpenMode=Create).
    QMap<QString, QString> Params;

    // Runs after every successful connect; a failure there closes the connection and reaches
    // the caller of Open.
    std::function<void(Connection&)> AfterConnect;
    // Told when a lost session was replaced by a new one and the action that met the loss went on
    // (a read repeated, a transaction started again): the user learns why it took a moment.
    std::function<void()> OnRestored;

    void Open();
    void Close();
    bool Connected() const;
    Engine engine() const { return dialect_.engine(); }
    const Dialect& dialect() const { return dialect_; }
    DriverConnection& driver() const;

    // Transactions of the connection. Starting one while another is open is an error.
    void StartTransaction(IsolationLevel level = IsolationLevel::ReadCommitted);
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }

    // A statement written in the Oracle form, expanded for this engine and prepared. Hand it
    // back with recycle() when done: the next acquire of the same text then costs a lookup.
    struct Prepared {
        std::unique_ptr<Statement> statement;
        QStringList params; // distinct parameter names, upper case, in placeholder order
        QString key;
    };
    Prepared acquire(const QString& sql);
    void recycle(Prepared&& p);
    // Runs a statement that returns no rows, with named values; returns the rows affected.
    qint64 ExecSQL(const QString& sql, const QVariantMap& params = {});

    // An action step on this connection that meets a lost session: a new session is opened (same
    // parameters, same after-connect set-up) and the step is repeated once when that is safe:
    // repeatable (a read outside a transaction) or when nothing reached the server. Otherwise the
    // loss is reported in the terms of what the user can do.
    template <class Step> auto recovering(bool repeatable, Step&& step) -> decltype(step()) {
        const bool inTransaction = inTransaction_;
        try {
            return step();
        } catch (const DatabaseError& e) {
            if (!e.connectionLost()) throw;
            // A transaction went with the session: nothing of it can be repeated alone.
            if (inTransaction || (!repeatable && e.sent())) throw recover(e);
            QString why;
            if (!restore(&why)) throw DatabaseError(connectionNotRestored(e, why), e.code(), e.context());
        }
        auto repeat = [&] {
            try {
                return step();
            } catch (const DatabaseError& e) {
                if (e.connectionLost()) throw recover(e);
                throw;
            }
        };
        if constexpr (std::is_void_v<decltype(step())>) {
            repeat();
            if (OnRestored) OnRestored();
        } else {
            auto result = repeat();
            if (OnRestored) OnRestored();
            return result;
        }
    }
    // After an action met a lost session: opens a new one when it can, and returns the error to
    // report, which says whether it did. unknownOutcome: the loss came while a commit was on its
    // way, so that what it wrote may or may not be stored.
    DatabaseError recover(const DatabaseError& lost, bool unknownOutcome = false);

    // Savepoints let an apply inside an open transaction undo only its own part.
    void savepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);

private:
    // A new session in place of a lost one, set up as after a connect; false when it could not be
    // opened (why says so).
    bool restore(QString* why = nullptr);
    qint64 execOnce(const QString& sql, const QVariantMap& params);
    std::unique_ptr<DriverConnection> driver_;
    bool restoring_ = false;
    bool lostTransaction_ = false; // undone by the server with a lost session, not yet ended here
    bool setUpPending_ = false;    // a new session whose set-up failed: not to be used as it is
    Dialect dialect_;
    bool inTransaction_ = false;
    std::unordered_map<QString, Prepared> cache_;
};

// Binds a value of any supported type to a statement's placeholder.
void bindValue(Statement& st, int index, const QVariant& v);

} // namespace platform::db
