/*
 * Tallies plug-in export calls per calling thread in one shared table. Wrap keeps the module's own
 * function pointers in that table and hands back wrappers with the same signatures; each wrapper
 * counts the call, then forwards its arguments and returns the plug-in's status unchanged. The
 * lock guards the flag and the slots and is released before the real export runs, so a slow
 * plug-in call holds up neither other threads nor the queries. CountByThread has to come before
 * the module is loaded, because the flag is consulted when its exports are bound.
 */
#include "call_count.h"

#include "plugin_loader.h"

namespace dcp_calls {
namespace {

// Threads are matched by id alone, so a later thread to which Windows gives a recycled id adds to
// the earlier one's slot.
struct ThreadCount {
    DWORD thread;
    long calls;
};

// A handful of threads call a plug-in; more than this share the last slot.
constexpr int kThreads = 64;

struct Table {
    Table() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    bool on = false;
    int used = 0;
    ThreadCount counts[kThreads] = {};
    DcpExports real;
};

// Built on first use: C++ runs the constructor once even when threads race here, so the lock is
// initialised before anyone enters it.
Table& State() {
    static Table table;
    return table;
}

void Count() {
    Table& table = State();
    const DWORD thread = GetCurrentThreadId();
    EnterCriticalSection(&table.lock);
    int slot = 0;
    while (slot < table.used && table.counts[slot].thread != thread) ++slot;
    // The scan ran off the end, so this thread has no slot yet. With 2 slots in use it takes index
    // 2 and `used` becomes 3; with all 64 in use, `used` stays and index 63 is relabelled with
    // this thread's id.
    if (slot == table.used) {
        if (table.used < kThreads) ++table.used;
        slot = table.used - 1;
        table.counts[slot].thread = thread;
    }
    ++table.counts[slot].calls;
    LeaveCriticalSection(&table.lock);
}

const DcpExports& Real() { return State().real; }

DCP_Status __stdcall Connect(const DCP_ConnectParams* params, DCP_Connection* connection) noexcept {
    // Counted before forwarding, so a call still blocked inside the plug-in already shows in the
    // totals.
    Count();
    return Real().Connect(params, connection);
}
// windows.h defines DeleteFile as a macro; this function and the DcpExports field are renamed
// alike, provided both are compiled after that header.
DCP_Status __stdcall DeleteFile(DCP_Connection connection, INT32 index) noexcept {
    Count();
    return Real().DeleteFile(connection, index);
}
DCP_Status __stdcall Disconnect(DCP_Connection connection) noexcept {
    Count();
    return Real().Disconnect(connection);
}
DCP_Status __stdcall FreeDirInfo(DCP_DirInfo* listing) noexcept {
    Count();
    return Real().FreeDirInfo(listing);
}
DCP_Status __stdcall FreeFileInfo(DCP_FileInfo* record) noexcept {
    Count();
    return Real().FreeFileInfo(record);
}
DCP_Status __stdcall GetDirInfo(DCP_Connection connection, const void* dirSpec, DCP_DirInfo** listing) noexcept {
    Count();
    return Real().GetDirInfo(connection, dirSpec, listing);
}
DCP_Status __stdcall GetError(INT32 code, char* buffer, INT32 bufferSize) noexcept {
    Count();
    return Real().GetError(code, buffer, bufferSize);
}
DCP_Status __stdcall GetFile(DCP_Connection connection, INT32 index, const DCP_FileTransfer* transfer) noexcept {
    Count();
    return Real().GetFile(connection, index, transfer);
}
DCP_Status __stdcall GetFileInfo(DCP_Connection connection, INT32 index, INT32 flags, DCP_FileInfo** record) noexcept {
    Count();
    return Real().GetFileInfo(connection, index, flags, record);
}
DCP_Status __stdcall GetPlugInInfo(DCP_PlugInInfo** info) noexcept {
    Count();
    return Real().GetPlugInInfo(info);
}
DCP_Status __stdcall Init(void* hostData) noexcept {
    Count();
    return Real().Init(hostData);
}
DCP_Status __stdcall ShowPlugInDialog(HWND parent, INT32 dialogMode) noexcept {
    Count();
    return Real().ShowPlugInDialog(parent, dialogMode);
}
DCP_Status __stdcall TakePicture(DCP_Connection connection, DCP_CaptureResult* result) noexcept {
    Count();
    return Real().TakePicture(connection, result);
}

}  // namespace

void CountByThread() {
    Table& table = State();
    EnterCriticalSection(&table.lock);
    table.on = true;
    table.used = 0;
    LeaveCriticalSection(&table.lock);
}

bool Counting() {
    Table& table = State();
    EnterCriticalSection(&table.lock);
    const bool on = table.on;
    LeaveCriticalSection(&table.lock);
    return on;
}

// The real pointers are saved before the struct is overwritten. The wrappers read them without the
// lock, so this must finish before one of them is called, and exports already wrapped must not be
// passed again: each wrapper would then call itself. The initialiser is positional and has to
// follow the field order of DcpExports.
void Wrap(DcpExports* exports) {
    State().real = *exports;
    *exports = DcpExports{Connect, DeleteFile,  Disconnect,    FreeDirInfo, FreeFileInfo,     GetDirInfo, GetError,
                          GetFile, GetFileInfo, GetPlugInInfo, Init,        ShowPlugInDialog, TakePicture};
}

// A thread has at most one slot, so assigning is enough; an id without a slot gives 0.
long OnThread(DWORD threadId) {
    Table& table = State();
    long calls = 0;
    EnterCriticalSection(&table.lock);
    for (int slot = 0; slot < table.used; ++slot)
        if (table.counts[slot].thread == threadId) calls = table.counts[slot].calls;
    LeaveCriticalSection(&table.lock);
    return calls;
}

// With slots of 5, 2 and 1 calls and `threadId` owning the 5, the answer is 3; an id without a
// slot excludes nothing.
long OnOtherThreads(DWORD threadId) {
    Table& table = State();
    long calls = 0;
    EnterCriticalSection(&table.lock);
    for (int slot = 0; slot < table.used; ++slot)
        if (table.counts[slot].thread != threadId) calls += table.counts[slot].calls;
    LeaveCriticalSection(&table.lock);
    return calls;
}

}  // namespace dcp_calls
