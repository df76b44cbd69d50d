#pragma once
// The module's session on a demo of N assets, all of company 1, as the window benchmarks start
// from: a SQLite stand-in in a folder of the run's own or, given a PostgreSQL server, the same
// rows copied into a database of the run's own, dropped however the run ends. The rows are made
// once on SQLite, so both engines are measured on the same data.
#include "bench/PgScan.h"
#include "database/Demo.h"
#include "database/StandIn.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "session/U_Global_Library.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

inline std::vector<std::string> pgColumn(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    std::vector<std::string> out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int i = 0; i < PQntuples(r); ++i)
            out.emplace_back(PQgetvalue(r, i, 0));
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    const std::string msg = ok ? std::string() : pgError(c, r);
    PQclear(r);
    if (!ok) throw std::runtime_error(msg);
    return out;
}

inline std::string lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch + 32);
    return s;
}

// One SQLite value in COPY's text form.
inline void appendCopyValue(std::string& line, sqlite3_stmt* st, int i) {
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        line += "\\N";
        return;
    case SQLITE_INTEGER:
        line += std::to_string(sqlite3_column_int64(st, i));
        return;
    case SQLITE_FLOAT: {
        char buf[32];
        const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(st, i));
        line.append(buf, r.ptr);
        return;
    }
    case SQLITE_BLOB: {
        const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
        line += "\\\\x";
        for (int k = 0; k < sqlite3_column_bytes(st, i); ++k) {
            line += "0123456789abcdef"[b[k] >> 4];
            line += "0123456789abcdef"[b[k] & 15];
        }
        return;
    }
    default: {
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        for (int k = 0; k < sqlite3_column_bytes(st, i); ++k) {
            switch (t[k]) {
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\r':
                line += "\\r";
                break;
            default:
                line += t[k];
            }
        }
    }
    }
}

