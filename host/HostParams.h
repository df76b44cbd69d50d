#pragma once
// The connection parameter text the host hands to DBSyncXE: 8-bit Windows text, one
// NAME=value pair a line.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace host {

// Windows-1252 bytes, up to the NUL, as Unicode.
QString fromWindows1252(const char* text);
QByteArray toWindows1252(const QString& text);

// Lines split on CR LF, CR or LF.
QStringList splitLines(const QString& text);

// The value of the first line whose name (the text before the first '=') equals name without
// regard to case and with no trimming: everything after that '=', blanks included. Empty when
// no line has the name.
QString paramValue(const QStringList& lines, const QString& name);

// |server - local| <= 3 hours: the register opens only while the clocks agree that closely.
bool clocksAgree(const QDateTime& server, const QDateTime& local);

} // namespace host
