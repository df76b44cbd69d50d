#include "platform/db/WallClock.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform::db {

namespace {
constexpr qint64 kMsPerDay = 86400000;
// Julian day of 1970-01-01.
constexpr qint64 kEpochJulianDay = 2440588;

int daysInMonth(int y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

int digitsAt(std::string_view s, size_t pos, size_t n) {
    if (pos + n > s.size()) return -1;
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// 'YYYY-MM-DD HH:MM:SS', the form this layer stores, read as three words: every digit checked and
// turned into its value together. A large fetch reads several of these a row, and a character at
// a time cost about as much as the rest of the row's conversions. False for anything else, which the
// general reader below takes.
bool parseStoredDateTime(std::string_view s, qint64* ms) {
    if constexpr (std::endian::native != std::endian::little) return false;
    if (s.size() != 19) return false;
    uint64_t a, b; // 'YYYY-MM-' and 'DD HH:MM'
    uint32_t c;    // 'M:SS'
    std::memcpy(&a, s.data(), 8);
    std::memcpy(&b, s.data() + 8, 8);
    std::memcpy(&c, s.data() + 15, 4);
    constexpr uint64_t sepA = 0xFF0000FF00000000ull, wantA = 0x2D00002D00000000ull; // '-' '-'
    constexpr uint64_t sepB = 0x0000FF0000FF0000ull, wantB = 0x00003A0000200000ull; // ' ' ':'
    constexpr uint32_t sepC = 0x0000FFFFu, wantC = 0x00003A00u;                     // ':' after a digit
    if ((a & sepA) != wantA || (b & sepB) != wantB || ((c & sepC) & 0xFF00u) != wantC) return false;
    // Separators (and the minute digit c repeats) become '0' first, so no borrow runs into a digit.
    constexpr uint64_t zeros = 0x3030303030303030ull;
    const uint64_t da = ((a & ~sepA) | (zeros & sepA)) - zeros;
    const uint64_t db = ((b & ~sepB) | (zeros & sepB)) - zeros;
    const uint32_t dc = ((c & ~sepC) | uint32_t(zeros & sepC)) - uint32_t(zeros);
    // A byte that held a digit now holds 0..9, and only then stays under 0x80 with 0x76 added.
    constexpr uint64_t high = 0x8080808080808080ull, lift = 0x7676767676767676ull;
    if ((((da + lift) | da) & high) | (((db + lift) | db) & high) |
        (((dc + uint32_t(lift)) | dc) & uint32_t(high)))
        return false;
    auto at = [](uint64_t w, int i) { return int((w >> (8 * i)) & 0xFF); };
    const int y = at(da, 0) * 1000 + at(da, 1) * 100 + at(da, 2) * 10 + at(da, 3);
    const int mo = at(da, 5) * 10 + at(da, 6), d = at(db, 0) * 10 + at(db, 1);
    const int h = at(db, 3) * 10 + at(db, 4), mi = at(db, 6) * 10 + at(db, 7);
    const int sec = at(dc, 2) * 10 + at(dc, 3);
    static constexpr unsigned char monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Year 0 does not exist in the calendar the forms use; 29 February is left to the full check.
    if (y == 0 || mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] || (mo == 2 && d == 29) || h > 23 ||
        mi > 59 || sec > 59)
        return false;
    *ms = daysFromCivil(y, unsigned(mo), unsigned(d)) * kMsPerDay + ((h * 60LL + mi) * 60 + sec) * 1000;
    return true;
}

} // namespace

qint64 daysFromCivil(int y, unsigned m, unsigned d) {
    // Howard Hinnant's days_from_civil: exact for the proleptic Gregorian calendar.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

CivilDate civilFromDays(qint64 z) {
    // Howard Hinnant's civil_from_days, the inverse of the above.
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {int(qint64(yoe) + era * 400 + (m <= 2)), m, d};
}

qint64 toWallMs(const QDateTime& dt) {
    const qint64 days = dt.date().toJulianDay() - kEpochJulianDay;
    return days * kMsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime fromWallMs(qint64 ms) {
    qint64 days = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    return QDateTime(QDate::fromJulianDay(days + kEpochJulianDay),
                     QTime::fromMSecsSinceStartOfDay(int(rest)));
}

double toSerialDate(const QDateTime& dt) {
    static const qint64 serialEpoch = daysFromCivil(1899, 12, 30) * kMsPerDay;
    return double(toWallMs(dt) - serialEpoch) / double(kMsPerDay);
}

QByteArray wallMsToIso(qint64 ms) {
    const QDateTime dt = fromWallMs(ms);
    const QDate d = dt.date();
    const QTime t = dt.time();
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(),
                                d.day(), t.hour(), t.minute(), t.second());
    return QByteArray(buf, n);
}

bool parseIsoDateTime(std::string_view s, qint64* ms) {
    if (parseStoredDateTime(s, ms)) return true;
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return false;
    const int y = digitsAt(s, 0, 4), mo = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31) return false;
    int h = 0, mi = 0, sec = 0, milli = 0;
    if (s.size() > 10) {
        if ((s[10] != ' ' && s[10] != 'T') || s.size() < 16 || s[13] != ':') return false;
        h = digitsAt(s, 11, 2);
        mi = digitsAt(s, 14, 2);
        if (h < 0 || h > 23 || mi < 0 || mi > 59) return false;
        size_t pos = 16;
        if (s.size() > 16) {
            if (s[16] != ':' || (sec = digitsAt(s, 17, 2)) < 0 || sec > 59) return false;
            pos = 19;
            if (s.size() > 19) {
                if (s[19] != '.') return false;
                int scale = 100;
                for (pos = 20; pos < s.size() && s[pos] >= '0' && s[pos] <= '9'; ++pos, scale /= 10)
                    milli += (s[pos] - '0') * scale;
            }
        }
        if (pos != s.size()) return false;
    }
    // Year 0 does not exist in the calendar the forms use.
    if (y == 0 || d > daysInMonth(y, mo)) return false;
    *ms = daysFromCivil(y, unsigned(mo), unsigned(d)) * 86400000LL + ((h * 60LL + mi) * 60 + sec) * 1000 +
          milli;
    return true;
}

} // namespace platform::db