// Copies every table of the SQLite stand-in that the PostgreSQL one also has, by the columns
// both have. Triggers and foreign keys stay quiet meanwhile: the rows are already consistent,
// and a trigger would write history the demo does not have.
inline void copyDemo(sqlite3* from, PGconn* to) {
    pgExec(to, "SET session_replication_role = replica");
    for (const QString& ownerName : database::owners()) {
        const std::string owner = ownerName.toStdString();
        sqlite3_stmt* tables = nullptr;
        const std::string list = "SELECT name FROM \"" + owner + "\".sqlite_master WHERE type = 'table'";
        if (sqlite3_prepare_v2(from, list.c_str(), -1, &tables, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(from));
        while (sqlite3_step(tables) == SQLITE_ROW) {
            const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
            const std::vector<std::string> theirs =
                pgColumn(to, "SELECT column_name FROM information_schema.columns WHERE table_schema = '" +
                                 lower(owner) + "' AND table_name = '" + lower(table) + "'");
            if (theirs.empty()) continue; // the SQLite stand-in's own bookkeeping
            std::string select, names;
            sqlite3_stmt* info = nullptr;
            const std::string pragma = "PRAGMA \"" + owner + "\".table_info(\"" + table + "\")";
            sqlite3_prepare_v2(from, pragma.c_str(), -1, &info, nullptr);
            while (sqlite3_step(info) == SQLITE_ROW) {
                const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
                if (std::find(theirs.begin(), theirs.end(), lower(name)) == theirs.end()) continue;
                select += (select.empty() ? "\"" : ", \"") + name + "\"";
                names += (names.empty() ? "" : ", ") + lower(name);
            }
            sqlite3_finalize(info);
            if (select.empty()) continue;

            sqlite3_stmt* rows = nullptr;
            const std::string read = "SELECT " + select + " FROM \"" + owner + "\".\"" + table + "\"";
            if (sqlite3_prepare_v2(from, read.c_str(), -1, &rows, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(from));
            // The SQLite stand-in's rows replace what the PostgreSQL one starts with (its settings
            // row, the role's hash): both were built with the same password.
            pgExec(to, "DELETE FROM " + lower(owner) + "." + lower(table));
            const std::string copy =
                "COPY " + lower(owner) + "." + lower(table) + " (" + names + ") FROM STDIN";
            PGresult* started = PQexec(to, copy.c_str());
            const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
            const std::string refused = copying ? std::string() : pgError(to, started);
            PQclear(started);
            if (!copying) throw std::runtime_error(copy + ": " + refused);
            std::string chunk;
            const int n = sqlite3_column_count(rows);
            while (sqlite3_step(rows) == SQLITE_ROW) {
                for (int i = 0; i < n; ++i) {
                    if (i) chunk += '\t';
                    appendCopyValue(chunk, rows, i);
                }
                chunk += '\n';
                if (chunk.size() > (1 << 16)) {
                    PQputCopyData(to, chunk.data(), int(chunk.size()));
                    chunk.clear();
                }
            }
            sqlite3_finalize(rows);
            if (!chunk.empty()) PQputCopyData(to, chunk.data(), int(chunk.size()));
            PQputCopyEnd(to, nullptr);
            PGresult* r = PQgetResult(to);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            const std::string msg = ok ? std::string() : pgError(to, r);
            PQclear(r);
            while (PGresult* more = PQgetResult(to))
                PQclear(more);
            if (!ok) throw std::runtime_error(owner + "." + table + ": " + msg);
        }
        sqlite3_finalize(tables);
    }
    pgExec(to, "SET session_replication_role = DEFAULT");
    pgExec(to, "ANALYZE");
}

// A database of the run's own, dropped however the run ends.
class ScratchDatabase {
public:
    ScratchDatabase(const QString& server, const QString& name) : name_(name) {
        admin_.DatabaseName = server;
        admin_.Open();
        drop();
        admin_.driver().exec(QStringLiteral("CREATE DATABASE %1").arg(name_));
    }
    ~ScratchDatabase() {
        try {
            drop();
        } catch (const platform::db::DatabaseError& e) {
            std::fprintf(stderr, "could not drop the scratch database: %s\n",
                         e.message().toStdString().c_str());
        }
    }
    platform::db::Connection& admin() { return admin_; }

private:
    void drop() {
        admin_.driver().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    }
    platform::db::Connection admin_;
    QString name_;
};

class DemoSession {
public:
    // adjust runs on the SQLite demo, as its owner, before the rows are copied: the rows a
    // benchmark adds for its case.
    DemoSession(int rows, const QString& pgServer = {},
                const std::function<void(platform::db::Connection& sqlite)>& adjust = {}) {
        const QString password = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
        qputenv("PATRIMONIO_ROLE_PASSWORD", password.toUtf8());
        database::installRoutines();
        if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
        database::createStandIn(dir_.path(), password);
        database::DemoOptions options;
        options.assets = rows;
        database::fillDemo(dir_.path(), options);
        QString text = dir_.path();
        {
            platform::db::Connection sqlite;
            sqlite.DatabaseName = dir_.path();
            sqlite.Open();
            sqlite.driver().exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_EMPRESA = 1"));
            if (adjust) adjust(sqlite);
            if (!pgServer.isEmpty()) {
                const QString name =
                    QStringLiteral("patrimonio_bench_%1").arg(QCoreApplication::applicationPid());
                scratch_ = std::make_unique<ScratchDatabase>(pgServer, name);
                // The demo's user logs in as itself, as the module does; a cluster keeps its roles.
                scratch_->admin().driver().exec(
                    QStringLiteral("DO $$ BEGIN"
                                   " IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'demo')"
                                   " THEN CREATE ROLE demo LOGIN; END IF;"
                                   " EXCEPTION WHEN duplicate_object THEN NULL; END $$"));
                text = pgServer + QStringLiteral(" dbname=") + name;
                database::createStandIn(text, password);
                platform::db::Connection owner;
                owner.DatabaseName = text;
                owner.Open();
                copyDemo(static_cast<sqlite3*>(sqlite.driver().nativeHandle()),
                         static_cast<PGconn*>(owner.driver().nativeHandle()));
                database::syncSequences(owner);
            }
        }
        session::Global_Library = new session::TGlobal_Library();
        platform::db::Connection& c = session::Global_Library->DBXConnection;
        c.DatabaseName = text;
        c.UserName = QStringLiteral("DEMO");
        c.Params[QStringLiteral("DEFAULT COMPANY")] = QStringLiteral("1");
        c.Open();
    }
    ~DemoSession() {
        delete session::Global_Library;
        session::Global_Library = nullptr;
    }
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    platform::db::Connection& connection() { return session::Global_Library->DBXConnection; }

private:
    QTemporaryDir dir_;
    std::unique_ptr<ScratchDatabase> scratch_;
};

// The main of a benchmark timed on the same demo on both engines: prepare adds the case's rows on
// SQLite and returns what measure needs (an asset's key, say); measure returns the median. Prints
// "figure <name> …" and "figure pg_<name> …", PostgreSQL skipped, saying so, without a server.
template <class Progress, class Prepare, class Measure>
int bothEnginesMain(int argc, char** argv, const char* name, Progress&& progress, Prepare&& prepare,
                    Measure&& measure) {
    try {
        const int rows = parseRows(argc, argv, 1000);
        double key = 0;
        const auto adjust = [&](platform::db::Connection& c) { key = prepare(c); };
        {
            progress("demo of " + std::to_string(rows) + " assets on SQLite");
            DemoSession demo(rows, {}, adjust);
            std::printf("figure %s %.2f ms\n", name, measure(key));
            std::fflush(stdout);
        }
        const QString server = pgServerText();
        if (server.isEmpty()) {
            progress("PostgreSQL skipped: PATRIMONIO_PG names no server (bash scripts/pg-cluster start DIR)");
            return 0;
        }
        progress("the same on PostgreSQL");
        DemoSession demo(rows, server, adjust);
        std::printf("figure pg_%s %.2f ms\n", name, measure(key));
    } catch (const std::exception& e) {
        progress(e.what());
        return 1;
    }
    return 0;
}

} // namespace bench
