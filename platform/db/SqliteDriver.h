#pragma once
#include "platform/db/Driver.h"

#include <functional>
#include <memory>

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
//
// Every file is kept in a rollback-journal mode: only then does SQLite commit a transaction that
// wrote to several attached files as one (through its super-journal); in WAL mode each file
// commits on its own, and a process killed between two of them leaves half the transaction. A
// file an older build left in WAL mode is switched back when opened. The price is that a reader
// whose statement stays open holds off a writer's commit (and the commit holds off new readers)
// for as long as the busy timeout allows.
class SqliteJournal;
class SqliteConnection final : public DriverConnection {
public:
    // What a folder must hold to be opened as a database without OpenMode=Create: main.sqlite
    // and these files, and the name of the system whose database such a folder is, for the
    // message that refuses any other folder; and statements run on every connection to a folder
    // once its files are attached. Set by whoever defines the folder's layout; a folder is never
    // changed before it has been found complete.
    struct FolderLayout {
        QStringList files;
        QString system;
        QString setup;
    };
    static void setFolderLayout(const FolderLayout* layout);

    SqliteConnection();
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
    ChangeJournal* changeJournal() override;

private:
    void requireDatabaseFolder(const QString& path);
    void useRollbackJournals();
    static int waitWhileBusy(void* self, int attempt);
    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = 0;
    int busyWaitedMs_ = 0;
    QString userName_;
    QByteArray userNameUtf8_;
    Trace trace_;
    std::unique_ptr<SqliteJournal> journal_;
};

// A connection to SQLite that another library opens on this thread while one of these lives (a
// Qt SQL plug-in, the SQLite ODBC driver) is set up as this driver sets up its own: the session's
// pragmas, USER answering userName, the set-up above and, for a main.sqlite inside a folder, the
// owners' files attached. Only a library that uses this process's SQLite library can be reached so;
// adopted() tells whether the connection was. Registered in SQLite's process-wide list only for
// the lifetime of the object, so nothing calls into this library once it has gone.
struct Adoption;
class SqliteAdoption {
public:
    explicit SqliteAdoption(const QString& userName);
    ~SqliteAdoption();
    SqliteAdoption(const SqliteAdoption&) = delete;
    SqliteAdoption& operator=(const SqliteAdoption&) = delete;
    int adopted() const;
    // Why the last adoption failed (the open fails with it too); empty when none did.
    const QString& error() const;

private:
    std::unique_ptr<Adoption> adoption_;
};

// How long a connection waits for another session's write, in milliseconds: the wait this driver
// set on its own connections (its handler keeps the windows painting, so SQLite's PRAGMA
// busy_timeout reads 0 there), else SQLite's own setting.
int sqliteBusyTimeout(sqlite3* db);

// SQLite's quick check of one database file, on a connection of its own: nothing when the file
// is sound, else what the check found (at most limit lines) or why the file could not be read.
QStringList sqliteQuickCheck(const QString& file, int limit = 10);

} // namespace platform::db
