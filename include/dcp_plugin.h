/*
 * The host-side interface of Tessaly.tpx: status codes, the fixed-layout
 * records that cross the module boundary, and the thirteen exports.
 *
 * Valid C89, C99 and C11, and C++98 to C++17, so that a host compiles it as
 * it is; it needs <windows.h> and <stddef.h> and nothing else. Every record
 * is plain data of 32-bit little-endian fields with 32-bit pointers; its
 * layout is the interface, so each size and offset is checked at compile
 * time in every dialect. host-interface.md (in docs/ of the source tree, in
 * sdk/ of the release package) describes how to use it.
 */
#ifndef TESSALY_DCP_PLUGIN_H
#define TESSALY_DCP_PLUGIN_H

#include <windows.h>
#include <stddef.h>

/*
 * DCP_LAYOUT_CHECK(name, condition) stops the compilation when condition is
 * false: static_assert in C++11, _Static_assert in C11, and an array of
 * negative size for the older compilers, which know neither. The name makes
 * the older form's typedef unique and is the message of the other two.
 */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1600))
#define DCP_LAYOUT_CHECK(name, condition) static_assert(condition, #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define DCP_LAYOUT_CHECK(name, condition) _Static_assert(condition, #name)
#else
#define DCP_LAYOUT_CHECK(name, condition) typedef char DCP_layout_check_##name[(condition) ? 1 : -1]
#endif

/*
 * The module defines its exports noexcept, and from C++11 on a declaration
 * must say so too. From C++17 on it is part of the function's type, so the
 * pointer types below carry it there as well.
 */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSC_VER) && _MSC_VER >= 1900))
#define DCP_NOEXCEPT noexcept
#else
#define DCP_NOEXCEPT
#endif
#if defined(__cpp_noexcept_function_type)
#define DCP_NOEXCEPT_TYPE noexcept
#else
#define DCP_NOEXCEPT_TYPE
#endif

DCP_LAYOUT_CHECK(pointers_are_32_bit, sizeof(void*) == 4);
DCP_LAYOUT_CHECK(INT32_is_32_bit, sizeof(INT32) == 4);
DCP_LAYOUT_CHECK(UINT32_is_32_bit, sizeof(UINT32) == 4);

/* ---- Status codes ------------------------------------------------------ */

typedef INT32 DCP_Status;

#define DCP_OK ((DCP_Status)0)
#define DCP_ERROR ((DCP_Status)-3)
#define DCP_BAD_PARAM ((DCP_Status)-4)

/*
 * Camera-library failure codes with messages of their own; DCP_GetFileInfo
 * hands one of them to the host when a thumbnail read fails.
 */
#define DCP_CAMERA_CODE_FIRST ((DCP_Status)-1020)
#define DCP_CAMERA_CODE_LAST ((DCP_Status)-1010)

/* ---- Descriptor -------------------------------------------------------- */

typedef struct DCP_ModelInfo {
    INT32 modelId;
    char name[40];
    INT32 modelFlags;
    INT32 reserved;
} DCP_ModelInfo;
DCP_LAYOUT_CHECK(ModelInfo_size, sizeof(DCP_ModelInfo) == 52);
DCP_LAYOUT_CHECK(ModelInfo_modelId, offsetof(DCP_ModelInfo, modelId) == 0);
DCP_LAYOUT_CHECK(ModelInfo_name, offsetof(DCP_ModelInfo, name) == 4);
DCP_LAYOUT_CHECK(ModelInfo_modelFlags, offsetof(DCP_ModelInfo, modelFlags) == 44);
DCP_LAYOUT_CHECK(ModelInfo_reserved, offsetof(DCP_ModelInfo, reserved) == 48);

