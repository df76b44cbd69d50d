#pragma once
// The PostgreSQL yardstick: libpq running a statement in single-row mode and converting every
// value from its text form as a hand-written C reader would (numbers with from_chars, dates with
// a few multiplications, texts only touched).
#include "bench/BenchUtil.h"

#include <QString>
#include <charconv>
#include <cstdint>
#include <libpq-fe.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

inline volatile double pgSink = 0;

// The connection text benchmarks on PostgreSQL run against; empty when none is set.
inline QString pgServerText() {
    return qEnvironmentVariable("PATRIMONIO_PG");
}

// What follows the application object in a PostgreSQL benchmark's main: the row count from the
// arguments, the run on the server PATRIMONIO_PG names (skipped, with success, when it names
// none), and a failure reported through progress with exit code 1.
template <class Progress, class Run>
int pgBenchMain(int argc, char** argv, int minimumRows, Progress&& progress, Run&& run) {
    try {
        const int rows = parseRows(argc, argv, minimumRows);
        const QString server = pgServerText();
        if (server.isEmpty()) {
            progress("skipped: PATRIMONIO_PG names no PostgreSQL server (bash scripts/pg-cluster start DIR)");
            return 0;
        }
        run(server, rows);
    } catch (const std::exception& e) {
        progress(e.what());
        return 1;
    }
    return 0;
}

inline std::string pgError(PGconn* c, const PGresult* r = nullptr) {
    const char* m = r ? PQresultErrorMessage(r) : nullptr;
    return (m && *m) ? m : PQerrorMessage(c);
}

// Runs text without parameters, throwing with the server's message.
inline void pgExec(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const std::string msg = pgError(c, r);
        PQclear(r);
        throw std::runtime_error(sql.substr(0, 80) + ": " + msg);
    }
    PQclear(r);
}

// Seconds since 1970 of "YYYY-MM-DD HH:MM:SS" (the ISO DateStyle), by the civil-calendar sums.
inline int64_t pgIsoSeconds(std::string_view s) {
    auto num = [&](size_t at, size_t len) {
        int v = 0;
        for (size_t k = at; k < at + len && k < s.size(); ++k)
            v = v * 10 + (s[k] - '0');
        return v;
    };
    int y = num(0, 4);
    const int m = num(5, 2), d = num(8, 2);
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t days = int64_t(era) * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
    int64_t secs = days * 86400;
    if (s.size() >= 19) secs += num(11, 2) * 3600 + num(14, 2) * 60 + num(17, 2);
    return secs;
}

// Oids of the built-in types a reader converts; any other type is taken as text.
enum class PgRead : char { Int, Float, Date, Bool, Text };

// A numeric column declared without fraction digits reads as an integer.
inline PgRead pgReadFor(Oid t, int mod) {
    switch (t) {
    case 20:
    case 21:
    case 23:
        return PgRead::Int;
    case 1700:
        return mod >= 4 && ((mod - 4) & 0xffff) == 0 ? PgRead::Int : PgRead::Float;
    case 700:
    case 701:
        return PgRead::Float;
    case 1082:
    case 1114:
    case 1184:
        return PgRead::Date;
    case 16:
        return PgRead::Bool;
    default:
        return PgRead::Text;
    }
}

// Runs the prepared statement name with text parameters in single-row mode and converts every
// value; the number of rows read.
inline size_t pgReadEveryValue(PGconn* c, const char* name, const std::vector<const char*>& params = {}) {
    if (!PQsendQueryPrepared(c, name, int(params.size()), params.empty() ? nullptr : params.data(), nullptr,
                             nullptr, 0))
        throw std::runtime_error(pgError(c));
    if (!PQsetSingleRowMode(c)) throw std::runtime_error("single-row mode refused");
    std::vector<PgRead> kinds;
    int64_t acc = 0;
    double sum = 0;
    size_t rows = 0;
    std::string failure;
    while (PGresult* r = PQgetResult(c)) {
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_SINGLE_TUPLE) {
            const int n = PQnfields(r);
            if (kinds.empty())
                for (int i = 0; i < n; ++i)
                    kinds.push_back(pgReadFor(PQftype(r, i), PQfmod(r, i)));
            ++rows;
            for (int i = 0; i < n; ++i) {
                if (PQgetisnull(r, 0, i)) {
                    ++acc;
                    continue;
                }
                const char* v = PQgetvalue(r, 0, i);
                const int len = PQgetlength(r, 0, i);
                switch (kinds[size_t(i)]) {
                case PgRead::Int: {
                    int64_t x = 0;
                    std::from_chars(v, v + len, x);
                    acc += x;
                    break;
                }
                case PgRead::Float: {
                    double x = 0;
                    std::from_chars(v, v + len, x);
                    sum += x;
                    break;
                }
                case PgRead::Date:
                    acc += pgIsoSeconds(std::string_view(v, size_t(len)));
                    break;
                case PgRead::Bool:
                    acc += v[0] == 't';
                    break;
                case PgRead::Text:
                    acc += len + (len ? v[len - 1] : 0);
                    break;
                }
            }
        } else if (st != PGRES_TUPLES_OK && failure.empty()) {
            failure = pgError(c, r);
        }
        PQclear(r);
    }
    if (!failure.empty()) throw std::runtime_error(failure);
    pgSink = pgSink + sum + double(acc);
    return rows;
}

inline void pgPrepare(PGconn* c, const char* name, const std::string& sql) {
    PGresult* r = PQprepare(c, name, sql.c_str(), 0, nullptr);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        const std::string msg = pgError(c, r);
        PQclear(r);
        throw std::runtime_error("prepare: " + msg);
    }
    PQclear(r);
}

} // namespace bench
