// A host that loads, drives and unloads the library in whatever order its command line says, as a
// careless host may: without LibExit before an unload, loading it again, calling after LibExit.
// Prints what each step answered, one STEP=answer a line ("ok", or "erro: " and the library's
// message). Used by test_host, which runs it in a process of its own.
//
//   steps_host LIBRARY PARAMS_FILE STEP...
//
// Steps: app (the host makes an application object of its own first), load, unload (dlclose, whether or not
// LibExit came first), sync (DBSyncXE with the text of PARAMS_FILE), company (SetEmpresa 1), open (Ex_F_Bem,
// modeless), blocog:FILE (the CIAP block of the current month into FILE), exit (LibExit).
#include "host/Exports.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

struct Library {
    void* handle = nullptr;
    DBSyncXE_t dbSync = nullptr;
    SetEmpresa_t setEmpresa = nullptr;
    Ex_F_Bem_t exFBem = nullptr;
    LibExit_t libExit = nullptr;
    Patrimonio_LastError_t lastError = nullptr;
    Patrimonio_BlocoG_t blocoG = nullptr;

    bool load(const char* path) {
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        dbSync = reinterpret_cast<DBSyncXE_t>(dlsym(handle, "DBSyncXE"));
        setEmpresa = reinterpret_cast<SetEmpresa_t>(dlsym(handle, "SetEmpresa"));
        exFBem = reinterpret_cast<Ex_F_Bem_t>(dlsym(handle, "Ex_F_Bem"));
        libExit = reinterpret_cast<LibExit_t>(dlsym(handle, "LibExit"));
        lastError = reinterpret_cast<Patrimonio_LastError_t>(dlsym(handle, "Patrimonio_LastError"));
        blocoG = reinterpret_cast<Patrimonio_BlocoG_t>(dlsym(handle, "Patrimonio_BlocoG"));
        return dbSync && setEmpresa && exFBem && libExit && lastError && blocoG;
    }
    std::string answer() const {
        const char* e = lastError();
        return *e ? std::string("erro: ") + e : std::string("ok");
    }
};

} // namespace

// A host that unloads the library without LibExit abandons what the libraries it brought in
// (Qt among them) allocated for the process as they loaded; that is this host's part, not a
// leak to report. Read by the address sanitizer when the suite is built with it.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string params = text.str();
    char month[8];
    const std::time_t now = std::time(nullptr);
    std::strftime(month, sizeof month, "%m/%Y", std::localtime(&now));

    Library lib;
    std::unique_ptr<QApplication> app;
    int appArgc = 1;
    for (int k = 3; k < argc; ++k) {
        const std::string step = argv[k];
        std::string answer;
        if (step == "app") {
            app = std::make_unique<QApplication>(appArgc, argv);
            answer = "ok";
        } else if (step == "load") {
            answer = lib.load(argv[1]) ? "ok" : std::string("erro: ") + dlerror();
        } else if (!lib.handle) {
            answer = "erro: não carregada";
        } else if (step == "unload") {
            dlclose(lib.handle);
            lib = Library();
            // Gone from the process, not only released by this host.
            void* still = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
            answer = still ? "erro: continua carregada" : "ok";
            if (still) dlclose(still);
        } else if (step == "sync") {
            lib.dbSync(0, 0, params.c_str());
            answer = lib.answer();
        } else if (step == "company") {
            lib.setEmpresa(1);
            answer = lib.answer();
        } else if (step == "open") {
            lib.exFBem(0, 0);
            answer = lib.answer();
        } else if (step.rfind("blocog:", 0) == 0) {
            lib.blocoG(1, month, step.substr(7).c_str(), 0);
            answer = lib.answer();
        } else if (step == "exit") {
            lib.libExit();
            answer = lib.answer();
        } else {
            return 2;
        }
        std::printf("%s=%s\n", step.substr(0, step.find(':')).c_str(), answer.c_str());
        std::fflush(stdout);
    }
    std::printf("fim\n");
    return 0;
}