typedef struct DCP_PlugInInfo {
    INT32 reserved;
    INT32 level;
    char name[40];
    INT32 options;
    INT32 modelCount;
    DCP_ModelInfo* models;
} DCP_PlugInInfo;
DCP_LAYOUT_CHECK(PlugInInfo_size, sizeof(DCP_PlugInInfo) == 60);
DCP_LAYOUT_CHECK(PlugInInfo_reserved, offsetof(DCP_PlugInInfo, reserved) == 0);
DCP_LAYOUT_CHECK(PlugInInfo_level, offsetof(DCP_PlugInInfo, level) == 4);
DCP_LAYOUT_CHECK(PlugInInfo_name, offsetof(DCP_PlugInInfo, name) == 8);
DCP_LAYOUT_CHECK(PlugInInfo_options, offsetof(DCP_PlugInInfo, options) == 48);
DCP_LAYOUT_CHECK(PlugInInfo_modelCount, offsetof(DCP_PlugInInfo, modelCount) == 52);
DCP_LAYOUT_CHECK(PlugInInfo_models, offsetof(DCP_PlugInInfo, models) == 56);

/* ---- Picture record ---------------------------------------------------- */

typedef struct DCP_FileInfo {
    INT32 reserved;
    char* name;
    UINT32 size;
    FILETIME time;
    INT32 kind;
    UINT32 attr1;
    UINT32 attr2;
    UINT32 attr3;
    char* extraText;
    INT32 mark;
    void* thumbnail;
} DCP_FileInfo;
DCP_LAYOUT_CHECK(FileInfo_size, sizeof(DCP_FileInfo) == 48);
DCP_LAYOUT_CHECK(FileInfo_reserved, offsetof(DCP_FileInfo, reserved) == 0);
DCP_LAYOUT_CHECK(FileInfo_name, offsetof(DCP_FileInfo, name) == 4);
DCP_LAYOUT_CHECK(FileInfo_size_field, offsetof(DCP_FileInfo, size) == 8);
DCP_LAYOUT_CHECK(FileInfo_time, offsetof(DCP_FileInfo, time) == 12);
DCP_LAYOUT_CHECK(FileInfo_time_low, offsetof(DCP_FileInfo, time.dwLowDateTime) == 12);
DCP_LAYOUT_CHECK(FileInfo_time_high, offsetof(DCP_FileInfo, time.dwHighDateTime) == 16);
DCP_LAYOUT_CHECK(FileInfo_kind, offsetof(DCP_FileInfo, kind) == 20);
DCP_LAYOUT_CHECK(FileInfo_attr1, offsetof(DCP_FileInfo, attr1) == 24);
DCP_LAYOUT_CHECK(FileInfo_attr2, offsetof(DCP_FileInfo, attr2) == 28);
DCP_LAYOUT_CHECK(FileInfo_attr3, offsetof(DCP_FileInfo, attr3) == 32);
DCP_LAYOUT_CHECK(FileInfo_extraText, offsetof(DCP_FileInfo, extraText) == 36);
DCP_LAYOUT_CHECK(FileInfo_mark, offsetof(DCP_FileInfo, mark) == 40);
DCP_LAYOUT_CHECK(FileInfo_thumbnail, offsetof(DCP_FileInfo, thumbnail) == 44);

#define DCP_FILEINFO_KIND ((INT32)5)
#define DCP_MARK_LISTING ((INT32)35)
#define DCP_MARK_SINGLE ((INT32)-1)

/* DCP_GetFileInfo flags: bit 0 asks for the thumbnail. */
#define DCP_FLAG_THUMBNAIL ((INT32)1)

/* ---- Connection -------------------------------------------------------- */

/* A connection handle, from DCP_Connect to DCP_Disconnect; opaque to the host. */
typedef struct DCP_Connection_* DCP_Connection;

