// The host-side interface of Tessaly.tpx: status codes, the fixed-layout
// records that cross the module boundary, and the thirteen exports.
//
// Every record is plain data of 32-bit little-endian fields with 32-bit
// pointers; its layout is the interface, so each one is pinned below.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 4, "Tessaly.tpx is a 32-bit module");

// ---- Status codes ---------------------------------------------------------

using DCP_Status = int32_t;

constexpr DCP_Status DCP_OK = 0;
constexpr DCP_Status DCP_ERROR = -3;
constexpr DCP_Status DCP_BAD_PARAM = -4;

// Camera-library failure codes with messages of their own; DCP_GetFileInfo
// hands one of them to the host when a thumbnail read fails.
constexpr int32_t DCP_CAMERA_CODE_FIRST = -1020;
constexpr int32_t DCP_CAMERA_CODE_LAST = -1010;

// ---- Descriptor -----------------------------------------------------------

struct DCP_ModelInfo {
    int32_t modelId;
    char name[40];
    int32_t modelFlags;
    int32_t reserved;
};
static_assert(sizeof(DCP_ModelInfo) == 52);
static_assert(offsetof(DCP_ModelInfo, modelId) == 0);
static_assert(offsetof(DCP_ModelInfo, name) == 4);
static_assert(offsetof(DCP_ModelInfo, modelFlags) == 44);
static_assert(offsetof(DCP_ModelInfo, reserved) == 48);

struct DCP_PlugInInfo {
    int32_t reserved;
    int32_t level;
    char name[40];
    int32_t options;
    int32_t modelCount;
    DCP_ModelInfo* models;
};
static_assert(sizeof(DCP_PlugInInfo) == 60);
static_assert(offsetof(DCP_PlugInInfo, reserved) == 0);
static_assert(offsetof(DCP_PlugInInfo, level) == 4);
static_assert(offsetof(DCP_PlugInInfo, name) == 8);
static_assert(offsetof(DCP_PlugInInfo, options) == 48);
static_assert(offsetof(DCP_PlugInInfo, modelCount) == 52);
static_assert(offsetof(DCP_PlugInInfo, models) == 56);

// ---- Picture record -------------------------------------------------------

struct DCP_FileInfo {
    int32_t reserved;
    char* name;
    uint32_t size;
    FILETIME time;
    int32_t kind;
    uint32_t attr1;
    uint32_t attr2;
    uint32_t attr3;
    char* extraText;
    int32_t mark;
    void* thumbnail;
};
static_assert(sizeof(DCP_FileInfo) == 48);
static_assert(offsetof(DCP_FileInfo, reserved) == 0);
static_assert(offsetof(DCP_FileInfo, name) == 4);
static_assert(offsetof(DCP_FileInfo, size) == 8);
static_assert(offsetof(DCP_FileInfo, time) == 12);
static_assert(offsetof(DCP_FileInfo, time.dwLowDateTime) == 12);
static_assert(offsetof(DCP_FileInfo, time.dwHighDateTime) == 16);
static_assert(offsetof(DCP_FileInfo, kind) == 20);
static_assert(offsetof(DCP_FileInfo, attr1) == 24);
static_assert(offsetof(DCP_FileInfo, attr2) == 28);
static_assert(offsetof(DCP_FileInfo, attr3) == 32);
static_assert(offsetof(DCP_FileInfo, extraText) == 36);
static_assert(offsetof(DCP_FileInfo, mark) == 40);
static_assert(offsetof(DCP_FileInfo, thumbnail) == 44);

constexpr int32_t DCP_FILEINFO_KIND = 5;
constexpr int32_t DCP_MARK_LISTING = 35;
constexpr int32_t DCP_MARK_SINGLE = -1;

// DCP_GetFileInfo flags: bit 0 asks for the thumbnail.
constexpr int32_t DCP_FLAG_THUMBNAIL = 1;

// ---- Connection -----------------------------------------------------------

// Opaque to the host: the connection handle is the address of one of these.
class CameraConnection;

struct DCP_ConnectParams {
    uint8_t unused[8];
    int32_t connectMode;  // 0, 1 or 2
};
static_assert(sizeof(DCP_ConnectParams) == 12);
static_assert(offsetof(DCP_ConnectParams, unused) == 0);
static_assert(offsetof(DCP_ConnectParams, connectMode) == 8);

// ---- Listing --------------------------------------------------------------

