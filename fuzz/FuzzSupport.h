#pragma once
// What every fuzz target shares: the input as text, a check that stops the run with a report
// libFuzzer keeps the input of, and the application object the widget targets need.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// A broken property is reported as a crash, so libFuzzer saves the input that broke it.
[[noreturn]] inline void fail(const char* what, const QString& detail = {}) {
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

#define FUZZ_CHECK(cond, detail)                                                                             \
    do {                                                                                                     \
        if (!(cond)) ::fuzz::fail(#cond, detail);                                                            \
    } while (0)

inline QString utf8(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The off-screen application with the product's pt_BR conventions and no message box or modal
// window that could wait for a user: messages are answered Ok (or Yes) and counted.
void ensureApplication();
int messagesShown();
void resetMessages();

} // namespace fuzz
