// Test-side view of Tessaly.tpx: loaded from beside the test program by its
// full name, as a host loads it, with every export bound by name.
#pragma once

#include <windows.h>

#include <string>

#include "dcp_plugin.h"

struct PluginUnderTest {
    HMODULE module = nullptr;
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

    // Loads the module (a fresh load when no other reference holds it).
    bool Load();
    void Unload();

    // Full path of a file beside the running test program.
    static std::string BesideTestProgram(const char* fileName);
};