struct DCP_DirInfo {
    int32_t reserved;
    int32_t count;
    int32_t* indices;
    DCP_FileInfo* entries;
};
static_assert(sizeof(DCP_DirInfo) == 16);
static_assert(offsetof(DCP_DirInfo, reserved) == 0);
static_assert(offsetof(DCP_DirInfo, count) == 4);
static_assert(offsetof(DCP_DirInfo, indices) == 8);
static_assert(offsetof(DCP_DirInfo, entries) == 12);

// ---- Download -------------------------------------------------------------

// The host's progress function (stdcall): user value, percentage, full scale
// (always 100). Its result goes back to the camera library unchanged.
using ProgressFn = int32_t(__stdcall*)(uint32_t progressUser, uint32_t percent, uint32_t fullScale);

struct DCP_FileTransfer {
    int32_t reserved;
    void* destination;
    ProgressFn progressFn;
    uint32_t progressUser;
};
static_assert(sizeof(DCP_FileTransfer) == 16);
static_assert(offsetof(DCP_FileTransfer, reserved) == 0);
static_assert(offsetof(DCP_FileTransfer, destination) == 4);
static_assert(offsetof(DCP_FileTransfer, progressFn) == 8);
static_assert(offsetof(DCP_FileTransfer, progressUser) == 12);

// ---- Capture --------------------------------------------------------------

struct DCP_CaptureResult {
    int32_t reserved;
    int32_t index;
    DCP_FileInfo* record;
};
static_assert(sizeof(DCP_CaptureResult) == 12);
static_assert(offsetof(DCP_CaptureResult, reserved) == 0);
static_assert(offsetof(DCP_CaptureResult, index) == 4);
static_assert(offsetof(DCP_CaptureResult, record) == 8);

// ---- Exports (stdcall, undecorated, ordinals 1 to 13 alphabetically) -------

extern "C" {
DCP_Status __stdcall DCP_Connect(const DCP_ConnectParams* params, CameraConnection** connection) noexcept;  // 1
DCP_Status __stdcall DCP_DeleteFile(CameraConnection* connection, int32_t index) noexcept;                   // 2
DCP_Status __stdcall DCP_Disconnect(CameraConnection* connection) noexcept;                                  // 3
DCP_Status __stdcall DCP_FreeDirInfo(DCP_DirInfo* listing) noexcept;                                         // 4
DCP_Status __stdcall DCP_FreeFileInfo(DCP_FileInfo* record) noexcept;                                        // 5
DCP_Status __stdcall DCP_GetDirInfo(CameraConnection* connection, const void* dirSpec,
                                    DCP_DirInfo** listing) noexcept;                                         // 6
DCP_Status __stdcall DCP_GetError(int32_t code, char* buffer, int32_t bufferSize) noexcept;                  // 7
DCP_Status __stdcall DCP_GetFile(CameraConnection* connection, int32_t index,
                                 const DCP_FileTransfer* transfer) noexcept;                                 // 8
DCP_Status __stdcall DCP_GetFileInfo(CameraConnection* connection, int32_t index, int32_t flags,
                                     DCP_FileInfo** record) noexcept;                                        // 9
DCP_Status __stdcall DCP_GetPlugInInfo(DCP_PlugInInfo** info) noexcept;                                      // 10
DCP_Status __stdcall DCP_Init(void* hostData) noexcept;                                                      // 11
DCP_Status __stdcall DCP_ShowPlugInDialog(HWND parent, int32_t dialogMode) noexcept;                         // 12
DCP_Status __stdcall DCP_TakePicture(CameraConnection* connection, DCP_CaptureResult* result) noexcept;      // 13
}

// Pointer types for hosts that bind the exports with GetProcAddress.
using DCP_ConnectFn = decltype(&DCP_Connect);
using DCP_DeleteFileFn = decltype(&DCP_DeleteFile);
using DCP_DisconnectFn = decltype(&DCP_Disconnect);
using DCP_FreeDirInfoFn = decltype(&DCP_FreeDirInfo);
using DCP_FreeFileInfoFn = decltype(&DCP_FreeFileInfo);
using DCP_GetDirInfoFn = decltype(&DCP_GetDirInfo);
using DCP_GetErrorFn = decltype(&DCP_GetError);
using DCP_GetFileFn = decltype(&DCP_GetFile);
using DCP_GetFileInfoFn = decltype(&DCP_GetFileInfo);
using DCP_GetPlugInInfoFn = decltype(&DCP_GetPlugInInfo);
using DCP_InitFn = decltype(&DCP_Init);
using DCP_ShowPlugInDialogFn = decltype(&DCP_ShowPlugInDialog);
using DCP_TakePictureFn = decltype(&DCP_TakePicture);
