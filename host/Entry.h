#pragma once
// What the entry points do, in C++: Library.cpp wraps each in a C function that lets no
// exception out.
#include <QDateTime>
#include <QString>

namespace host {

// Load-time set-up: the routines of the embedded database, pt-BR formats, Global_Library.
void ensureLoaded();
void dbSync(const char* params);
void setEmpresa(double code);
// localNow is the workstation's clock, compared with the server's before a modal register opens.
void exFBem(bool modal, const QDateTime& localNow);
// Runs the library's event loop until its last window closes (hosts with no loop of their own);
// returns at once when no window is shown.
int runEventLoop();
// Saves the open register window as a PNG and closes it.
void screenshot(const QString& fileName);
// Writes the company's CIAP block (EFD ICMS/IPI block G) of the month ("MM/AAAA" or "AAAA-MM")
// to fileName, without a window; throws with the reason when the month is not one or nothing
// could be written. A file already under the name is replaced only when overwrite is set.
void blocoG(double company, const QString& month, const QString& fileName, bool overwrite);
void libExit();
// What LibExit releases, when the host unloads the library without calling it: nothing of the
// library (its application object, windows, search dialog, translators, routines) may outlive
// its code.
void releaseAtUnload();

} // namespace host