typedef struct DCP_ConnectParams {
    BYTE unused[8];
    INT32 connectMode; /* 0, 1 or 2 */
} DCP_ConnectParams;
DCP_LAYOUT_CHECK(ConnectParams_size, sizeof(DCP_ConnectParams) == 12);
DCP_LAYOUT_CHECK(ConnectParams_unused, offsetof(DCP_ConnectParams, unused) == 0);
DCP_LAYOUT_CHECK(ConnectParams_connectMode, offsetof(DCP_ConnectParams, connectMode) == 8);

/* ---- Listing ----------------------------------------------------------- */

typedef struct DCP_DirInfo {
    INT32 reserved;
    INT32 count;
    INT32* indices;
    DCP_FileInfo* entries;
} DCP_DirInfo;
DCP_LAYOUT_CHECK(DirInfo_size, sizeof(DCP_DirInfo) == 16);
DCP_LAYOUT_CHECK(DirInfo_reserved, offsetof(DCP_DirInfo, reserved) == 0);
DCP_LAYOUT_CHECK(DirInfo_count, offsetof(DCP_DirInfo, count) == 4);
DCP_LAYOUT_CHECK(DirInfo_indices, offsetof(DCP_DirInfo, indices) == 8);
DCP_LAYOUT_CHECK(DirInfo_entries, offsetof(DCP_DirInfo, entries) == 12);

/* ---- Download ---------------------------------------------------------- */

/*
 * The host's progress function (stdcall): user value, percentage, full scale
 * (always 100). Its result goes back to the camera library unchanged. It may
 * run on a thread of the camera library.
 */
typedef INT32(__stdcall* ProgressFn)(UINT32 progressUser, UINT32 percent, UINT32 fullScale);

typedef struct DCP_FileTransfer {
    INT32 reserved;
    void* destination;
    ProgressFn progressFn;
    UINT32 progressUser;
} DCP_FileTransfer;
DCP_LAYOUT_CHECK(FileTransfer_size, sizeof(DCP_FileTransfer) == 16);
DCP_LAYOUT_CHECK(FileTransfer_reserved, offsetof(DCP_FileTransfer, reserved) == 0);
DCP_LAYOUT_CHECK(FileTransfer_destination, offsetof(DCP_FileTransfer, destination) == 4);
DCP_LAYOUT_CHECK(FileTransfer_progressFn, offsetof(DCP_FileTransfer, progressFn) == 8);
DCP_LAYOUT_CHECK(FileTransfer_progressUser, offsetof(DCP_FileTransfer, progressUser) == 12);

/* ---- Capture ----------------------------------------------------------- */

typedef struct DCP_CaptureResult {
    INT32 reserved;
    INT32 index;
    DCP_FileInfo* record;
} DCP_CaptureResult;
DCP_LAYOUT_CHECK(CaptureResult_size, sizeof(DCP_CaptureResult) == 12);
DCP_LAYOUT_CHECK(CaptureResult_reserved, offsetof(DCP_CaptureResult, reserved) == 0);
DCP_LAYOUT_CHECK(CaptureResult_index, offsetof(DCP_CaptureResult, index) == 4);
DCP_LAYOUT_CHECK(CaptureResult_record, offsetof(DCP_CaptureResult, record) == 8);

/* ---- Exports (stdcall, undecorated, ordinals 1 to 13 alphabetically) ---- */

