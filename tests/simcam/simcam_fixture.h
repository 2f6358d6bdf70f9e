// What the tests of the simulated DIGITACAM.dll share. They drive it as the
// plug-in does, through its import library: the operations by ordinal and the
// control interface by name. Every test starts from the default sample camera
// with its handles listed and an empty log, and leaves the simulator reset.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <string>
#include <vector>

#include "digitacam.h"
#include "library_codes.h"
#include "simcam_control.h"
#include "unique_owner.h"

using simcam::kGeneralFailure;
using simcam::kImageNotProcessed;
using simcam::kNoCamera;
using simcam::kNoMemory;
using simcam::kUnknownPicture;

// The simulator's log since the last SimCam_ClearLog.
std::string Log();

// Replaces every "CAM" and "PIC" in a log pattern with the handles.
std::string Expand(std::string text, CameraHandle camera, PictureHandle picture);

// Whether a block came from the COM task allocator.
bool FromTaskAllocator(const void* block);

uint32_t LittleEndianWord(const void* bytes);

struct BmpSize {
    int32_t width;
    int32_t height;
};

// A thumbnail block is a BMP file whose header states the block's length.
::testing::AssertionResult IsBmpFile(const void* block, uint32_t size, BmpSize* dimensions = nullptr);

// A block ReadPictureData handed over, with the size it reported; the
// caller's to release, which the owner does.
struct Block {
    common::UniqueTaskMem<void> block;
    uint32_t size = 0;

    void* data() const { return block.Get(); }
    const unsigned char* bytes() const { return static_cast<const unsigned char*>(block.Get()); }
    std::vector<unsigned char> Copy() const { return std::vector<unsigned char>(bytes(), bytes() + size); }
};

// Every output an operation may write, preset so that a write shows.
struct Outputs {
    int32_t found = 0x5A5A5A5A;
    void* block = reinterpret_cast<void*>(0x5A5A5A5A);
    CameraHandle camera = 0x5A5A5A5A;
    uint32_t size = 0x5A5A5A5A;
    int32_t count = 0x5A5A5A5A;
    PictureHandle* handles = reinterpret_cast<PictureHandle*>(0x5A5A5A5A);
    char name[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    CameraPictureInfo info;
    TransferProgress progress{0x5A5A5A5A, 0x5A5A5A5A};

    Outputs();
    bool operator==(const Outputs& other) const;
};

// A notification callback that answers 0 and records nothing.
int32_t __cdecl AnswerZero(int32_t, uint32_t, void*);

// The capture parameters the plug-in sends.
inline CaptureParams g_params{0, 0, 0, 1};

// What a progress callback saw, and when it is to cancel the read.
struct ProgressRecord {
    DWORD thread = 0;
    int32_t cancelAtStep = 0;  // 0: never
    int32_t cancelCode = 0;
    std::vector<uint32_t> tokens;
    std::vector<TransferProgress> seen;
    std::vector<DWORD> threads;
    std::vector<int32_t> queries;
};

// Registered for progress with a ProgressRecord as the user value: queries
// each notification's progress and records it.
int32_t __cdecl RecordProgress(int32_t kind, uint32_t event, void* user);

class SimCamTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The camera's handles in listing order, through ListPictures.
    void ListHandles();

    int32_t Read(PictureHandle picture, int32_t selector, Block* block) {
        return ReadPictureData(camera, picture, selector, block->block.Receive(), &block->size);
    }

    CameraHandle camera = 0;
    std::vector<PictureHandle> handles;
};
