// The stack protector's guard word and its failure routine, the module's own.
//
// The plug-in's code is compiled with -fstack-protector-strong: every function
// with a local array or a local whose address is taken keeps a copy of the
// guard word between its locals and its return address, and calls the failure
// routine when that copy has changed by the time it returns. GCC's libssp
// would supply both, but it seeds the guard in a constructor that calls
// CryptAcquireContextA while the module attaches, under the loader lock, and
// brings its own imports; so the module defines them here (__stack_chk_guard,
// __stack_chk_fail, and __chk_fail for the fortified string functions of the
// checked builds) and libssp is never linked into it.
#pragma once

#include <cstdint>

namespace tessaly {

// A fresh guard value: from the cycle counter, the time, the process and
// thread and a stack address, all cheap and none taking a lock. Its lowest
// byte is 0, so a string copy that runs over a buffer cannot write the guard
// back as it was (it would have to write a NUL and then go on).
[[nodiscard]] std::uintptr_t NewStackGuard() noexcept;

// Gives the guard word a value of this process's own. Called once, first
// thing at DLL_PROCESS_ATTACH, while no function that checks the guard is on
// the stack (one would see a different guard when it returns).
void SeedStackGuard() noexcept;

}  // namespace tessaly
