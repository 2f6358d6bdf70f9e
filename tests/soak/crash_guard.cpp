#include "crash_guard.h"

#include <windows.h>

#include <csignal>
#include <cstdio>

#include "soak_report.h"

namespace soak {
namespace {

constexpr UINT kCrashExitStatus = 3;

void ModuleOf(const void* address, char* name, DWORD size) {
    HMODULE module = nullptr;
    name[0] = '\0';
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(address), &module) &&
        GetModuleFileNameA(module, name, size) != 0)
        return;
    lstrcpynA(name, "no module", static_cast<int>(size));
}

// The lock of the ordinary reports may be held by the faulting thread, so
// this writes on its own and ends the process at once.
[[noreturn]] void EndRun(const char* what) {
    Totals totals = CurrentTotals();
    ++totals.problems;
    std::printf("PROBLEM (run ends) during [%s]: %s\n", CurrentStepUnlocked(), what);
    PrintTotals(totals);
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), kCrashExitStatus);
    for (;;) Sleep(INFINITE);
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    char module[MAX_PATH];
    ModuleOf(record.ExceptionAddress, module, sizeof module);
    char what[MAX_PATH + 200];
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
        snprintf(what, sizeof what, "access violation (%s of 0x%08lx) at %p in %s on thread %lu",
                 record.ExceptionInformation[0] == 0 ? "read" : "write",
                 static_cast<unsigned long>(record.ExceptionInformation[1]), record.ExceptionAddress, module,
                 GetCurrentThreadId());
    } else {
        snprintf(what, sizeof what, "structured exception 0x%08lx%s at %p in %s on thread %lu",
                 static_cast<unsigned long>(record.ExceptionCode),
                 record.ExceptionCode == EXCEPTION_ILLEGAL_INSTRUCTION ? " (a trap)" : "", record.ExceptionAddress,
                 module, GetCurrentThreadId());
    }
    EndRun(what);
}

void OnAbort(int) { EndRun("abort (a failed stack-protector or fortified-string check, or a runtime abort)"); }

}  // namespace

void InstallCrashGuard() {
    SetUnhandledExceptionFilter(&OnUnhandledException);
    std::signal(SIGABRT, &OnAbort);
    // No dialog box may stop an unattended run.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

}  // namespace soak
