#pragma once
// One conversion of an engine value to a field's type, shared by the row a query shows, the
// record a client data set keeps and each driver's whole-row read (instantiated on the driver's
// own statement class, so a row costs no virtual call per value).
#include "platform/db/Driver.h"
#include "platform/db/Record.h"
#include "platform/db/WallClock.h"

#include <charconv>
#include <cmath>

namespace platform::db::valueread {

constexpr qint64 kJulianDayOfEpoch = 2440588;

[[noreturn]] inline void badColumn(const QString& field, std::string_view text, const char* what) {
    throw DatabaseError(
        QStringLiteral("Valor '%1' da coluna %2 não é %3")
            .arg(QString::fromUtf8(text.data(), qsizetype(text.size())), field, QLatin1String(what)));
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

// One conversion of an engine value to a field's type, shared by the row a query shows and the
// record a client data set keeps.
template <class St, class Sink>
void readValue(const St& st, int i, FieldType t, const QString& name, Sink& sink) {
    const Storage s = st.storage(i);
    if (s == Storage::Null) return sink.null();
    switch (t) {
    case FieldType::Integer:
        if (s == Storage::Text) {
            double d;
            if (!parseNumber(st.columnText(i), &d)) badColumn(name, st.columnText(i), "um número");
            return sink.i64(qint64(d));
        }
        return sink.i64(st.columnInt64(i));
    case FieldType::Float:
        if (s == Storage::Text) {
            double d;
            const std::string_view txt = st.columnText(i);
            if (!parseNumber(txt, &d)) {
                if (txt.empty()) return sink.null();
                badColumn(name, txt, "um número");
            }
            return sink.dbl(d);
        }
        if (s == Storage::Blob) badColumn(name, "(BLOB)", "um número");
        return sink.dbl(st.columnDouble(i));
    case FieldType::DateTime: {
        if (s == Storage::Integer || s == Storage::Float) {
            // SQLite's other date convention: a Julian day number.
            const double jd = st.columnDouble(i);
            return sink.date(qint64(std::llround((jd - 0.5 - double(kJulianDayOfEpoch)) * 86400000.0)));
        }
        qint64 ms;
        const std::string_view txt = st.columnText(i);
        if (txt.empty()) return sink.null();
        if (!parseIsoDateTime(txt, &ms)) badColumn(name, txt, "uma data");
        return sink.date(ms);
    }
    case FieldType::Blob:
        return sink.bytes(st.columnBlob(i));
    default:
        return sink.bytes(st.columnText(i));
    }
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

template <class St> void readRowInto(const St& st, RecordBuilder& b, const ColumnRead* cols, int n) {
    b.begin(n);
    for (int i = 0; i < n; ++i) {
        RecordSink sink{b, i};
        readValue(st, i, cols[i].type, *cols[i].name, sink);
    }
}

} // namespace platform::db::valueread
