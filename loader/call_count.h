// Counting the plug-in's export calls by the thread that makes them, for
// tests that must show which thread calls the plug-in (a window's thread
// that makes no call cannot be held up by the camera). Off unless turned on;
// a module loaded while it is on has its exports bound through wrappers that
// count, then call the module's own. One counted module at a time.
#pragma once

#include <windows.h>

#include "dcp_plugin.h"

struct DcpExports;

namespace dcp_calls {

// Turns counting on (and clears the counts) for modules loaded from now on.
void CountByThread();

// Whether counting is on.
bool Counting();

// Replaces the module's exports in `exports` with the counting wrappers.
void Wrap(DcpExports* exports);

// Export calls made by the thread since counting was turned on.
long OnThread(DWORD threadId);

// Export calls made by every thread but `threadId`.
long OnOtherThreads(DWORD threadId);

}  // namespace dcp_calls
