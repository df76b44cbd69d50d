#pragma once
#include "platform/db/Driver.h"

namespace platform::db {

// Any engine a Qt SQL plug-in reaches: an Oracle site's ODBC driver through QODBC, or a QOCI
// plug-in the site built. Chosen by a database text of the form
//
//     qtsql:<Qt driver>[:<engine>];<what the Qt driver opens>
//
// for example "qtsql:QODBC;DSN=VELDO" or "qtsql:QOCI;VELDO". The engine names the dialect the
// statements are written in (oracle, the default; postgresql or sqlite where the plug-in reaches
// one of those); this driver carries text and values only, so that what the server receives is
// the dialect's text with its placeholders bound by position.
class QtSqlConnection final : public DriverConnection {
public:
    struct Target {
        QString qtDriver;
        Engine engine = Engine::Oracle;
        QString database;
    };
    // nullopt when text is not of the form above; throws when it is but names no known engine.
    static std::optional<Target> parse(const QString& text);

    explicit QtSqlConnection(Target target);
    ~QtSqlConnection() override;
    Engine engine() const override { return target_.engine; }
    void open(const ConnectParams& p) override;
    void close() override;
    bool isOpen() const override;
    std::unique_ptr<Statement> prepare(const QString& engineSql) override;
    void exec(const QString& engineSql) override;
    void begin(IsolationLevel level) override;
    void commit() override;
    void rollback() override;
    bool errorAbortsTransaction() const override { return target_.engine == Engine::PostgreSQL; }
    void setTrace(Trace trace) override { trace_ = std::move(trace); }
    // INSERTs prepared once and run row by row: the generic path has nothing faster to offer.
    std::unique_ptr<BulkLoad> bulkLoad(const QString& table, const QStringList& columns) override;
    // The plug-in's own handle (an ODBC connection handle, an OCI service context).
    void* nativeHandle() const override;

    struct State;

private:
    Target target_;
    std::shared_ptr<State> state_;
    Trace trace_;
};

} // namespace platform::db
