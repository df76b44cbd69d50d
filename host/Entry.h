#pragma once
// What the entry points do, in C++: Library.cpp wraps each in a C function that lets no
// exception out.
#include <QDateTime>

namespace host {

// Load-time set-up: the routines of the embedded database, pt-BR formats, Global_Library.
void ensureLoaded();
void dbSync(const char* params);
void setEmpresa(double code);
// localNow is the workstation's clock, compared with the server's before a modal register opens.
void exFBem(bool modal, const QDateTime& localNow);
void libExit();

} // namespace host
