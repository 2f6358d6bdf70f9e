#include "frame/stack_guard.h"

#include <windows.h>

#include <x86intrin.h>

namespace {

// The guard's value until it is seeded, and in the test programs that link
// the plug-in's code without loading the module: NUL, CR, LF and 0xFF, bytes
// at which string copies and line reads stop.
constexpr std::uintptr_t kUnseededGuard = 0xFF0A0D00;

// Ends the process on the spot, with the status later Windows give a stack
// buffer overrun. By then the thread's stack is the overrun's: nothing in
// the process may run any more, as an exception handler of the host's, a
// vectored handler or an unwinder would, on that stack and perhaps into code
// of the writer's choosing. TerminateProcess runs none of them on any Windows
// from XP on. __fastfail (Windows 8) and RaiseFailFastException (Windows 7)
// are not on XP; int3 or ud2 raise an exception that a handler can catch and
// resume.
[[noreturn]] void EndProcessNow() noexcept {
    TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
    // TerminateProcess does not return for the calling process.
    __builtin_trap();
}

}  // namespace

extern "C" {

std::uintptr_t __stack_chk_guard = kUnseededGuard;

[[noreturn]] void __stack_chk_fail() { EndProcessNow(); }

// Called by the fortified string functions of the checked builds when a copy
// would run past its destination.
[[noreturn]] void __cdecl __chk_fail() { EndProcessNow(); }

}  // extern "C"

namespace tessaly {

// Not itself protected: it takes addresses of its locals, and the copy it
// would keep belongs to no guard once the guard has changed under it.
__attribute__((no_stack_protector)) std::uintptr_t NewStackGuard() noexcept {
    FILETIME now = {};
    GetSystemTimeAsFileTime(&now);
    const unsigned long long cycles = __rdtsc();
    std::uintptr_t seed = now.dwLowDateTime ^ now.dwHighDateTime;
    seed ^= static_cast<std::uintptr_t>(cycles) ^ static_cast<std::uintptr_t>(cycles >> 32);
    seed ^= GetCurrentProcessId() ^ (static_cast<std::uintptr_t>(GetCurrentThreadId()) << 16);
    seed ^= reinterpret_cast<std::uintptr_t>(&now);
    seed &= ~static_cast<std::uintptr_t>(0xFF);
    return seed != 0 ? seed : kUnseededGuard;
}

__attribute__((no_stack_protector)) void SeedStackGuard() noexcept { __stack_chk_guard = NewStackGuard(); }

}  // namespace tessaly
