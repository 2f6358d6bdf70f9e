#include "interruption.h"

#include <windows.h>

#include <atomic>

namespace {

std::atomic<bool> g_interrupted{false};

BOOL WINAPI OnConsoleControl(DWORD event) {
    g_interrupted.store(true);
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            // Handled: the main thread sees the flag and winds down itself;
            // a second press while it cleans up changes nothing.
            return TRUE;
        default:
            // The console is going away and the system ends the process once
            // this returns (or after its grace of a few seconds): hold it
            // back so the main thread can remove what it left half-written
            // and end the process itself first.
            Sleep(4000);
            return FALSE;
    }
}

}  // namespace

void InstallInterruptHandler() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool Interrupted() { return g_interrupted.load(); }
