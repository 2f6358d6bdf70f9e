// Reading a picture's data, with progress notifications while it runs.
//
// A read fills a fresh task-allocator block in `steps` rising portions and
// after each portion notifies the kind-7 registration, if there is one. The
// notification's event value is a token naming that step: GetTransferProgress
// answers {total, done} for it while the read runs, with total the block's
// size and done the bytes filled so far (rising to total at the last step).
// Tokens are forgotten when their read ends. A nonzero callback result
// cancels the read: no further notification, no block, and the read answers
// that value.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "library_codes.h"
#include "simulator.h"
#include "task_block.h"

namespace simcam {

int32_t Simulator::ReadPictureData(CameraHandle camera, PictureHandle picture, int32_t selector, void** data,
                                   uint32_t* size) {
    PictureBytes source;
    std::shared_ptr<const FolderFile> file;
    std::wstring shown;
    uint32_t held = 0;  // the picture's own bytes
    uint32_t reported = 0;
    int32_t steps = 0;
    int32_t delivery = SIM_PROGRESS_CALLING_THREAD;
    PrepareSampleImages(picture);
    const PictureBytes folderThumbnail =
        selector == DATA_THUMBNAIL ? PrepareFolderPicture(picture, true) : PictureBytes();
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        int32_t result = kResultOk;
        Picture* found = FindPictureLocked(camera, picture, &result);
        if (found == nullptr) return result;
        if (selector != DATA_IMAGE && selector != DATA_THUMBNAIL) return kUnsupported;
        if (data == nullptr || size == nullptr) return kGeneralFailure;
        TakeSampleImagesLocked(found);
        shown = ShownNameOf(*found);
        // The bytes are shared with the camera, so the read goes on unharmed
        // if the picture is deleted by a callback meanwhile.
        if (!found->file) {
            source = selector == DATA_IMAGE ? found->image : found->thumbnail;
        } else if (selector == DATA_IMAGE) {
            file = found->file;
        } else if (!found->noThumbnail.empty()) {
            messages_.Add(shown + L" has no thumbnail: " + found->noThumbnail);
            return kImageNotProcessed;
        } else {
            source = folderThumbnail;
        }
        held = file ? found->info.size : source.size();
        reported = quirks_.dataSizeOverride >= 0 ? static_cast<uint32_t>(quirks_.dataSizeOverride) : held;
        steps = progressSteps_;
        delivery = progressDelivery_;
    }

    // A folder picture's file is opened before its block is taken, so a file
    // that has gone costs no memory.
    FolderFileReader reader;
    std::wstring problem;
    if (file && !reader.Open(*file, held, &problem)) {
        messages_.Add(problem);
        return kGeneralFailure;
    }
    // With a size override the block is as large as the size says; beyond
    // the picture's own bytes it holds zeros.
    TaskBlock block = AllocateTaskBlock(reported);
    if (!block) {
        messages_.Add(shown + L" is " + std::to_wstring(reported) +
                      L" bytes, more than this process can take into memory at once");
        return kNoMemory;
    }
    const uint32_t available = std::min(reported, held);
    std::memset(block.Get() + available, 0, reported - available);

    const CopyBytes copy = [&](uint32_t offset, uint32_t count, unsigned char* destination) {
        if (count == 0) return true;
        if (file) return reader.Read(count, destination, &problem);
        source.CopyOut(offset, count, destination);
        return true;
    };
    std::vector<uint32_t> tokens;
    tokens.reserve(static_cast<std::size_t>(steps));
    int32_t answer = kResultOk;
    auto transfer = [&] { answer = Transfer(copy, available, reported, steps, block.Get(), &tokens); };
    if (steps > 0 && delivery == SIM_PROGRESS_OWN_THREAD) {
        if (!SimThreads::RunAndWait(transfer)) return kGeneralFailure;
    } else {
        transfer();
    }
    ForgetTokens(tokens);
    if (!problem.empty()) messages_.Add(problem);
    if (answer != kResultOk) return answer;
    *data = block.Detach();
    *size = reported;
    return kResultOk;
}

int32_t Simulator::Transfer(const CopyBytes& copy, uint32_t available, uint32_t reported, int32_t steps,
                            unsigned char* block, std::vector<uint32_t>* tokens) {
    uint32_t filled = 0;
    for (int32_t step = 1; step <= steps; ++step) {
        const auto done = static_cast<uint32_t>(static_cast<uint64_t>(reported) * static_cast<uint32_t>(step) /
                                                static_cast<uint32_t>(steps));
        const uint32_t upTo = std::min(done, available);
        if (upTo > filled) {
            if (!copy(filled, upTo - filled, block + filled)) return kGeneralFailure;
            filled = upTo;
        }
        const int32_t answer = NotifyProgress(reported, done, tokens);
        if (answer != kResultOk) return answer;
    }
    return copy(filled, available - filled, block + filled) ? kResultOk : kGeneralFailure;
}

int32_t Simulator::NotifyProgress(uint32_t total, uint32_t done, std::vector<uint32_t>* tokens) {
    Registration registration{};
    uint32_t token = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const auto found = registrations_.find(CAMERA_EVENT_PROGRESS);
        if (found == registrations_.end()) return kResultOk;
        registration = found->second;
        token = nextToken_++;
        progress_[token] = TransferProgress{total, done};
        tokens->push_back(token);  // room reserved by the read
    }
    const int32_t answer = registration.callback(CAMERA_EVENT_PROGRESS, token, registration.userData);
    log_.Line("notify(%d, %u) -> %d", CAMERA_EVENT_PROGRESS, static_cast<unsigned>(token), answer);
    return answer;
}

void Simulator::ForgetTokens(const std::vector<uint32_t>& tokens) {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const uint32_t token : tokens) progress_.erase(token);
}

// The progress quirks replace what is reported, at the moment of asking.
int32_t Simulator::GetTransferProgress(uint32_t eventData, TransferProgress* progress) {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = progress_.find(eventData);
    if (found == progress_.end() || progress == nullptr) return kGeneralFailure;
    TransferProgress answer = found->second;
    if (quirks_.progressTotalOverride != -1) answer.total = static_cast<uint32_t>(quirks_.progressTotalOverride);
    if (quirks_.progressDoneOverride != -1) answer.done = static_cast<uint32_t>(quirks_.progressDoneOverride);
    *progress = answer;
    return kResultOk;
}

}  // namespace simcam
