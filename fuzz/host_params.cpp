// The parameter text a host hands to DBSyncXE: 8-bit Windows text, NAME=value a line, read as
// the library reads it before it opens the connection the text names.
#include "FuzzSupport.h"

#include "host/HostParams.h"
#include "platform/db/Connection.h"

#include <QStringList>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The host's text ends at its NUL, whatever follows it.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const char* text = bytes.c_str();
    const QByteArray raw(text, qsizetype(std::strlen(text)));

    const QString unicode = host::fromWindows1252(text);
    FUZZ_CHECK(unicode.size() == raw.size(), unicode);
    // Every byte has its own character, so writing the text back gives the host's bytes.
    FUZZ_CHECK(host::toWindows1252(unicode) == raw, unicode);

    const QStringList lines = host::splitLines(unicode);
    QString withoutBreaks = unicode;
    withoutBreaks.remove(u'\r').remove(u'\n');
    FUZZ_CHECK(lines.join(QString()) == withoutBreaks, unicode);
    for (const QString& line : lines)
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'), line);

    for (const QString name : {QStringLiteral("SERVER NAME"), QStringLiteral("USER NAME"),
                               QStringLiteral("PASSWORD"), QStringLiteral("DEFAULT COMPANY")}) {
        const QString value = host::paramValue(lines, name);
        // The value is what follows "NAME=" on the first line that has that name before its first '='.
        QString expected;
        for (const QString& line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq == name.size() && line.startsWith(name, Qt::CaseInsensitive)) {
                expected = line.mid(eq + 1);
                break;
            }
        }
        FUZZ_CHECK(value == expected, name + u'\n' + value + u'\n' + expected);
        if (name == u"SERVER NAME" && !value.isEmpty()) platform::db::Connection::engineFor(value);
    }
    return 0;
}
