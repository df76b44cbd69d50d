#pragma once
#include "platform/db/Driver.h"

#include <memory>
#include <string_view>

namespace platform::db {

// SQLSTATE in the server's own integer form (six bits a character, as its MAKE_SQLSTATE builds
// it). Every DatabaseError the PostgreSQL driver raises carries it as code(), so a caller tests
// e.code() == sqlStateCode("23505") and shows sqlStateText(e.code()). Not five characters: 0.
int sqlStateCode(std::string_view sqlState);
QString sqlStateText(int code);

struct PgSession;

// The text with every password of a connection replaced where it stands: the value of a password
// parameter or a URI's password, and a password inside a piece of connectionText quoted back.
QString scrubPasswords(const QString& text, const QString& connectionText, const QStringList& secrets);

// PostgreSQL through libpq. The database text is a libpq URI or key=value string; the user and
// password of the connection parameters override the ones it names. A user name written in
// upper case, as Oracle shows it, logs in as the lower-case role PostgreSQL folds names to.
//
// Rows stream in single-row mode: a result is never held whole. libpq carries one command at a
// time, so when another statement needs the connection while a result is still streaming, the
// rest of that result is read ahead and kept until its statement asks for it.
//
// Column names the server folded to lower case come back upper case, as Oracle names them.
// Values are read in text form: numbers by the connection's rule (NUMERIC(p) and NUMERIC(p,0)
// with p <= 8, smallint and integer are integers; every other number a double), date and
// timestamp as dates, bytea as blobs, any other type as text.
class PgConnection final : public DriverConnection {
public:
    PgConnection();
    ~PgConnection() override;
    Engine engine() const override { return Engine::PostgreSQL; }
    // Options: BusyTimeout=<ms> bounds every wait for another session's lock (lock_timeout, the
    // default as SQLite's busy wait); StatementTimeout=<ms> bounds a statement (statement_timeout,
    // minutes by default, 0 for none), and a server silent well past it is given up.
    void open(const ConnectParams& p) override;
    void close() override;
    bool isOpen() const override;
    bool reconnect() override;
    bool lost() const override;
    std::unique_ptr<Statement> prepare(const QString& engineSql) override;
    void exec(const QString& engineSql) override;
    void begin(IsolationLevel level) override;
    // A transaction spoilt by a failed statement cannot commit: the server rolls it back and
    // this raises, instead of reporting a commit that kept nothing.
    void commit() override;
    void rollback() override;
    bool errorAbortsTransaction() const override { return true; }
    // Rows go out in libpq's pipeline mode: one wait for many rows instead of three per row.
    std::unique_ptr<RowBatch> rowBatch() override;
    // Rows of a batch between two of the pipeline's syncs. After refusing a row the server skips
    // the rest up to the next sync: those rows are sent again.
    static constexpr int kRowsPerSync = 128;
    // COPY FROM STDIN. Rows are held back and sent together, a COPY per table, when anything
    // else needs the connection or they add up to some megabytes.
    std::unique_ptr<BulkLoad> bulkLoad(const QString& table, const QStringList& columns) override;
    void* nativeHandle() const override;
    void setTrace(Trace trace) override;

private:
    std::shared_ptr<PgSession> session_;
    Trace trace_; // kept for the sessions opened after it was set
};

} // namespace platform::db
