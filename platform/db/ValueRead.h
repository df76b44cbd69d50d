#pragma once
// One conversion of an engine value to a field's type, shared by the row a query shows, the
// record a client data set keeps and each driver's whole-row read (instantiated on the driver's
// own statement class, so a row costs no virtual call per value).
#include "platform/db/Driver.h"
#include "platform/db/Record.h"
#include "platform/db/WallClock.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace platform::db::valueread {

constexpr qint64 kJulianDayOfEpoch = 2440588;

[[noreturn]] inline void badColumn(const QString& field, std::string_view text, const char* what) {
    throw DatabaseError(
        QStringLiteral("Valor '%1' da coluna %2 não é %3")
            .arg(QString::fromUtf8(text.data(), qsizetype(text.size())), field, QString::fromUtf8(what)));
}

inline bool parseNumber(std::string_view s, double* out) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), *out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Column i of a statement's current row, read through the statement's own calls.
template <class St> struct StatementColumn {
    const St& st;
    int i;
    Storage storage() const { return st.storage(i); }
    qint64 int64() const { return st.columnInt64(i); }
    double dbl() const { return st.columnDouble(i); }
    std::string_view text() const { return st.columnText(i); }
    std::string_view blob() const { return st.columnBlob(i); }
};

// One conversion of an engine value to a field's type, shared by the row a query shows and the
// record a client data set keeps. A column gives storage(), int64(), dbl(), text() and blob().
template <class Col, class Sink> void readValue(const Col& c, FieldType t, const QString& name, Sink& sink) {
    // A column that tells Null by its text alone spares a text field the question of storage.
    if constexpr (requires { c.textOrNull(); }) {
        if (t == FieldType::String || t == FieldType::Memo || t == FieldType::Unknown) {
            const std::optional<std::string_view> txt = c.textOrNull();
            return txt ? sink.bytes(*txt) : sink.null();
        }
    }
    const Storage s = c.storage();
    if (s == Storage::Null) return sink.null();
    switch (t) {
    case FieldType::Integer:
        if (s == Storage::Text) {
            double d;
            if (!parseNumber(c.text(), &d)) badColumn(name, c.text(), "um número");
            return sink.i64(qint64(d));
        }
        return sink.i64(c.int64());
    case FieldType::Float:
        if (s == Storage::Text) {
            double d;
            const std::string_view txt = c.text();
            if (!parseNumber(txt, &d)) {
                if (txt.empty()) return sink.null();
                badColumn(name, txt, "um número");
            }
            return sink.dbl(d);
        }
        if (s == Storage::Blob) badColumn(name, "(BLOB)", "um número");
        return sink.dbl(c.dbl());
    case FieldType::DateTime: {
        if (s == Storage::Integer || s == Storage::Float) {
            // SQLite's other date convention: a Julian day number, whose days begin at noon, so
            // 1970-01-01 00:00 is day 2440587.5.
            const double jd = c.dbl();
            return sink.date(qint64(std::llround((jd - (double(kJulianDayOfEpoch) - 0.5)) * 86400000.0)));
        }
        qint64 ms;
        const std::string_view txt = c.text();
        if (txt.empty()) return sink.null();
        if (!parseIsoDateTime(txt, &ms)) badColumn(name, txt, "uma data");
        return sink.date(ms);
    }
    case FieldType::Blob:
        return sink.bytes(c.blob());
    default:
        return sink.bytes(c.text());
    }
}

template <class St, class Sink>
void readValue(const St& st, int i, FieldType t, const QString& name, Sink& sink) {
    readValue(StatementColumn<St>{st, i}, t, name, sink);
}

struct RecordSink {
    RecordBuilder& b;
    int i;
    void null() { b.setNull(i); }
    void i64(qint64 v) { b.setInt64(i, v); }
    void dbl(double v) { b.setDouble(i, v); }
    void date(qint64 ms) { b.setInt64(i, ms); }
    void bytes(std::string_view v) { b.setBytes(i, v); }
};

// A whole row into b; columnAt(i) gives column i in the form readValue takes.
template <class ColumnAt>
void readRowWith(const ColumnAt& columnAt, RecordBuilder& b, const ColumnRead* cols, int n) {
    b.begin(n);
    for (int i = 0; i < n; ++i) {
        RecordSink sink{b, i};
        readValue(columnAt(i), cols[i].type, *cols[i].name, sink);
    }
}

template <class St> void readRowInto(const St& st, RecordBuilder& b, const ColumnRead* cols, int n) {
    readRowWith([&st](int i) { return StatementColumn<St>{st, i}; }, b, cols, n);
}

} // namespace platform::db::valueread
