#pragma once
// The yardstick of every ratio here: the engine's own C API running a statement and handing over
// every value, read with the accessor its storage asks for, as a hand-written reader would.
#include "bench/BenchUtil.h"
#include "platform/db/Connection.h"
#include "platform/db/Dialect.h"

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <sqlite3.h>
#include <stdexcept>

namespace bench {

// Keeps what was read alive, so the compiler cannot drop the reading.
inline volatile double engineSink = 0;

// Steps st to its end, touching every value through at(st, i), which gives the calls that read
// column i of the current row; the number of rows read.
template <class ColumnAt> size_t readEveryValueWith(sqlite3_stmt* st, const ColumnAt& at) {
    const int n = sqlite3_column_count(st);
    int64_t acc = 0;
    double sum = 0;
    size_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            const auto c = at(st, i);
            switch (c.type()) {
            case SQLITE_INTEGER:
                acc += c.int64();
                break;
            case SQLITE_FLOAT:
                sum += c.dbl();
                break;
            case SQLITE_TEXT: {
                const unsigned char* t = c.text();
                const int len = c.bytes();
                acc += len + (len ? t[len - 1] : 0);
                break;
            }
            case SQLITE_BLOB:
                acc += c.bytes();
                break;
            default:
                ++acc;
            }
        }
    }
    engineSink = engineSink + sum + double(acc);
    return rows;
}

// Column i read through the statement's own calls, each looking the column up again: the way a
// hand-written reader usually goes.
struct StatementCalls {
    sqlite3_stmt* st;
    int i;
    int type() const { return sqlite3_column_type(st, i); }
    sqlite3_int64 int64() const { return sqlite3_column_int64(st, i); }
    double dbl() const { return sqlite3_column_double(st, i); }
    const unsigned char* text() const { return sqlite3_column_text(st, i); }
    int bytes() const { return sqlite3_column_bytes(st, i); }
};

// The value fetched once (sqlite3_column_value), its type, text and length read from it: the
// fastest form the C API offers a reader on the connection's own thread.
struct FetchedValue {
    sqlite3_value* v;
    int type() const { return sqlite3_value_type(v); }
    sqlite3_int64 int64() const { return sqlite3_value_int64(v); }
    double dbl() const { return sqlite3_value_double(v); }
    const unsigned char* text() const { return sqlite3_value_text(v); }
    int bytes() const { return sqlite3_value_bytes(v); }
};

inline size_t readEveryValue(sqlite3_stmt* st) {
    return readEveryValueWith(st, [](sqlite3_stmt* s, int i) { return StatementCalls{s, i}; });
}

inline size_t readEveryValueOnce(sqlite3_stmt* st) {
    return readEveryValueWith(
        st, [](sqlite3_stmt* s, int i) { return FetchedValue{sqlite3_column_value(s, i)}; });
}

// A statement of the module (Oracle form with the dialect's escapes) as the engine runs it on
// the connection's own handle: expanded, prepared, its parameters bound by bind (1-based, in the
// order ParsedSql lists them), every row read. Milliseconds; rows, when given, gets the count.
inline double timeOnEngine(platform::db::Connection& c, const QString& sql,
                           const std::function<void(sqlite3_stmt*, const platform::db::ParsedSql&)>& bind,
                           size_t* rows = nullptr) {
    auto* db = static_cast<sqlite3*>(c.driver().nativeHandle());
    const platform::db::ParsedSql p = platform::db::parseParameters(c.dialect().expand(sql), c.dialect());
    const QByteArray text = p.text.toUtf8();
    return timeMs([&] {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        bind(st, p);
        const size_t n = readEveryValue(st);
        sqlite3_finalize(st);
        if (rows) *rows = n;
    });
}

} // namespace bench
