#pragma once
// Dates are held as wall-clock milliseconds since 1970-01-01 00:00, with no time zone: a DATE
// column has none, and the value typed in a form must come back the same whatever the zone.
#include <QDateTime>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform::db {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
inline qint64 daysFromCivil(int y, unsigned m, unsigned d) {
    // Howard Hinnant's days_from_civil: exact for the proleptic Gregorian calendar.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}
struct CivilDate {
    int year;
    unsigned month, day;
};
CivilDate civilFromDays(qint64 days);
qint64 toWallMs(const QDateTime& dt);
QDateTime fromWallMs(qint64 ms);
// The desktop's serial date (TDateTime): days since 1899-12-30, the time of day as the fraction.
double toSerialDate(const QDateTime& dt);
// 'YYYY-MM-DD HH:MM:SS', the form dates are stored in on SQLite.
QByteArray wallMsToIso(qint64 ms);

// Reads 'YYYY-MM-DD', 'YYYY-MM-DD HH:MM[:SS[.fff]]' (also with 'T'). Returns false for other text.
bool parseIsoDateTime(std::string_view s, qint64* msecsSinceEpoch);

// 'YYYY-MM-DD HH:MM:SS', the form this layer stores, read as three words: every digit checked and
// turned into its value together. A large fetch reads several of these a row, and a character at
// a time cost about as much as the rest of the row's conversions. False for anything else, which
// parseIsoDateTime reads; inline, so a whole-row read pays no call for it.
inline bool parseStoredDateTime(std::string_view s, qint64* ms) {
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
    *ms = daysFromCivil(y, unsigned(mo), unsigned(d)) * 86400000LL + ((h * 60LL + mi) * 60 + sec) * 1000;
    return true;
}

} // namespace platform::db
