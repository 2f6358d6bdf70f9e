// Loading Tessaly.tpx as a host application does: LoadLibrary by full path,
// then every export looked up by name, all thirteen at once. A module that
// lacks any of them is refused whole, so no caller ever meets a null export.
#pragma once

#include <windows.h>

#include <string>

#include "dcp_plugin.h"
#include "unique_owner.h"

// The camera library's file name, as the plug-in imports it.
extern const wchar_t kCameraLibraryName[];

struct DcpExports {
    DCP_ConnectFn Connect = nullptr;
    DCP_DeleteFileFn DeleteFile = nullptr;
    DCP_DisconnectFn Disconnect = nullptr;
    DCP_FreeDirInfoFn FreeDirInfo = nullptr;
    DCP_FreeFileInfoFn FreeFileInfo = nullptr;
    DCP_GetDirInfoFn GetDirInfo = nullptr;
    DCP_GetErrorFn GetError = nullptr;
    DCP_GetFileFn GetFile = nullptr;
    DCP_GetFileInfoFn GetFileInfo = nullptr;
    DCP_GetPlugInInfoFn GetPlugInInfo = nullptr;
    DCP_InitFn Init = nullptr;
    DCP_ShowPlugInDialogFn ShowPlugInDialog = nullptr;
    DCP_TakePictureFn TakePicture = nullptr;
};

// Loads the module at `path` and binds every export into `exports`. On
// failure nothing stays loaded, `*module` and `exports` are left empty, and
// `why` names the path and the cause: Windows' reason for refusing the load,
// or the exports the module lacks. When Windows refused the load,
// GetLastError() gives its code on return; otherwise it is ERROR_SUCCESS.
// While call counting is on (call_count.h) the exports bound count their calls.
bool LoadDcpModule(const std::wstring& path, common::UniqueModule* module, DcpExports* exports, std::string* why);

// The module and its exports for the length of a scope.
class DcpModule {
public:
    DcpModule() = default;
    ~DcpModule() { Unload(); }
    DcpModule(const DcpModule&) = delete;
    DcpModule& operator=(const DcpModule&) = delete;

    bool Load(const std::wstring& path, std::string* why) {
        Unload();
        return LoadDcpModule(path, &module_, &exports_, why);
    }
    void Unload() {
        module_.Reset();
        exports_ = DcpExports{};
    }
    bool Loaded() const { return static_cast<bool>(module_); }
    HMODULE Handle() const { return module_.Get(); }
    const DcpExports& Exports() const { return exports_; }
    const DcpExports* operator->() const { return &exports_; }

private:
    common::UniqueModule module_;
    DcpExports exports_;
};
