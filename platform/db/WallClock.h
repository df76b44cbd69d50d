#pragma once
// Dates are held as wall-clock milliseconds since 1970-01-01 00:00, with no time zone: a DATE
// column has none, and the value typed in a form must come back the same whatever the zone.
#include <QDateTime>
#include <cstdint>
#include <string_view>

namespace platform::db {

qint64 daysFromCivil(int y, unsigned m, unsigned d);
qint64 toWallMs(const QDateTime& dt);
QDateTime fromWallMs(qint64 ms);
// 'YYYY-MM-DD HH:MM:SS', the form dates are stored in on SQLite.
QByteArray wallMsToIso(qint64 ms);

// Reads 'YYYY-MM-DD', 'YYYY-MM-DD HH:MM[:SS[.fff]]' (also with 'T'). Returns false for other text.
bool parseIsoDateTime(std::string_view s, qint64* msecsSinceEpoch);

} // namespace platform::db
