#pragma once
// Dates are held as wall-clock milliseconds since 1970-01-01 00:00, with no time zone: a DATE
// column has none, and the value typed in a form must come back the same whatever the zone.
#include <QDateTime>
#include <cstdint>
#include <string_view>

namespace platform::db {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
qint64 daysFromCivil(int y, unsigned m, unsigned d);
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

} // namespace platform::db
