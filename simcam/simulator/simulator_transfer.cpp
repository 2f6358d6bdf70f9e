// Reading a picture's data, with progress notifications while it runs.
//
// A read fills a fresh task-allocator block in rising portions and after
// each portion notifies the kind-7 registration of the camera it reads on, if
// there is one. On the instant link the portions are `steps` equal ones; on
// a paced link they are the link's blocks, moved at its rate, and the read
// runs on a thread of the simulator. The notification's event value is a
// token naming that step: GetTransferProgress answers {total, done} for it
// while the read runs, with total the block's size and done the bytes filled
// so far (rising to total at the last step). Tokens are forgotten when their
// read ends. A nonzero callback result cancels the read: no further
// notification, no block, and the read answers that value.
//
// With SIM_PROGRESS_AFTER_READ the read notifies no one while it runs: its
// reports go out from a thread of the simulator once it has returned, through
// the registration it began with, and their tokens stay valid until then. A
// nonzero answer there stops the reports that are left.
//
// The call's action may reach inside the read: "fail-after-bytes" and
// "fail-after-steps" cut it short, the steps up to there reported as usual,
// and "notify-after-return" delivers this read's reports late.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "camera_link.h"
#include "library_codes.h"
#include "simulator.h"
#include "task_block.h"

namespace simcam {

int32_t Simulator::ReadPictureData(CameraHandle camera, PictureHandle picture, int32_t selector, void** data,
                                   uint32_t* size, LateReports* late, const ArmedCall& armed) {
    PictureBytes source;
    std::shared_ptr<const FolderFile> file;
    std::wstring shown;
    uint32_t held = 0;  // the picture's own bytes
    uint32_t reported = 0;
    ReadPlan plan;
    uint32_t moved = 0;  // what the read moves before a fault stops it
    bool faulted = false;
    LateReports reports;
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
        plan = PlanReadLocked(reported);
        faulted = PlanReadFault(armed, reported, &plan, &moved);
        if (plan.delivery == SIM_PROGRESS_AFTER_READ) {
            if (const Registration* registration = RegistrationLocked(camera, CAMERA_EVENT_PROGRESS)) {
                reports.callback = registration->callback;
                reports.userData = registration->userData;
            }
            reports.generation = generation_;
        }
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
    const uint32_t available = std::min({reported, held, moved});
    // All of it, not only the zeros beyond the picture: a read into pages
    // never touched costs Wine two page faults a page, one pass of zeros
    // first one (170 camera-sized JPEGs read 1.3 s instead of 1.9).
    std::memset(block.Get(), 0, reported);

    const CopyBytes copy = [&](uint32_t offset, uint32_t count, unsigned char* destination) {
        if (count == 0) return true;
        if (file) return reader.Read(count, destination, &problem);
        source.CopyOut(offset, count, destination);
        return true;
    };
    std::vector<uint32_t> tokens;
    tokens.reserve(plan.checkpoints.size());
    if (reports.callback != nullptr) reports.tokens.reserve(plan.checkpoints.size());
    const ReportDone report = [&](uint32_t done) -> int32_t {
        if (plan.delivery != SIM_PROGRESS_AFTER_READ) return NotifyProgress(camera, reported, done, &tokens);
        if (reports.callback == nullptr) return kResultOk;
        const std::lock_guard<std::mutex> lock(mutex_);
        NewTokenLocked(reported, done, &reports.tokens);
        return kResultOk;
    };
    int32_t answer = kResultOk;
    auto transfer = [&] { answer = Transfer(copy, available, plan, block.Get(), report); };
    if (!plan.checkpoints.empty() && plan.delivery == SIM_PROGRESS_OWN_THREAD) {
        if (!SimThreads::RunAndWait(transfer)) return kGeneralFailure;
    } else {
        transfer();
    }
    ForgetTokens(tokens);
    if (!problem.empty()) messages_.Add(problem);
    if (answer == kResultOk && faulted) answer = armed.code;
    if (answer != kResultOk || faulted) {
        ForgetTokens(reports.tokens);
        return answer;
    }
    *data = block.Detach();
    *size = reported;
    if (!reports.tokens.empty()) *late = std::move(reports);
    return kResultOk;
}

// On the instant link, `steps` equal portions as SimCam_SetProgress asks; on
// a paced link the link's blocks, whatever SimCam_SetProgress asks, from a
// thread of the simulator as a camera's library would.
Simulator::ReadPlan Simulator::PlanReadLocked(uint32_t reported) const {
    ReadPlan plan;
    const LinkPace pace = PaceOf(link_);
    if (pace.blockBytes != 0) {
        plan.bytesPerSecond = pace.bytesPerSecond;
        plan.delivery = SIM_PROGRESS_OWN_THREAD;
        plan.checkpoints.reserve(reported / pace.blockBytes + 1);
        for (uint32_t done = 0; done < reported;) {
            done = reported - done > pace.blockBytes ? done + pace.blockBytes : reported;
            plan.checkpoints.push_back(done);
        }
        return plan;
    }
    plan.delivery = progressDelivery_;
    const auto steps = static_cast<uint32_t>(progressSteps_);
    plan.checkpoints.reserve(steps);
    for (uint32_t step = 1; step <= steps; ++step)
        plan.checkpoints.push_back(static_cast<uint32_t>(static_cast<uint64_t>(reported) * step / steps));
    return plan;
}

bool Simulator::PlanReadFault(const ArmedCall& armed, uint32_t reported, ReadPlan* plan, uint32_t* moved) {
    std::vector<uint32_t>& steps = plan->checkpoints;
    *moved = reported;
    switch (armed.action) {
        case SIM_ACTION_NOTIFY_AFTER_RETURN:
            plan->delivery = SIM_PROGRESS_AFTER_READ;
            return false;
        case SIM_ACTION_FAIL_AFTER_BYTES:
            *moved = armed.arg > 0 ? std::min(reported, static_cast<uint32_t>(armed.arg)) : 0;
            steps.erase(std::upper_bound(steps.begin(), steps.end(), *moved), steps.end());
            return true;
        case SIM_ACTION_FAIL_AFTER_STEPS:
            steps.resize(armed.arg > 0 ? std::min(steps.size(), static_cast<std::size_t>(armed.arg)) : 0);
            *moved = steps.empty() ? 0 : steps.back();
            return true;
        default:
            return false;
    }
}

int32_t Simulator::Transfer(const CopyBytes& copy, uint32_t available, const ReadPlan& plan, unsigned char* block,
                            const ReportDone& report) {
    const int64_t start = LinkTicks();
    uint32_t filled = 0;
    for (const uint32_t done : plan.checkpoints) {
        const uint32_t upTo = std::min(done, available);
        if (upTo > filled) {
            if (!copy(filled, upTo - filled, block + filled)) return kGeneralFailure;
            filled = upTo;
        }
        WaitForLink(start, done, plan.bytesPerSecond);
        const int32_t answer = report(done);
        if (answer != kResultOk) return answer;
    }
    return copy(filled, available - filled, block + filled) ? kResultOk : kGeneralFailure;
}

uint32_t Simulator::NewTokenLocked(uint32_t total, uint32_t done, std::vector<uint32_t>* tokens) {
    const uint32_t token = nextToken_++;
    progress_[token] = TransferProgress{total, done};
    tokens->push_back(token);  // room reserved by the read
    return token;
}

int32_t Simulator::NotifyProgress(CameraHandle camera, uint32_t total, uint32_t done, std::vector<uint32_t>* tokens) {
    Registration registration{};
    uint32_t token = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const Registration* found = RegistrationLocked(camera, CAMERA_EVENT_PROGRESS);
        if (found == nullptr) return kResultOk;
        registration = *found;
        token = NewTokenLocked(total, done, tokens);
    }
    const int32_t answer = registration.callback(CAMERA_EVENT_PROGRESS, token, registration.userData);
    log_.Line("notify(%d, %u) -> %d", CAMERA_EVENT_PROGRESS, static_cast<unsigned>(token), answer);
    return answer;
}

// Without a thread the reports are lost, as a library's queue that cannot
// be served would lose them; the read has succeeded all the same. A reset
// before a report goes out cancels it and the ones after it.
void Simulator::DeliverLate(LateReports* late) {
    if (late->tokens.empty()) return;
    auto reports = std::make_shared<LateReports>(std::move(*late));
    *late = LateReports();
    const bool started = threads_.Start([this, reports] {
        for (const uint32_t token : reports->tokens) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (generation_ != reports->generation) break;
            }
            const int32_t answer = reports->callback(CAMERA_EVENT_PROGRESS, token, reports->userData);
            log_.Line("notify(%d, %u) -> %d", CAMERA_EVENT_PROGRESS, static_cast<unsigned>(token), answer);
            if (answer != kResultOk) break;
        }
        ForgetTokens(reports->tokens);
    });
    if (!started) ForgetTokens(reports->tokens);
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