#ifdef __cplusplus
extern "C" {
#endif

DCP_Status __stdcall DCP_Connect(const DCP_ConnectParams* params, DCP_Connection* connection) DCP_NOEXCEPT; /* 1 */
DCP_Status __stdcall DCP_DeleteFile(DCP_Connection connection, INT32 index) DCP_NOEXCEPT;                   /* 2 */
DCP_Status __stdcall DCP_Disconnect(DCP_Connection connection) DCP_NOEXCEPT;                                /* 3 */
DCP_Status __stdcall DCP_FreeDirInfo(DCP_DirInfo* listing) DCP_NOEXCEPT;                                    /* 4 */
DCP_Status __stdcall DCP_FreeFileInfo(DCP_FileInfo* record) DCP_NOEXCEPT;                                   /* 5 */
DCP_Status __stdcall DCP_GetDirInfo(DCP_Connection connection, const void* dirSpec,
                                    DCP_DirInfo** listing) DCP_NOEXCEPT;                    /* 6 */
DCP_Status __stdcall DCP_GetError(INT32 code, char* buffer, INT32 bufferSize) DCP_NOEXCEPT; /* 7 */
DCP_Status __stdcall DCP_GetFile(DCP_Connection connection, INT32 index,
                                 const DCP_FileTransfer* transfer) DCP_NOEXCEPT; /* 8 */
DCP_Status __stdcall DCP_GetFileInfo(DCP_Connection connection, INT32 index, INT32 flags,
                                     DCP_FileInfo** record) DCP_NOEXCEPT;                                /* 9 */
DCP_Status __stdcall DCP_GetPlugInInfo(DCP_PlugInInfo** info) DCP_NOEXCEPT;                              /* 10 */
DCP_Status __stdcall DCP_Init(void* hostData) DCP_NOEXCEPT;                                              /* 11 */
DCP_Status __stdcall DCP_ShowPlugInDialog(HWND parent, INT32 dialogMode) DCP_NOEXCEPT;                   /* 12 */
DCP_Status __stdcall DCP_TakePicture(DCP_Connection connection, DCP_CaptureResult* result) DCP_NOEXCEPT; /* 13 */

#ifdef __cplusplus
}
#endif

/* Pointer types for hosts that bind the exports with GetProcAddress. */
typedef DCP_Status(__stdcall* DCP_ConnectFn)(const DCP_ConnectParams* params,
                                             DCP_Connection* connection) DCP_NOEXCEPT_TYPE;
typedef DCP_Status(__stdcall* DCP_DeleteFileFn)(DCP_Connection connection, INT32 index) DCP_NOEXCEPT_TYPE;
typedef DCP_Status(__stdcall* DCP_DisconnectFn)(DCP_Connection connection) DCP_NOEXCEPT_TYPE;
typedef DCP_Status(__stdcall* DCP_FreeDirInfoFn)(DCP_DirInfo* listing) DCP_NOEXCEPT_TYPE;
typedef DCP_Status(__stdcall* DCP_FreeFileInfoFn)(DCP_FileInfo* record) DCP_NOEXCEPT_TYPE;
typedef DCP_Status(__stdcall* DCP_GetDirInfoFn)(DCP_Connection connection, const void* dirSpec,
                                                DCP_DirInfo** listing) DCP_NOEXCEPT_TYPE;
typedef DCP_Status(__stdcall* DCP_GetErrorFn)(INT32 code, char* buffer, INT32 bufferSize) DCP_NOEXCEPT_TYPE;
typedef DCP_Status(__stdcall* DCP_GetFileFn)(DCP_Connection connection, INT32 index,
                                             const DCP_FileTransfer* transfer) DCP_NOEXCEPT_TYPE;
typedef DCP_Status(__stdcall* DCP_GetFileInfoFn)(DCP_Connection connection, INT32 index, INT32 flags,
                                                 DCP_FileInfo** record) DCP_NOEXCEPT_TYPE;
typedef DCP_Status(__stdcall* DCP_GetPlugInInfoFn)(DCP_PlugInInfo** info) DCP_NOEXCEPT_TYPE;
typedef DCP_Status(__stdcall* DCP_InitFn)(void* hostData) DCP_NOEXCEPT_TYPE;
typedef DCP_Status(__stdcall* DCP_ShowPlugInDialogFn)(HWND parent, INT32 dialogMode) DCP_NOEXCEPT_TYPE;
typedef DCP_Status(__stdcall* DCP_TakePictureFn)(DCP_Connection connection,
                                                 DCP_CaptureResult* result) DCP_NOEXCEPT_TYPE;

#endif /* TESSALY_DCP_PLUGIN_H */
