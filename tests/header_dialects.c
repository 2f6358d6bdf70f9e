/*
 * Compiled, not run, as C89, C99, C11, C++98, C++11 and C++17 with warnings
 * as errors: include/dcp_plugin.h as a host's compiler meets it. Including
 * it twice checks the guard; the table checks that each pointer type matches
 * its export's prototype; the switch checks that the status codes are
 * constant expressions.
 */
#include "dcp_plugin.h"
#include "dcp_plugin.h"

struct HeaderDialectBindings {
    DCP_ConnectFn connect;
    DCP_DeleteFileFn deleteFile;
    DCP_DisconnectFn disconnect;
    DCP_FreeDirInfoFn freeDirInfo;
    DCP_FreeFileInfoFn freeFileInfo;
    DCP_GetDirInfoFn getDirInfo;
    DCP_GetErrorFn getError;
    DCP_GetFileFn getFile;
    DCP_GetFileInfoFn getFileInfo;
    DCP_GetPlugInInfoFn getPlugInInfo;
    DCP_InitFn init;
    DCP_ShowPlugInDialogFn showPlugInDialog;
    DCP_TakePictureFn takePicture;
};

extern const struct HeaderDialectBindings header_dialect_bindings;
const struct HeaderDialectBindings header_dialect_bindings = {
    &DCP_Connect,    &DCP_DeleteFile,       &DCP_Disconnect, &DCP_FreeDirInfo, &DCP_FreeFileInfo,
    &DCP_GetDirInfo, &DCP_GetError,         &DCP_GetFile,    &DCP_GetFileInfo, &DCP_GetPlugInInfo,
    &DCP_Init,       &DCP_ShowPlugInDialog, &DCP_TakePicture};

int header_dialect_is_plugin_status(DCP_Status status);
int header_dialect_is_plugin_status(DCP_Status status) {
    switch (status) {
        case DCP_OK:
        case DCP_ERROR:
        case DCP_BAD_PARAM:
            return 1;
        default:
            return status >= DCP_CAMERA_CODE_FIRST && status <= DCP_CAMERA_CODE_LAST ? 2 : 0;
    }
}

#ifdef HEADER_DIALECT_FALSE_CHECK
/* Must stop the compilation in every dialect, naming the check. */
DCP_LAYOUT_CHECK(deliberately_false_check, sizeof(DCP_FileInfo) == 47);
#endif
