#pragma once
// A real database for data-layer tests, on the engine the program runs on (support/Engines.h):
// a fresh empty one by default, or one named by a path that a second connection can share.
// Statements the engine runs are recorded, so a test can assert the SQL a data set generated.
#include "platform/db/ClientDataSet.h"
#include "platform/db/Connection.h"

#include "support/Engines.h"
#include "support/QtPrint.h"

#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace testdb {

using namespace platform::db;

// The PostgreSQL database standing for a SQLite path during the running test.
inline QString pgDatabaseFor(const QString& path) {
    static QHash<QString, QString> byPath;
    static const ::testing::TestInfo* owner = nullptr;
    const auto* current = ::testing::UnitTest::GetInstance()->current_test_info();
    if (current != owner) byPath.clear(), owner = current; // the last test's databases are gone
    if (path == u":memory:") return newPgDatabase();
    auto it = byPath.find(path);
    if (it == byPath.end()) it = byPath.insert(path, newPgDatabase());
    return *it;
}

// On SQLite, path is ':memory:' (a fresh database) or a file; on PostgreSQL each distinct path
// of a test is a database of its own, made empty for it. The user is only a name on SQLite; on
// the server the test connects as the server's superuser unless asked for another login.
inline std::unique_ptr<Connection> openDb(const QString& path = QStringLiteral(":memory:"),
                                          const QString& user = QStringLiteral("tester")) {
    auto c = std::make_unique<Connection>();
    if (onPostgres()) {
        c->DatabaseName = pgDatabaseFor(path);
    } else {
        c->DatabaseName = sqliteText(path, 0);
        c->UserName = user;
        c->Params[QStringLiteral("OpenMode")] = QStringLiteral("Create");
        c->Params[QStringLiteral("BusyTimeout")] = QStringLiteral("0");
    }
    c->Open();
    return c;
}

// Tables of the tests are written with Oracle's type names, as the wider system declares its
// own; PostgreSQL is given its equivalents (an Oracle DATE keeps the time of day).
inline QString engineDdl(const Connection& c, QString sql) {
    if (c.engine() != Engine::PostgreSQL) return sql;
    static const struct {
        QRegularExpression from;
        const char* to;
    } types[] = {
        {QRegularExpression(QStringLiteral("\\bNUMBER\\b")), "NUMERIC"},
        {QRegularExpression(QStringLiteral("\\bVARCHAR2\\b")), "VARCHAR"},
        {QRegularExpression(QStringLiteral("\\bDATE\\b")), "TIMESTAMP(0)"},
        {QRegularExpression(QStringLiteral("\\b(BLOB|LONG RAW)\\b")), "BYTEA"},
        {QRegularExpression(QStringLiteral("\\bCLOB\\b")), "TEXT"},
        {QRegularExpression(QStringLiteral("\\bREAL\\b")), "DOUBLE PRECISION"},
    };
    for (const auto& t : types)
        sql.replace(t.from, QString::fromLatin1(t.to));
    return sql;
}

// Runs text without rows; CREATE and ALTER TABLE get the engine's type names.
inline void exec(Connection& c, const QString& sql) {
    static const QRegularExpression ddl(
        QStringLiteral("^\\s*(CREATE|ALTER)\\s+(TEMP\\s+|TEMPORARY\\s+)?TABLE\\b"),
        QRegularExpression::CaseInsensitiveOption);
    c.driver().exec(ddl.match(sql).hasMatch() ? engineDdl(c, sql) : sql);
}

// A statement as the engine receives it from the data layer, given in SQLite's form: PostgreSQL
// numbers its placeholders $n and keeps quoted upper-case names lower case.
inline QString sent(const Connection& c, QString sql) {
    if (c.engine() != Engine::PostgreSQL) return sql;
    static const QRegularExpression placeholder(QStringLiteral("\\?(\\d+)"));
    static const QRegularExpression quoted(QStringLiteral("\"([A-Z0-9_$#]+)\""));
    sql.replace(placeholder, QStringLiteral("$\\1"));
    QString out;
    qsizetype last = 0;
    for (auto it = quoted.globalMatch(sql); it.hasNext();) {
        const auto m = it.next();
        out += sql.mid(last, m.capturedStart() - last) + u'"' + m.captured(1).toLower() + u'"';
        last = m.capturedEnd();
    }
    return out + sql.mid(last);
}
inline QStringList sent(const Connection& c, const QStringList& sql) {
    QStringList out;
    for (const QString& s : sql)
        out << sent(c, s);
    return out;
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
    explicit StatementLog(Connection& c) : connection_(c) {
        c.driver().setTrace([this](const QString& sql) { all << sql; });
    }
    // The connection may have closed (and let its driver go) since.
    ~StatementLog() {
        if (connection_.Connected()) connection_.driver().setTrace({});
    }
    QStringList writes() const {
        QStringList out;
        for (const QString& s : all)
            if (s.startsWith(u"INSERT") || s.startsWith(u"UPDATE") || s.startsWith(u"DELETE")) out << s;
        return out;
    }
    void clear() { all.clear(); }
    QStringList all;

private:
    Connection& connection_;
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
