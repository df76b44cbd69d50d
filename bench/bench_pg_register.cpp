// Times the asset register's Atualizar (close, reopen with every row, locate the remembered
// asset) on PostgreSQL against the same statement with the same values bound, run through libpq
// in single-row mode reading every value: "figure pg_atualizar_ratio <median> ratio".
//
// The stand-in is built in a database of its own on the server PATRIMONIO_PG names and filled
// with the rows of a SQLite demo of N assets, all of company 1, copied table by table; the
// database is dropped at the end. Without a server it says so on stderr and prints no figure.
//
//   bench_pg_register [--rows N]   (N defaults to 100000)
#include "assets/U_Bem.h"
#include "bench/BenchUtil.h"
#include "bench/PgScan.h"
#include "database/Demo.h"
#include "database/StandIn.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"
#include "platform/db/Errors.h"
#include "platform/ui/Messages.h"
#include "session/U_Global_Library.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace platform::db;
using bench::median;
using bench::timeMs;

namespace {

const QString kPassword = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012");

void progress(const std::string& s) {
    std::fprintf(stderr, "bench_pg_register: %s\n", s.c_str());
}

std::vector<std::string> column(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    std::vector<std::string> out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        for (int i = 0; i < PQntuples(r); ++i)
            out.emplace_back(PQgetvalue(r, i, 0));
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    const std::string msg = ok ? std::string() : bench::pgError(c, r);
    PQclear(r);
    if (!ok) throw std::runtime_error(msg);
    return out;
}

std::string lower(std::string s) {
    for (char& ch : s)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch + 32);
    return s;
}

