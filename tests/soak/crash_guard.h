// Ends the run with a problem when any thread of the process faults: a
// structured exception nobody handles (an access violation, the trap of the
// undefined-behaviour build), or an abort (a failed stack-protector or
// fortified-string check). The report names the step and the module that
// faulted, prints the totals so far, and the process exits with status 3.
#pragma once

namespace soak {

void InstallCrashGuard();

}  // namespace soak
