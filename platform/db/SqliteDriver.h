#pragma once
#include "platform/db/Driver.h"

#include <functional>

struct sqlite3;

namespace platform::db {

// Runs on every connection this driver opens, before anything else runs there (the database
// layer registers its routines with it); throwing fails the open. It lives here rather than in
// SQLite's process-wide list of extensions: that list reaches every connection of the process,
// a host's own included, and would still call into this library after it was unloaded.
using SqliteSetUp = std::function<void(sqlite3* db)>;
// An empty function stops it.
void setSqliteSetUp(SqliteSetUp setUp);

// SQLite through its C API. Dates travel as text 'YYYY-MM-DD HH:MM:SS' (the stand-in database
// stores every date that way, so text order is date order). The database text is a file path,
// ':memory:', or a folder: then <folder>/main.sqlite is the main database and every other
// <folder>/<OWNER>.sqlite is attached under its owner's name, so VELDO_FIS.BEM reads as in Oracle.
// Options: OpenMode=Create creates missing files; BusyTimeout=<ms> (default 5000).
class SqliteConnection final : public DriverConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection() override;
    Engine engine() const override { return Engine::SQLite; }
    void open(const ConnectParams& p) override;
    void close() override;
    bool isOpen() const override { return db_ != nullptr; }
    std::unique_ptr<Statement> prepare(const QString& engineSql) override;
    void exec(const QString& engineSql) override;
    void begin(IsolationLevel level) override;
    void commit() override;
    void rollback() override;
    bool errorAbortsTransaction() const override { return false; }
    // A prepared INSERT, run row by row.
    std::unique_ptr<BulkLoad> bulkLoad(const QString& table, const QStringList& columns) override;
    void* nativeHandle() const override { return db_; }
    void setTrace(Trace trace) override;
    const QString& userName() const { return userName_; }

private:
    sqlite3* db_ = nullptr;
    QString userName_;
    QByteArray userNameUtf8_;
    Trace trace_;
};

} // namespace platform::db
