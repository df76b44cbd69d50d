// A host with SQLite connections of its own beside the library, as an ERP that keeps local data
// in SQLite has: it loads the library, uses its own connections, and unloads the library without
// LibExit, as a careless host does. Prints what its connections answered, one NAME=value a line.
// Used by test_host, which runs it in a process of its own.
//
//   sqlite_host LIBRARY
#include <cstdio>
#include <dlfcn.h>
#include <sqlite3.h>
#include <string>

namespace {

// The first value of sql on a fresh connection of the host's, or "erro: " and SQLite's message.
std::string answer(const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_open(":memory:", &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out = text ? text : "NULL";
    } else {
        out = std::string("erro: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

} // namespace

// What the library and the libraries it brought in allocated as they loaded is abandoned by a host
// that unloads it without LibExit: that is this host's part, not a leak to report. Read by the
// address sanitizer when the suite is built with it; an unused function otherwise.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    std::printf("substr=%s\n", answer("SELECT substr('abcdef', 0, 2)").c_str());
    std::printf("nvl=%s\n", answer("SELECT nvl(NULL, 'x')").c_str());
    dlclose(lib);
    void* still = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
    std::printf("descarregada=%d\n", still ? 0 : 1);
    if (still) dlclose(still);
    std::fflush(stdout);
    std::printf("depois=%s\n", answer("SELECT substr('abcdef', 0, 2)").c_str());
    return 0;
}