// One SQLite value in COPY's text form.
void appendCopyValue(std::string& line, sqlite3_stmt* st, int i) {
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
void copyDemo(sqlite3* from, PGconn* to) {
    bench::pgExec(to, "SET session_replication_role = replica");
    for (const QString& ownerName : database::owners()) {
        const std::string owner = ownerName.toStdString();
        sqlite3_stmt* tables = nullptr;
        const std::string list = "SELECT name FROM \"" + owner + "\".sqlite_master WHERE type = 'table'";
        if (sqlite3_prepare_v2(from, list.c_str(), -1, &tables, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(from));
        while (sqlite3_step(tables) == SQLITE_ROW) {
            const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
            const std::vector<std::string> theirs =
                column(to, "SELECT column_name FROM information_schema.columns WHERE table_schema = '" +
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
            bench::pgExec(to, "DELETE FROM " + lower(owner) + "." + lower(table));
            const std::string copy =
                "COPY " + lower(owner) + "." + lower(table) + " (" + names + ") FROM STDIN";
            PGresult* started = PQexec(to, copy.c_str());
            const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
            const std::string refused = copying ? std::string() : bench::pgError(to, started);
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
            const std::string msg = ok ? std::string() : bench::pgError(to, r);
            PQclear(r);
            while (PGresult* more = PQgetResult(to))
                PQclear(more);
            if (!ok) throw std::runtime_error(owner + "." + table + ": " + msg);
        }
        sqlite3_finalize(tables);
    }
    bench::pgExec(to, "SET session_replication_role = DEFAULT");
    bench::pgExec(to, "ANALYZE");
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
        } catch (const DatabaseError& e) {
            progress("could not drop the scratch database: " + e.message().toStdString());
        }
    }
    Connection& admin() { return admin_; }

private:
    void drop() {
        admin_.driver().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    }
    Connection admin_;
    QString name_;
};

// The list's statement as the dialect expands it, prepared on the session's own connection (its
// role enabled); the values of its parameters: the company, and both situations.
std::vector<const char*> prepareDirect(Connection& c, const QString& sql) {
    const ParsedSql p = parseParameters(c.dialect().expand(sql), c.dialect());
    bench::pgPrepare(static_cast<PGconn*>(c.driver().nativeHandle()), "bench_asset_list",
                     p.text.toStdString());
    std::vector<const char*> values;
    for (const QString& name : p.params)
        values.push_back(name == u"CODIGO_EMPRESA" ? "1" : "S");
    return values;
}

void run(const QString& server, int rows) {
    qputenv("PATRIMONIO_ROLE_PASSWORD", kPassword.toUtf8());
    database::installRoutines();

    progress("demo of " + std::to_string(rows) + " assets on SQLite");
    QTemporaryDir dir;
    database::createStandIn(dir.path(), kPassword);
    database::DemoOptions options;
    options.assets = rows;
    database::fillDemo(dir.path(), options);
    Connection sqlite;
    sqlite.DatabaseName = dir.path();
    sqlite.Open();
    // One large company: every asset moves to company 1.
    sqlite.driver().exec(QStringLiteral("UPDATE VELDO_FIS.BEM SET CODIGO_EMPRESA = 1"));

    const QString name = QStringLiteral("patrimonio_bench_%1").arg(QCoreApplication::applicationPid());
    ScratchDatabase scratch(server, name);
    // The demo's user logs in as itself, as the module does; a cluster keeps its roles.
    scratch.admin().driver().exec(
        QStringLiteral("DO $$ BEGIN"
                       " IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'demo')"
                       " THEN CREATE ROLE demo LOGIN; END IF;"
                       " EXCEPTION WHEN duplicate_object THEN NULL; END $$"));
    const QString text = server + QStringLiteral(" dbname=") + name;
    progress("stand-in on PostgreSQL");
    database::createStandIn(text, kPassword);
    {
        Connection owner;
        owner.DatabaseName = text;
        owner.Open();
        const double copied = timeMs([&] {
            copyDemo(static_cast<sqlite3*>(sqlite.driver().nativeHandle()),
                     static_cast<PGconn*>(owner.driver().nativeHandle()));
        });
        database::syncSequences(owner);
        progress("demo copied in " + std::to_string(int(copied)) + " ms");
    }
    sqlite.Close();

    session::Global_Library = new session::TGlobal_Library();
    Connection& c = session::Global_Library->DBXConnection;
    c.DatabaseName = text;
    c.UserName = QStringLiteral("DEMO");
    c.Params[QStringLiteral("DEFAULT COMPANY")] = QStringLiteral("1");
    c.Open();
    struct Release {
        ~Release() {
            delete session::Global_Library;
            session::Global_Library = nullptr;
        }
    } release;

    // A message the form shows is noted and answered No.
    platform::ui::setMessageHandler([](platform::ui::MessageKind, const QString&, const QString& message) {
        progress("message: " + message.toStdString());
        return platform::ui::MessageResult::No;
    });
    const std::vector<const char*> values = prepareDirect(c, assets::TF_Bem::AssetListSql());
    std::vector<double> ratios;
    for (int round = 0; round < 5; ++round) {
        auto form = std::make_unique<assets::TF_Bem>();
        form->resize(1100, 700);
        const double shown = timeMs([&] {
            form->show();
            QApplication::processEvents();
        });
        form->CheckBox2->SetChecked(true); // every row, active and written off
        form->Main_CDS.SetRecNo(form->Main_CDS.RecordCount() / 2);
        const QVariant id = form->Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value();
        double mine = 0, engine = 0;
        size_t direct = 0;
        const auto atualizar = [&] { mine = timeMs([&] { form->Atualizar(); }); };
        const auto byHand = [&] {
            engine = timeMs([&] {
                direct = bench::pgReadEveryValue(static_cast<PGconn*>(c.driver().nativeHandle()),
                                                 "bench_asset_list", values);
            });
        };
        // The server does most of the work: each side goes first in turn.
        if (round % 2)
            byHand(), atualizar();
        else
            atualizar(), byHand();
        if (form->Main_CDS.FieldByName(QStringLiteral("ID_BEM"))->Value() != id)
            throw std::runtime_error("Atualizar lost the current asset");
        if (int(direct) != form->Main_CDS.RecordCount())
            throw std::runtime_error("row counts differ: " + std::to_string(direct) + " by hand, " +
                                     std::to_string(form->Main_CDS.RecordCount()) + " in the list");
        ratios.push_back(mine / engine);
        progress("round " + std::to_string(round) + ": shown in " + std::to_string(int(shown)) + " ms (" +
                 std::to_string(form->Main_CDS.RecordCount()) + " rows), Atualizar " + std::to_string(mine) +
                 " ms, libpq " + std::to_string(engine) + " ms");
    }
    platform::ui::setMessageHandler(nullptr);
    std::printf("figure pg_atualizar_ratio %.2f ratio\n", median(ratios));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::pgBenchMain(argc, argv, 1000, progress, run);
}
