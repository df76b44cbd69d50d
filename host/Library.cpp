// The module library's C boundary: load-time set-up and the four entry points the host calls.
#include "host/Entry.h"
#include "host/Exports.h"
#include "platform/db/Errors.h"

#include <exception>
#include <string>

using platform::db::DatabaseError;

namespace {

std::string& lastError() {
    static std::string e;
    return e;
}

// Runs an entry point's body with nothing thrown past the C boundary.
template <class F> void guarded(F&& body) {
    lastError().clear();
    try {
        body();
    } catch (const DatabaseError& e) {
        lastError() = e.message().toStdString();
    } catch (const platform::db::EAbort&) {
        // A silent stop is no error for the host.
    } catch (const std::exception& e) {
        lastError() = e.what();
    } catch (...) {
        lastError() = "Erro desconhecido no módulo Patrimônio";
    }
}

__attribute__((constructor)) void loadTimeSetUp() {
    // Nothing may escape a library's start-up; a failure here shows at the first entry point,
    // which tries again.
    guarded([] { host::ensureLoaded(); });
}

// Set when the process exits with the library loaded: its static objects (this one among them),
// and Qt's, go before the tear-down below would run, and what the library left is the process's
// last state anyway. Unloaded by dlclose, the tear-down runs first and this is still false.
bool exiting = false;
struct ExitMark {
    ~ExitMark() { exiting = true; }
} exitMark;

// Run as the library is unloaded, before its own static objects go: a host that did not call
// LibExit would otherwise keep an application object and windows whose code is no longer there,
// and Qt would call into them at the next event or the next load.
__attribute__((destructor)) void unloadTearDown() {
    if (exiting) return;
    guarded([] { host::releaseAtUnload(); });
}

} // namespace

PATRIMONIO_EXPORT PATRIMONIO_REGISTER void DBSyncXE(int32_t, int32_t, const char* params) {
    guarded([&] { host::dbSync(params); });
}

PATRIMONIO_EXPORT PATRIMONIO_STDCALL void SetEmpresa(double code) {
    guarded([&] { host::setEmpresa(code); });
}

PATRIMONIO_EXPORT PATRIMONIO_REGISTER void Ex_F_Bem(int32_t, uint8_t modal) {
    guarded([&] { host::exFBem(modal != 0, QDateTime::currentDateTime()); });
}

PATRIMONIO_EXPORT void LibExit(void) {
    guarded([] { host::libExit(); });
}

PATRIMONIO_EXPORT int Patrimonio_RunEventLoop(void) {
    int result = 0;
    guarded([&] { result = host::runEventLoop(); });
    return result;
}

PATRIMONIO_EXPORT int Patrimonio_Screenshot(const char* fileName) {
    bool ok = false;
    guarded([&] {
        if (!fileName) throw DatabaseError(QStringLiteral("Patrimonio_Screenshot: arquivo não informado"));
        host::screenshot(QString::fromUtf8(fileName));
        ok = true;
    });
    return ok ? 1 : 0;
}

PATRIMONIO_EXPORT int Patrimonio_BlocoG(double company, const char* month, const char* fileName,
                                        int overwrite) {
    bool ok = false;
    guarded([&] {
        host::blocoG(company, QString::fromUtf8(month ? month : ""),
                     QString::fromUtf8(fileName ? fileName : ""), overwrite != 0);
        ok = true;
    });
    return ok ? 1 : 0;
}

PATRIMONIO_EXPORT const char* Patrimonio_LastError(void) {
    return lastError().c_str();
}
