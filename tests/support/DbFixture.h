#pragma once
// A real SQLite database for data-layer tests: in memory by default, or a file that a second
// connection can share. Statements the engine runs are recorded, so a test can assert the SQL
// a data set generated.
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "support/QtPrint.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testdb {

using namespace platform::db;

inline std::unique_ptr<Connection> openSqlite(const QString& path = QStringLiteral(":memory:"),
                                              const QString& user = QStringLiteral("tester")) {
    auto c = std::make_unique<Connection>();
    c->DatabaseName = path;
    c->UserName = user;
    c->Params[QStringLiteral("OpenMode")] = QStringLiteral("Create");
    c->Params[QStringLiteral("BusyTimeout")] = QStringLiteral("0");
    c->Open();
    return c;
}

inline void exec(Connection& c, const QString& sql) {
    c.driver().exec(sql);
}

inline QVariant scalar(Connection& c, const QString& sql) {
    Query q(&c);
    q.SetSQL(sql);
    q.Open();
    return q.Eof() ? QVariant() : q.Fields(0)->Value();
}

// Records every statement the connection runs, as the engine received it.
class StatementLog {
public:
    explicit StatementLog(Connection& c) : db_(static_cast<sqlite3*>(c.driver().nativeHandle())) {
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementLog::trace, this);
    }
    ~StatementLog() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    QStringList writes() const {
        QStringList out;
        for (const QString& s : all)
            if (s.startsWith(u"INSERT") || s.startsWith(u"UPDATE") || s.startsWith(u"DELETE")) out << s;
        return out;
    }
    void clear() { all.clear(); }
    QStringList all;

private:
    static int trace(unsigned, void* ctx, void* p, void*) {
        auto* self = static_cast<StatementLog*>(ctx);
        self->all << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(p)));
        return 0;
    }
    sqlite3* db_;
};

// Query, provider and client data set wired as every list of the module is.
struct Chain {
    Query query;
    Provider provider;
    ClientDataSet cds;
    explicit Chain(Connection& c, const QString& sql, const QStringList& keys = {QStringLiteral("ID")})
        : query(&c, QStringLiteral("Q")), provider(&query, QStringLiteral("DSP")),
          cds(QStringLiteral("CDS")) {
        query.SetSQL(sql);
        query.AfterOpen = [keys](DataSet& ds) { SetFlagKey(ds, keys); };
        cds.SetProvider(&provider);
    }
};

} // namespace testdb
