#include "simcam_fixture.h"

#include <cstring>
#include <utility>

std::string Log() { return SimCamLogText(); }

std::string Expand(std::string text, CameraHandle camera, PictureHandle picture) {
    for (const auto& [token, value] : {std::pair<std::string, uint32_t>{"CAM", camera}, {"PIC", picture}})
        for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
            text.replace(at, token.size(), std::to_string(value));
    return text;
}

bool FromTaskAllocator(const void* block) {
    common::UniqueCom<IMalloc> allocator;
    if (FAILED(CoGetMalloc(1, allocator.Receive()))) return false;
    return allocator->DidAlloc(const_cast<void*>(block)) == 1;
}

uint32_t LittleEndianWord(const void* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

::testing::AssertionResult IsBmpFile(const void* block, uint32_t size, BmpSize* dimensions) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    if (size < 54) return ::testing::AssertionFailure() << "block of " << size << " bytes";
    if (bytes[0] != 'B' || bytes[1] != 'M') return ::testing::AssertionFailure() << "no \"BM\"";
    if (LittleEndianWord(bytes + 2) != size)
        return ::testing::AssertionFailure() << "header says " << LittleEndianWord(bytes + 2) << ", block is " << size;
    if (dimensions != nullptr) {
        std::memcpy(&dimensions->width, bytes + 18, 4);
        std::memcpy(&dimensions->height, bytes + 22, 4);
    }
    return ::testing::AssertionSuccess();
}

Outputs::Outputs() { std::memset(&info, 0x5A, sizeof info); }

bool Outputs::operator==(const Outputs& other) const {
    return found == other.found && block == other.block && camera == other.camera && size == other.size &&
           count == other.count && handles == other.handles && std::memcmp(name, other.name, 8) == 0 &&
           std::memcmp(&info, &other.info, sizeof info) == 0 && progress.total == other.progress.total &&
           progress.done == other.progress.done;
}

int32_t __cdecl AnswerZero(int32_t, uint32_t, void*) { return 0; }

int32_t __cdecl RecordProgress(int32_t kind, uint32_t event, void* user) {
    auto* record = static_cast<ProgressRecord*>(user);
    if (kind != CAMERA_EVENT_PROGRESS) return -1;
    TransferProgress progress{};
    record->queries.push_back(GetTransferProgress(event, &progress));
    record->tokens.push_back(event);
    record->seen.push_back(progress);
    record->threads.push_back(GetCurrentThreadId());
    if (record->cancelAtStep == static_cast<int32_t>(record->seen.size())) return record->cancelCode;
    return 0;
}

void SimCamTest::SetUp() {
    SimCam_Reset();
    camera = SimCam_CameraHandle();
    ListHandles();
    SimCam_ClearLog();
}

void SimCamTest::TearDown() {
    SimCam_WaitIdle();
    SimCam_Reset();
}

void SimCamTest::ListHandles() {
    int32_t count = -1;
    common::UniqueTaskMem<PictureHandle> array;
    ASSERT_EQ(ListPictures(camera, &count, array.Receive()), 0);
    ASSERT_NE(array.Get(), nullptr);
    handles.assign(array.Get(), array.Get() + count);
}
