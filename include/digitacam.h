// The camera library's interface: DIGITACAM.dll, imported by ordinal.
//
// Every operation is cdecl (the caller removes the arguments) and answers 0
// for success and a failure code otherwise. Camera and picture handles are
// the library's own 32-bit values; the plug-in stores and passes them and
// never interprets them.
//
// Memory contract. Every block the library hands over is COM task-allocator
// memory (CoTaskMemAlloc): the device block from FindCamera, the picture data
// from ReadPictureData, and the handle array from ListPictures, which the
// plug-in keeps as its picture table and later releases with its own ordinary
// release, CoTaskMemFree. The plug-in's own blocks come from the same
// allocator, so one release serves both. The array from GetCapturedPictures
// stays the library's: the plug-in reads its first entry and releases nothing.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

using CameraHandle = uint32_t;
using PictureHandle = uint32_t;

// The operations' ordinals: the library exports them by ordinal only. The
// plug-in's import list and the simulator's export table are both generated
// from these lines, one `constexpr int32_t kOrdinal<Operation> = N;` each.
constexpr int32_t kOrdinalFindCamera = 1;
constexpr int32_t kOrdinalOpenCamera = 2;
constexpr int32_t kOrdinalCloseCamera = 4;
constexpr int32_t kOrdinalReadPictureData = 6;
constexpr int32_t kOrdinalGetPictureName = 10;
constexpr int32_t kOrdinalReleasePicture = 11;
constexpr int32_t kOrdinalRegisterNotification = 12;
constexpr int32_t kOrdinalUnregisterNotification = 13;
constexpr int32_t kOrdinalStartCapture = 14;
constexpr int32_t kOrdinalDeletePicture = 16;
constexpr int32_t kOrdinalGetPictureInfo = 18;
constexpr int32_t kOrdinalListPictures = 30;
constexpr int32_t kOrdinalGetTransferProgress = 31;
constexpr int32_t kOrdinalGetCapturedPictures = 34;
constexpr int32_t kOrdinalStartLibrary = 61;
constexpr int32_t kOrdinalStopLibrary = 62;

// ReadPictureData selectors.
constexpr int32_t DATA_IMAGE = 0;
constexpr int32_t DATA_THUMBNAIL = 1;

// Notification kinds.
constexpr int32_t CAMERA_EVENT_CAPTURED = 1;
constexpr int32_t CAMERA_EVENT_PROGRESS = 7;

// The library's per-picture record. The plug-in reads only size, time and the
// three attribute words; the rest is the library's own.
struct CameraPictureInfo {
    uint8_t libraryHead[8];
    uint32_t size;
    SYSTEMTIME time;
    uint8_t libraryMiddle[16];
    uint32_t attrWord0;  // offset 44: becomes attr3 of the host's record
    uint32_t attrWord1;  // offset 48: becomes attr1
    uint32_t attrWord2;  // offset 52: becomes attr2
    uint8_t libraryTail[16];
};
static_assert(sizeof(CameraPictureInfo) == 72);
static_assert(offsetof(CameraPictureInfo, libraryHead) == 0);
static_assert(offsetof(CameraPictureInfo, size) == 8);
static_assert(offsetof(CameraPictureInfo, time) == 12);
static_assert(offsetof(CameraPictureInfo, time.wYear) == 12);
static_assert(offsetof(CameraPictureInfo, time.wMonth) == 14);
static_assert(offsetof(CameraPictureInfo, time.wDayOfWeek) == 16);
static_assert(offsetof(CameraPictureInfo, time.wDay) == 18);
static_assert(offsetof(CameraPictureInfo, time.wHour) == 20);
static_assert(offsetof(CameraPictureInfo, time.wMinute) == 22);
static_assert(offsetof(CameraPictureInfo, time.wSecond) == 24);
static_assert(offsetof(CameraPictureInfo, time.wMilliseconds) == 26);
static_assert(offsetof(CameraPictureInfo, libraryMiddle) == 28);
static_assert(offsetof(CameraPictureInfo, attrWord0) == 44);
static_assert(offsetof(CameraPictureInfo, attrWord1) == 48);
static_assert(offsetof(CameraPictureInfo, attrWord2) == 52);
static_assert(offsetof(CameraPictureInfo, libraryTail) == 56);

// Filled by GetTransferProgress for one progress notification.
struct TransferProgress {
    uint32_t total;
    uint32_t done;
};
static_assert(sizeof(TransferProgress) == 8);
static_assert(offsetof(TransferProgress, total) == 0);
static_assert(offsetof(TransferProgress, done) == 4);

// Passed to StartCapture; the plug-in always sends {0, 0, 0, 1}.
struct CaptureParams {
    uint32_t word0;
    uint32_t word1;
    uint32_t word2;
    uint32_t word3;
};
static_assert(sizeof(CaptureParams) == 16);
static_assert(offsetof(CaptureParams, word0) == 0);
static_assert(offsetof(CaptureParams, word1) == 4);
static_assert(offsetof(CaptureParams, word2) == 8);
static_assert(offsetof(CaptureParams, word3) == 12);

// The type of the one entry point a client registers, for every notification
// kind (cdecl).
using NotificationFn = int32_t(__cdecl*)(int32_t eventKind, uint32_t eventData, void* userData);

extern "C" {
int32_t __cdecl FindCamera(int32_t* found, void** deviceBlock);
int32_t __cdecl OpenCamera(CameraHandle* camera, void* deviceBlock);
int32_t __cdecl CloseCamera(CameraHandle camera);
int32_t __cdecl ReadPictureData(CameraHandle camera, PictureHandle picture, int32_t selector, void** data,
                                uint32_t* size);
int32_t __cdecl GetPictureName(CameraHandle camera, PictureHandle picture, char* buffer);
int32_t __cdecl ReleasePicture(CameraHandle camera, PictureHandle picture);
int32_t __cdecl RegisterNotification(CameraHandle camera, int32_t kind, NotificationFn callback, void* userData);
int32_t __cdecl UnregisterNotification(CameraHandle camera, int32_t kind);
int32_t __cdecl StartCapture(CameraHandle camera, CaptureParams* params);
int32_t __cdecl DeletePicture(CameraHandle camera, PictureHandle picture);
int32_t __cdecl GetPictureInfo(CameraHandle camera, PictureHandle picture, CameraPictureInfo* info);
int32_t __cdecl ListPictures(CameraHandle camera, int32_t* count, PictureHandle** handles);
int32_t __cdecl GetTransferProgress(uint32_t eventData, TransferProgress* progress);
int32_t __cdecl GetCapturedPictures(CameraHandle camera, int32_t* count, PictureHandle** handles);
int32_t __cdecl StartLibrary(int32_t mode);
int32_t __cdecl StopLibrary(void);
}
