#pragma once
// The functions the host calls, with the argument passing of the original 32-bit library: on
// x86 the register convention (EAX, EDX, ECX) for DBSyncXE and Ex_F_Bem and stdcall for
// SetEmpresa; elsewhere the platform's C convention.
#include <cstdint>

#if defined(__i386__)
#define PATRIMONIO_REGISTER __attribute__((regparm(3)))
#define PATRIMONIO_STDCALL __attribute__((stdcall))
#else
#define PATRIMONIO_REGISTER
#define PATRIMONIO_STDCALL
#endif
#define PATRIMONIO_EXPORT extern "C" __attribute__((visibility("default")))

PATRIMONIO_EXPORT PATRIMONIO_REGISTER void DBSyncXE(int32_t ignored1, int32_t ignored2, const char* params);
PATRIMONIO_EXPORT PATRIMONIO_STDCALL void SetEmpresa(double code);
PATRIMONIO_EXPORT PATRIMONIO_REGISTER void Ex_F_Bem(int32_t ignored, uint8_t modal);
PATRIMONIO_EXPORT void LibExit(void);

// No exception leaves an entry point: one that fails returns with its error kept here, as
// UTF-8 text, until the next call; empty after a call that succeeded.
PATRIMONIO_EXPORT const char* Patrimonio_LastError(void);

// Not of the original library: a host without an event loop of its own (patrimonio-host) runs
// the library's until its last window closes, and can save the open register as a PNG (1 when
// written).
PATRIMONIO_EXPORT int Patrimonio_RunEventLoop(void);
PATRIMONIO_EXPORT int Patrimonio_Screenshot(const char* fileName);
// Also not of the original: writes a company's CIAP block (EFD ICMS/IPI block G) of a month,
// "MM/AAAA" or "AAAA-MM", to a file (UTF-8 names); 1 when written. Never through a symbolic
// link; a file already under the name is replaced only when overwrite is not 0.
PATRIMONIO_EXPORT int Patrimonio_BlocoG(double company, const char* month, const char* fileName,
                                        int overwrite);

// Function pointer types for hosts that load the library with dlopen.
using DBSyncXE_t = PATRIMONIO_REGISTER void (*)(int32_t, int32_t, const char*);
using SetEmpresa_t = PATRIMONIO_STDCALL void (*)(double);
using Ex_F_Bem_t = PATRIMONIO_REGISTER void (*)(int32_t, uint8_t);
using LibExit_t = void (*)(void);
using Patrimonio_LastError_t = const char* (*)(void);
using Patrimonio_RunEventLoop_t = int (*)(void);
using Patrimonio_Screenshot_t = int (*)(const char*);
using Patrimonio_BlocoG_t = int (*)(double, const char*, const char*, int);
