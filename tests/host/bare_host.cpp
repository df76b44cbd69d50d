// A host with no Qt application of its own, as the ERP is: it loads the library, lets the first
// entry point make the application, and prints what Qt would show in the module's windows.
// Used by test_host, which runs it in a process of its own.
#include "host/Exports.h"

#include <QAbstractFileIconProvider>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <cstdio>
#include <dlfcn.h>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) return 3;
    const auto dbSync = reinterpret_cast<DBSyncXE_t>(dlsym(lib, "DBSyncXE"));
    const auto libExit = reinterpret_cast<LibExit_t>(dlsym(lib, "LibExit"));
    if (!dbSync || !libExit) return 4;
    // No SERVER NAME: refused, but only after the application object was made.
    dbSync(0, 0, "USER NAME=DEMO\r\n");
    if (!QCoreApplication::instance()) return 5;
    const auto line = [](const char* key, const QString& value) {
        std::printf("%s=%s\n", key, value.toUtf8().constData());
    };
    line("name", QCoreApplication::applicationName());
    line("display", QGuiApplication::applicationDisplayName());
    // What the file dialog's columns show: the type of a folder, a date in the system's format.
    line("folder", QAbstractFileIconProvider().type(QFileInfo(QDir::tempPath())));
    line("date",
         QLocale::system().toString(QDateTime(QDate(2026, 12, 15), QTime(6, 56)), QLocale::ShortFormat));
    line("cancel", QCoreApplication::translate("QPlatformTheme", "Cancel"));
    libExit();
    return 0;
}
