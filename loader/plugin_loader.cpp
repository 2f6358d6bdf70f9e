/*
 * Loads a plug-in module and resolves its exports into locals first, handing module and exports to
 * the caller only once every name was found. A failure on the way therefore lets the local owner
 * unload the module, while the caller's outputs stay as emptied at the start.
 */
#include "plugin_loader.h"

#include <utility>

#include "call_count.h"
#include "system_error_text.h"
#include "text_encoding.h"

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// would otherwise be private to this source file.
const wchar_t kCameraLibraryName[] = L"DIGITACAM.dll";

namespace {

// A failed lookup doesn't stop the binding: names gather in `missing`, as in "DCP_GetFile,
// DCP_Init", so one message reports them all.
template <typename Fn>
void Bind(HMODULE module, const char* name, Fn* slot, std::string* missing) {
    *slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (*slot != nullptr) return;
    if (!missing->empty()) *missing += ", ";
    *missing += name;
}

}  // namespace

bool LoadDcpModule(const std::wstring& path, common::UniqueModule* module, DcpExports* exports, std::string* why) {
    // Whatever the caller held is released even if the new load then fails, so pointers taken from
    // it earlier are dead from here on.
    module->Reset();
    *exports = DcpExports{};
    // With a full path, the altered search order finds the module's own
    // dependencies (the camera library) in its folder first.
    common::UniqueModule loaded(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!loaded) {
        // Read at once, since building the message may change the thread's last error; it is set
        // again just before returning.
        const DWORD code = GetLastError();
        *why = "cannot load " + common::Utf8FromWide(path) + ": " + common::SystemErrorText(code);
        SetLastError(code);
        return false;
    }
    DcpExports bound;
    std::string missing;
    Bind(loaded.Get(), "DCP_Connect", &bound.Connect, &missing);
    Bind(loaded.Get(), "DCP_DeleteFile", &bound.DeleteFile, &missing);
    Bind(loaded.Get(), "DCP_Disconnect", &bound.Disconnect, &missing);
    Bind(loaded.Get(), "DCP_FreeDirInfo", &bound.FreeDirInfo, &missing);
    Bind(loaded.Get(), "DCP_FreeFileInfo", &bound.FreeFileInfo, &missing);
    Bind(loaded.Get(), "DCP_GetDirInfo", &bound.GetDirInfo, &missing);
    Bind(loaded.Get(), "DCP_GetError", &bound.GetError, &missing);
    Bind(loaded.Get(), "DCP_GetFile", &bound.GetFile, &missing);
    Bind(loaded.Get(), "DCP_GetFileInfo", &bound.GetFileInfo, &missing);
    Bind(loaded.Get(), "DCP_GetPlugInInfo", &bound.GetPlugInInfo, &missing);
    Bind(loaded.Get(), "DCP_Init", &bound.Init, &missing);
    Bind(loaded.Get(), "DCP_ShowPlugInDialog", &bound.ShowPlugInDialog, &missing);
    Bind(loaded.Get(), "DCP_TakePicture", &bound.TakePicture, &missing);
    if (!missing.empty()) {
        // Unloaded before the last error is cleared, because freeing a library can set it.
        loaded.Reset();
        *why = common::Utf8FromWide(path) + " is not a Tessaly plug-in: it lacks " + missing;
        SetLastError(ERROR_SUCCESS);
        return false;
    }
    // Wrapped only after the check above, so no counting wrapper forwards to a null pointer.
    if (dcp_calls::Counting()) dcp_calls::Wrap(&bound);
    *module = std::move(loaded);
    *exports = bound;
    return true;
}
