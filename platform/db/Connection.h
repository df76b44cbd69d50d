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

    // Savepoints let an apply inside an open transaction undo only its own part.
    void savepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);

private:
    std::unique_ptr<DriverConnection> driver_;
    Dialect dialect_;
    bool inTransaction_ = false;
    std::unordered_map<QString, Prepared> cache_;
};

// Binds a value of any supported type to a statement's placeholder.
void bindValue(Statement& st, int index, const QVariant& v);

} // namespace platform::db
