#include "soak_driver.h"

#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <map>

#include "record_checks.h"
#include "simcam_control.h"
#include "soak_report.h"

namespace soak {
namespace {

// What the host holds at most at once; past it the oldest-chosen goes back first.
constexpr std::size_t kMaxConnections = 3;
constexpr std::size_t kMaxListings = 8;
constexpr std::size_t kMaxRecords = 24;
constexpr std::size_t kMaxThumbnails = 24;

// The longest names a host is given by a listing and by a capture.
constexpr std::size_t kListingNameMax = 51;
constexpr std::size_t kCaptureNameMax = 255;

// The host's download buffer: larger than any picture of the run (the
// pictures the camera takes itself are sample JPEGs far below it), with a
// guard before and after it.
constexpr std::size_t kDestinationBytes = 1u << 20;
constexpr std::size_t kGuardBytes = 4096;
constexpr uint8_t kUntouched = 0xCD;

constexpr int32_t kUntouchedWord = 0x5A5A5A5A;
constexpr int32_t kUntouchedIndex = 0x7EADBEEF;

// What an out-pointer holds before the call: no export may write it on a
// path that hands nothing over.
template <typename T>
T* Unwritten() {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(0x0BADF00D));
}

const char* Null(const void* pointer) { return pointer == nullptr ? "null" : "set"; }

// ---- the host's progress function ---------------------------------------

// What the running transfer's progress reports must carry. Read on whatever
// thread the camera library notifies from.
struct ProgressWatch {
    std::atomic<bool> active{false};
    std::atomic<uint32_t> user{0};
    std::atomic<int32_t> answer{0};
    std::atomic<uint32_t> calls{0};
    std::atomic<int64_t> percent{-1};  // the one percentage every report must carry, or -1
    std::atomic<bool> atMostFull{true};
};
ProgressWatch g_progress;

int32_t __stdcall WatchProgress(uint32_t user, uint32_t percent, uint32_t fullScale) {
    if (!g_progress.active.load()) Problem("ProgressFn called while no DCP_GetFile runs");
    if (user != g_progress.user.load())
        Problem("ProgressFn given user value %u; the transfer record holds %u", user, g_progress.user.load());
    if (fullScale != 100) Problem("ProgressFn given full scale %u", fullScale);
    const int64_t expected = g_progress.percent.load();
    if (expected >= 0 && percent != static_cast<uint64_t>(expected))
        Problem("ProgressFn given %u%%; the library's progress makes %lld%%", percent,
                static_cast<long long>(expected));
    if (expected < 0 && g_progress.atMostFull.load() && percent > 100)
        Problem("ProgressFn given %u%% for a transfer whose done never passes its total", percent);
    g_progress.calls.fetch_add(1);
    return g_progress.answer.load();
}

// What a finished transfer's record holds once the host has moved on: the
// host's storage is reused, so a plug-in that still reads it finds this.
int32_t __stdcall FinishedProgress(uint32_t, uint32_t, uint32_t) {
    Problem("the ProgressFn of a transfer that has ended was called");
    return 0;
}

}  // namespace

SoakDriver::SoakDriver(const PluginUnderTest& plugin, MallocSpy& spy, uint32_t seed)
    : plugin_(plugin),
      spy_(spy),
      random_(seed),
      misbehaviour_(spy, random_),
      initAfter_(random_.Below(40)),
      destination_(kGuardBytes + kDestinationBytes + kGuardBytes, kUntouched) {
    misbehaviour_.Calm();
    camera_.Rebuild(random_);
}

template <typename Call>
std::vector<LibraryCall> SoakDriver::Run(Call call, std::vector<LibraryCall>* log) {
    SimCam_ClearLog();
    const bool exhaustedBefore = spy_.FailureHappened();
    const std::size_t doubleReleasesBefore = spy_.DoubleReleases();
    call();
    CountOperation();
    if (spy_.DoubleReleases() != doubleReleasesBefore) Problem("a block released twice");
    allocationFailed_ = spy_.FailureHappened() && !exhaustedBefore;
    std::vector<LibraryCall> all = ReadLibraryLog();
    for (const LibraryCall& line : all) {
        std::string args;
        for (const std::string& arg : line.args) args += (args.empty() ? "" : ", ") + arg;
        Trace("%s(%s) -> %d", line.name.c_str(), args.c_str(), line.result);
    }
    std::vector<LibraryCall> calls = CallsOnly(all);
    readLie_ = listLie_ = SIM_ACTION_NONE;
    for (const LibraryCall& line : calls) {
        int32_t* told = line.name == "ReadPictureData" ? &readLie_ : line.name == "ListPictures" ? &listLie_ : nullptr;
        if (told == nullptr) continue;
        const int32_t action =
            misbehaviour_.LieTold(told == &readLie_ ? kOrdinalReadPictureData : kOrdinalListPictures);
        if (action != SIM_ACTION_NONE) {
            *told = action;
            Trace("a %s call of this step lied (action %d)", line.name.c_str(), action);
        }
    }
    if (log != nullptr) *log = std::move(all);
    return calls;
}

void SoakDriver::Step() {
    ++steps_;
    misbehaviour_.Tick();
    if (random_.Chance(PerMille(200))) misbehaviour_.Inject();
    if (random_.Chance(PerMille(8))) camera_.Rebuild(random_);
    if (!thumbnails_.empty() && random_.Chance(PerMille(thumbnails_.size() >= kMaxThumbnails ? 1000 : 60)))
        ReleaseThumbnail();
    CheckConnectionsLive();
    if (!initialised_ && steps_ >= initAfter_) return Init();

    const bool emptyTable = std::any_of(connections_.begin(), connections_.end(),
                                        [](const HeldConnection& held) { return held.table.empty(); });
    struct Choice {
        void (SoakDriver::*op)();
        uint32_t weight;
    };
    const Choice choices[] = {
        {&SoakDriver::Init, 1},         {&SoakDriver::GetPlugInInfo, 2},
        {&SoakDriver::GetError, 3},     {&SoakDriver::Connect, connections_.empty() ? 12u : 3u},
        {&SoakDriver::Disconnect, 2},   {&SoakDriver::GetDirInfo, emptyTable ? 20u : 8u},
        {&SoakDriver::FreeDirInfo, 5},  {&SoakDriver::GetFileInfo, 14},
        {&SoakDriver::FreeFileInfo, 7}, {&SoakDriver::GetFile, 10},
        {&SoakDriver::DeleteFile, 4},   {&SoakDriver::TakePicture, 3},
    };
    uint32_t total = 0;
    for (const Choice& choice : choices) total += choice.weight;
    uint32_t roll = random_.Below(total);
    for (const Choice& choice : choices) {
        if (roll < choice.weight) return (this->*choice.op)();
        roll -= choice.weight;
    }
}

// ---- choosing arguments ----------------------------------------------------

std::optional<std::size_t> SoakDriver::PickConnection() {
    if (connections_.empty() || random_.Chance(PerMille(50))) return std::nullopt;
    return random_.Below(static_cast<uint32_t>(connections_.size()));
}

int32_t SoakDriver::PickIndex(int32_t count) {
    // Most calls name a picture that is there, so that the paths past the
    // index rule run often; the rest try the boundaries and beyond.
    if (count > 0 && random_.Chance(PerMille(550))) return random_.Between(1, count);
    switch (random_.Below(9)) {
        case 0:
            return 0;
        case 1:
            return -1;
        case 2:
            return INT32_MIN;
        case 3:
            return count;
        case 4:
            return count + 1;
        case 5:
            return INT32_MAX;
        case 6:
            return 1;
        default:
            return count > 0 ? random_.Between(1, count) : random_.Between(-1, 2);
    }
}

SoakDriver::Target SoakDriver::PickTarget() {
    Target target;
    target.which = PickConnection();
    if (!target.which) return target;
    const HeldConnection& held = connections_[*target.which];
    target.handle = held.handle;
    target.count = static_cast<int32_t>(held.table.size());
    return target;
}

template <typename Handle>
bool SoakDriver::GaveNull(const char* what, std::size_t held,
                          DCP_Status(__stdcall* release)(Handle) DCP_NOEXCEPT_TYPE) {
    if (held != 0 && !random_.Chance(PerMille(100))) return false;
    const std::string step = std::string(what) + "(null)";
    BeginStep("%s", step.c_str());
    DCP_Status status = DCP_ERROR;
    const auto calls = Run([&] { status = release(nullptr); });
    ExpectRefused(step.c_str(), status, calls);
    return true;
}

bool SoakDriver::ValidIndex(const HeldConnection& connection, int32_t index) {
    return index >= 1 && static_cast<std::size_t>(index) <= connection.table.size();
}

// ---- common expectations ---------------------------------------------------

void SoakDriver::ExpectRefused(const char* what, DCP_Status status, const std::vector<LibraryCall>& calls) {
    if (status != DCP_BAD_PARAM) Problem("%s: status %d, expected DCP_BAD_PARAM", what, status);
    if (!calls.empty())
        Problem("%s: refused arguments reached the camera library (%s first)", what, calls.front().name.c_str());
}

void SoakDriver::ExpectAnswered(const char* what, DCP_Status status, std::initializer_list<DCP_Status> allowed) {
    if (status == DCP_BAD_PARAM) Problem("%s: DCP_BAD_PARAM for sound arguments", what);
    if (std::find(allowed.begin(), allowed.end(), status) == allowed.end())
        Problem("%s: status %d is none this call may return", what, status);
}

void SoakDriver::ExpectPicture(const char* what, const HeldConnection& connection, int32_t index,
                               const LibraryCall* call) {
    if (call == nullptr) return;
    const std::optional<PictureHandle>& entry = connection.table[static_cast<std::size_t>(index) - 1];
    if (entry && call->Arg(1) != *entry)
        Problem("%s asked about picture %u; index %d names picture %u", what, call->Arg(1), index, *entry);
}

void SoakDriver::CheckConnectionsLive() {
    for (const HeldConnection& connection : connections_)
        if (!spy_.IsLive(connection.handle))
            Problem("connection %p is no live block while the host still holds it",
                    static_cast<void*>(connection.handle));
}

// ---- frame exports ----------------------------------------------------------

void SoakDriver::Init() {
    int local = 0;
    void* hostData =
        random_.Pick<void*>({nullptr, &local, reinterpret_cast<void*>(1), reinterpret_cast<void*>(0xFFFFFFF0u)});
    BeginStep("DCP_Init(%p)", hostData);
    DCP_Status status = DCP_ERROR;
    const auto calls = Run([&] { status = plugin_.Init(hostData); });
    if (status != DCP_OK) Problem("DCP_Init: status %d", status);
    if (!calls.empty()) Problem("DCP_Init called the camera library (%s)", calls.front().name.c_str());
    initialised_ = true;
    if (descriptor_ != nullptr) CheckDescriptor(descriptor_);
}

void SoakDriver::GetPlugInInfo() {
    const bool nullOut = random_.Chance(PerMille(250));
    DCP_PlugInInfo* info = Unwritten<DCP_PlugInInfo>();
    BeginStep("DCP_GetPlugInInfo(%s)", nullOut ? "null" : "&info");
    DCP_Status status = DCP_ERROR;
    const auto calls = Run([&] { status = plugin_.GetPlugInInfo(nullOut ? nullptr : &info); });
    if (nullOut) return ExpectRefused("DCP_GetPlugInInfo(null)", status, calls);
    if (status != DCP_OK) Problem("DCP_GetPlugInInfo: status %d", status);
    if (info == Unwritten<DCP_PlugInInfo>() || info == nullptr) return Problem("DCP_GetPlugInInfo gave no descriptor");
    if (descriptor_ != nullptr && info != descriptor_)
        Problem("the descriptor moved from %p to %p", static_cast<void*>(descriptor_), static_cast<void*>(info));
    descriptor_ = info;
    CheckDescriptor(info);
}

void SoakDriver::CheckDescriptor(const DCP_PlugInInfo* info) {
    static const char kName[] = "Digita Supported Camera";
    if (!initialised_) {
        if (info->reserved != 0 || info->level != 0 || info->name[0] != '\0' || info->options != 0 ||
            info->modelCount != 0 || info->models != nullptr)
            Problem("the descriptor is not all zero before DCP_Init");
        return;
    }
    if (info->reserved != 0 || info->level != 100 || info->options != 0 ||
        std::strncmp(info->name, kName, sizeof info->name) != 0)
        Problem("descriptor: reserved %d, level %d, options %d, name \"%.40s\"", info->reserved, info->level,
                info->options, info->name);
    // A model entry the allocator could not supply is announced as none.
    if (info->modelCount == 0 && info->models == nullptr) return;
    if (info->modelCount != 1 || info->models == nullptr)
        return Problem("descriptor: modelCount %d with models %s", info->modelCount, Null(info->models));
    const DCP_ModelInfo& model = *info->models;
    if (model.modelId != 0 || model.modelFlags != 7 || model.reserved != 0 ||
        std::strncmp(model.name, kName, sizeof model.name) != 0)
        Problem("model entry: id %d, flags %d, reserved %d, name \"%.40s\"", model.modelId, model.modelFlags,
                model.reserved, model.name);
}

void SoakDriver::GetError() {
    const int32_t code = random_.Pick<int32_t>(
        {DCP_CAMERA_CODE_FIRST - 1, DCP_CAMERA_CODE_FIRST, -1016, -1014, DCP_CAMERA_CODE_LAST, DCP_CAMERA_CODE_LAST + 1,
         0, DCP_ERROR, DCP_BAD_PARAM, 1, INT32_MIN, INT32_MAX, static_cast<int32_t>(random_.Word())});
    const int32_t size = random_.Pick<int32_t>({-1, 0, 1, 2, 10, 40, 101, 102, 512});
    const bool nullBuffer = random_.Chance(PerMille(50));
    char buffer[512 + 64];
    std::memset(buffer, 0x5C, sizeof buffer);
    BeginStep("DCP_GetError(%d, %s, %d)", code, nullBuffer ? "null" : "buffer", size);
    DCP_Status status = DCP_ERROR;
    const auto calls = Run([&] { status = plugin_.GetError(code, nullBuffer ? nullptr : buffer, size); });
    if (status != DCP_OK) Problem("DCP_GetError: status %d", status);
    if (!calls.empty()) Problem("DCP_GetError called the camera library");
    const std::size_t room = nullBuffer || size < 1 ? 0 : static_cast<std::size_t>(size);
    if (room > 0) {
        if (strnlen(buffer, room) >= room) Problem("the message has no terminator within %zu characters", room);
        if (room >= 2 && buffer[0] == '\0') Problem("no message text");
    }
    for (std::size_t i = room; i < sizeof buffer; ++i)
        if (buffer[i] != 0x5C) return Problem("byte %zu written, beyond the buffer size %d", i, size);
}

// ---- connection -------------------------------------------------------------

void SoakDriver::Connect() {
    DCP_ConnectParams params;
    std::memset(&params, 0xA5, sizeof params);  // the bytes the plug-in does not read
    params.connectMode = random_.Pick<int32_t>({0, 1, 2, 0, 1, 2, -1, 3, INT32_MIN, INT32_MAX});
    const bool nullParams = random_.Chance(PerMille(50));
    const bool nullOut = random_.Chance(PerMille(50));
    const bool sound = !nullParams && !nullOut && params.connectMode >= 0 && params.connectMode <= 2;
    if (sound && initialised_ && connections_.size() >= kMaxConnections) DisconnectAt(PickHeld(connections_));

    DCP_Connection handle = Unwritten<DCP_Connection_>();
    BeginStep("DCP_Connect(%s mode %d, %s)", nullParams ? "null" : "params", params.connectMode,
              nullOut ? "null" : "&handle");
    // The host's cursor is current again once the call returns, whatever its outcome.
    const HCURSOR hostCursor = LoadCursorA(nullptr, random_.Chance(PerMille(500)) ? IDC_ARROW : IDC_CROSS);
    SetCursor(hostCursor);
    DCP_Status status = DCP_ERROR;
    const auto calls =
        Run([&] { status = plugin_.Connect(nullParams ? nullptr : &params, nullOut ? nullptr : &handle); });
    if (GetCursor() != hostCursor) Problem("DCP_Connect left another cursor current");
    if (handle != Unwritten<DCP_Connection_>() && status != DCP_OK)
        Problem("DCP_Connect wrote a handle and returned %d", status);
    if (!initialised_) {
        if (status != DCP_ERROR) Problem("DCP_Connect before DCP_Init: status %d", status);
        if (!calls.empty()) Problem("DCP_Connect before DCP_Init called the camera library");
        return;
    }
    if (!sound) return ExpectRefused("DCP_Connect", status, calls);
    ExpectAnswered("DCP_Connect", status, {DCP_OK, DCP_ERROR});
    if (status != DCP_OK) return;
    if (!misbehaviour_.CameraFound()) Problem("DCP_Connect succeeded with no camera attached");
    if (handle == Unwritten<DCP_Connection_>() || handle == nullptr) return Problem("DCP_OK without a handle");
    if (!spy_.IsLive(handle)) Problem("the connection handle is no live block");
    connections_.push_back(HeldConnection{handle, {}});
}

void SoakDriver::Disconnect() {
    if (!GaveNull("DCP_Disconnect", connections_.size(), plugin_.Disconnect)) DisconnectAt(PickHeld(connections_));
}

void SoakDriver::DisconnectAt(std::size_t which) {
    const HeldConnection held = connections_[which];
    connections_.erase(connections_.begin() + static_cast<std::ptrdiff_t>(which));
    BeginStep("DCP_Disconnect(connection %p of %zu pictures)", static_cast<void*>(held.handle), held.table.size());
    DCP_Status status = DCP_ERROR;
    const auto calls = Run([&] { status = plugin_.Disconnect(held.handle); });
    ExpectAnswered("DCP_Disconnect", status, {DCP_OK, DCP_ERROR});

    // Every handle of the table in force goes back, in table order, before the close.
    const auto releases = AllCalls(calls, "ReleasePicture");
    if (releases.size() != held.table.size()) {
        Problem("%zu ReleasePicture calls for a table of %zu", releases.size(), held.table.size());
    } else {
        for (std::size_t j = 0; j < releases.size(); ++j)
            if (held.table[j] && releases[j]->Arg(1) != *held.table[j])
                Problem("entry %zu released as picture %u; the table holds %u", j, releases[j]->Arg(1), *held.table[j]);
    }
    const LibraryCall* close = FirstCall(calls, "CloseCamera");
    if (close == nullptr) {
        Problem("DCP_Disconnect did not close the camera");
    } else {
        if (status != (close->result == 0 ? DCP_OK : DCP_ERROR))
            Problem("CloseCamera answered %d and DCP_Disconnect %d", close->result, status);
        if ((FirstCall(calls, "StopLibrary") != nullptr) != (close->result == 0))
            Problem("StopLibrary %s after CloseCamera answered %d",
                    FirstCall(calls, "StopLibrary") != nullptr ? "called" : "not called", close->result);
    }
    // The connection goes on both outcomes.
    if (spy_.IsLive(held.handle)) Problem("the connection outlived DCP_Disconnect");
}

// ---- listing -----------------------------------------------------------------

void SoakDriver::GetDirInfo() {
    if (listings_.size() >= kMaxListings) FreeListingAt(PickHeld(listings_));
    const Target target = PickTarget();
    static const char kRoot[] = "\\";
    const void* dirSpec = random_.Chance(PerMille(50))
                              ? nullptr
                              : random_.Pick<const void*>({kRoot, "", reinterpret_cast<const void*>(1),
                                                           reinterpret_cast<const void*>(0xFFFFFFFFu)});
    const bool nullOut = random_.Chance(PerMille(50));
    DCP_DirInfo* listing = Unwritten<DCP_DirInfo>();
    BeginStep("DCP_GetDirInfo(%s, %p, %s)", Null(target.handle), dirSpec, nullOut ? "null" : "&listing");
    DCP_Status status = DCP_ERROR;
    const auto calls = Run([&] { status = plugin_.GetDirInfo(target.handle, dirSpec, nullOut ? nullptr : &listing); });
    const bool handed = listing != Unwritten<DCP_DirInfo>();
    if (!target.which || dirSpec == nullptr || nullOut) {
        ExpectRefused("DCP_GetDirInfo", status, calls);
        if (handed) Problem("a listing handed over with the arguments refused");
        return;
    }
    ExpectAnswered("DCP_GetDirInfo", status, {DCP_OK, DCP_ERROR});
    HeldConnection& connection = connections_[*target.which];
    const LibraryCall* list = FirstCall(calls, "ListPictures");
    if (list == nullptr) Problem("DCP_GetDirInfo did not ask ListPictures");
    if (list != nullptr && list->result != 0) {
        // The connection is untouched: the model keeps its table.
        if (status != DCP_ERROR) Problem("ListPictures failed with %d; status %d", list->result, status);
        if (handed) Problem("a listing handed over although ListPictures failed");
        return;
    }
    if (listLie_ == SIM_ACTION_COUNT_BEYOND_ARRAY && handed)
        Problem("a listing handed over for a count beyond its handle array");
    if (!handed) {
        // Refused (a count that cannot describe the array) or out of memory:
        // nothing handed over, the table as it was.
        if (status != DCP_ERROR) Problem("no listing handed over, yet status %d", status);
        if (FirstCall(calls, "GetPictureName") != nullptr) Problem("names read for a listing never handed over");
        return;
    }
    if (listing == nullptr) return Problem("a null listing handed over");
    Trace("listing of %d, status %d", listing->count, status);
    connection.table = CheckListing(listing, status, calls);
    HoldListing(listing);
}

std::vector<std::optional<PictureHandle>> SoakDriver::CheckListing(const DCP_DirInfo* listing, DCP_Status status,
                                                                   const std::vector<LibraryCall>& calls) {
    std::vector<std::optional<PictureHandle>> table;
    if (!spy_.IsLive(listing) || BlockSize(listing) != sizeof(DCP_DirInfo))
        Problem("the listing record is no live %zu-byte block", sizeof(DCP_DirInfo));
    if (listing->reserved != 0) Problem("listing reserved %d", listing->reserved);
    const int32_t count = listing->count;
    if (count < 0) {
        Problem("a listing of count %d handed over", count);
        return table;
    }
    if (count == 0) {
        if (listing->indices != nullptr || listing->entries != nullptr) Problem("arrays in an empty listing");
        if (status != DCP_OK) Problem("an empty listing with status %d", status);
        return table;
    }
    if (listing->indices == nullptr || listing->entries == nullptr) {
        Problem("a listing of %d without its arrays", count);
        return table;
    }
    const auto n = static_cast<std::size_t>(count);
    if (BlockSize(listing->indices) != n * sizeof(int32_t) || BlockSize(listing->entries) != n * sizeof(DCP_FileInfo))
        Problem("arrays of %zu and %zu bytes for %d pictures", BlockSize(listing->indices), BlockSize(listing->entries),
                count);

    // Entries 0 to k-1 complete, the rest as constructed; slots 0 to k set.
    std::size_t complete = 0;
    while (complete < n && ListingEntryFault(listing->entries[complete]).empty()) ++complete;
    for (std::size_t j = complete; j < n; ++j) {
        if (!IsAllZero(listing->entries[j])) {
            Problem("entry %zu of %d is neither complete nor as constructed: %s", j, count,
                    ListingEntryFault(listing->entries[j]).c_str());
            break;
        }
    }
    for (std::size_t j = 0; j < n; ++j) {
        const int32_t want = j <= complete ? static_cast<int32_t>(j + 1) : 0;
        if (listing->indices[j] != want) {
            Problem("index slot %zu holds %d, expected %d (%zu of %d entries complete)", j, listing->indices[j], want,
                    complete, count);
            break;
        }
    }
    if ((status == DCP_OK) != (complete == n))
        Problem("status %d with %zu of %d entries complete", status, complete, count);

    // Each complete entry's name is the one the library gave for the
    // picture it was asked about, cut to the listing's limit.
    const auto names = AllCalls(calls, "GetPictureName");
    if (names.size() < complete || names.size() > complete + 1)
        Problem("%zu GetPictureName calls for %zu complete entries", names.size(), complete);
    for (std::size_t j = 0; j < complete && j < names.size(); ++j) {
        const PictureHandle picture = names[j]->Arg(1);
        std::string expected;
        const std::string* want = nullptr;
        if (misbehaviour_.QuirkName(kListingNameMax, &expected)) {
            want = &expected;
        } else if (const KnownPicture* known = camera_.Find(picture)) {
            expected = known->name.substr(0, kListingNameMax);
            want = &expected;
        }
        const std::string fault = NameFault(listing->entries[j].name, kListingNameMax, want);
        if (!fault.empty()) Problem("entry %zu (picture %u): %s", j, picture, fault.c_str());
    }
    table.resize(n);
    for (std::size_t j = 0; j < names.size() && j < n; ++j) table[j] = names[j]->Arg(1);
    return table;
}

void SoakDriver::HoldListing(DCP_DirInfo* listing) {
    HeldListing held{listing, *listing, {}, {}, {}};
    if (listing->count > 0 && listing->indices != nullptr && listing->entries != nullptr) {
        const auto n = static_cast<std::size_t>(listing->count);
        held.indices.assign(listing->indices, listing->indices + n);
        held.entries.assign(listing->entries, listing->entries + n);
        for (const DCP_FileInfo& entry : held.entries) held.names.push_back(entry.name != nullptr ? entry.name : "");
    }
    listings_.push_back(std::move(held));
}

void SoakDriver::FreeDirInfo() {
    if (!GaveNull("DCP_FreeDirInfo", listings_.size(), plugin_.FreeDirInfo)) FreeListingAt(PickHeld(listings_));
}

void SoakDriver::FreeListingAt(std::size_t which) {
    const HeldListing held = std::move(listings_[which]);
    listings_.erase(listings_.begin() + static_cast<std::ptrdiff_t>(which));
    DCP_DirInfo* listing = held.listing;
    BeginStep("DCP_FreeDirInfo(listing %p of %d)", static_cast<void*>(listing), held.header.count);

    // Nothing of it may have changed since its call returned: not by later
    // listings, captures, deletions or the end of its connection.
    std::vector<const void*> blocks = {listing};
    if (std::memcmp(listing, &held.header, sizeof held.header) != 0) {
        Problem("the listing record changed after its call returned");
    } else if (!held.entries.empty()) {
        const std::size_t n = held.entries.size();
        if (std::memcmp(listing->indices, held.indices.data(), n * sizeof(int32_t)) != 0)
            Problem("the listing's indices changed after its call returned");
        for (std::size_t j = 0; j < n; ++j) {
            const std::string change = RecordChange(held.entries[j], listing->entries[j]);
            if (!change.empty()) {
                Problem("entry %zu changed after its call returned: %s", j, change.c_str());
                break;
            }
            if (listing->entries[j].name != nullptr) {
                if (held.names[j] != listing->entries[j].name) Problem("the name of entry %zu changed", j);
                blocks.push_back(listing->entries[j].name);
            }
        }
        blocks.push_back(listing->indices);
        blocks.push_back(listing->entries);
    }
    DCP_Status status = DCP_ERROR;
    const auto calls = Run([&] { status = plugin_.FreeDirInfo(listing); });
    if (status != DCP_OK) Problem("DCP_FreeDirInfo: status %d", status);
    if (!calls.empty()) Problem("DCP_FreeDirInfo called the camera library");
    for (const void* block : blocks)
        if (spy_.IsLive(block)) return Problem("block %p of the listing is still live after its release", block);
}

// ---- picture information ----------------------------------------------------

void SoakDriver::GetFileInfo() {
    if (records_.size() >= kMaxRecords) FreeRecordAt(PickHeld(records_));
    const Target target = PickTarget();
    const int32_t index = PickIndex(target.count);
    const int32_t flags =
        random_.Pick<int32_t>({0, 1, 2, 3, -1, INT32_MIN, INT32_MIN | 1, static_cast<int32_t>(random_.Word())});
    const bool nullOut = random_.Chance(PerMille(50));

    DCP_FileInfo* record = Unwritten<DCP_FileInfo>();
    BeginStep("DCP_GetFileInfo(%s, %d, 0x%x, %s) with %d pictures", Null(target.handle), index,
              static_cast<unsigned>(flags), nullOut ? "null" : "&record", target.count);
    DCP_Status status = DCP_ERROR;
    const auto calls =
        Run([&] { status = plugin_.GetFileInfo(target.handle, index, flags, nullOut ? nullptr : &record); });

    const bool handed = record != Unwritten<DCP_FileInfo>();
    if (!target.which || nullOut || !ValidIndex(connections_[*target.which], index)) {
        ExpectRefused("DCP_GetFileInfo", status, calls);
        if (handed) Problem("a record handed over with the arguments refused");
        return;
    }
    if (status == DCP_BAD_PARAM)
        Problem("DCP_GetFileInfo: DCP_BAD_PARAM for sound arguments%s",
                handed ? ", with a record handed over that a host would never release" : "");
    if (!handed) {
        // Only the allocator running dry hands nothing over.
        if (status != DCP_ERROR) Problem("no record handed over, yet status %d", status);
        if (!calls.empty()) Problem("the camera was asked although no record was handed over");
        return;
    }
    if (record == nullptr) return Problem("a null record handed over");
    if (!spy_.IsLive(record) || BlockSize(record) != sizeof(DCP_FileInfo))
        Problem("the record is no live %zu-byte block", sizeof(DCP_FileInfo));
    CheckFileInfo(connections_[*target.which], index, flags, status, *record, calls);
    if (record->thumbnail != nullptr) HoldThumbnail(record->thumbnail);
    HoldRecord(record);
}

void SoakDriver::CheckFileInfo(const HeldConnection& connection, int32_t index, int32_t flags, DCP_Status status,
                               const DCP_FileInfo& record, const std::vector<LibraryCall>& calls) {
    const LibraryCall* info = FirstCall(calls, "GetPictureInfo");
    const LibraryCall* read = FirstCall(calls, "ReadPictureData");
    ExpectPicture("GetPictureInfo", connection, index, info);
    if (info == nullptr) {
        // Only a scratch record the allocator could not supply keeps the camera unasked.
        if (!allocationFailed_) Problem("no GetPictureInfo call");
        if (status != DCP_ERROR || !IsAllZero(record)) Problem("no information, yet status %d", status);
        return;
    }
    if (info->result != 0) {
        if (status != DCP_ERROR) Problem("GetPictureInfo failed with %d; status %d", info->result, status);
        if (!IsAllZero(record)) Problem("the record is not all zero after a failed GetPictureInfo");
        if (read != nullptr) Problem("the thumbnail was read although the information failed");
        return;
    }
    const bool wantsThumbnail = (flags & DCP_FLAG_THUMBNAIL) != 0;
    const std::string fault = FilledRecordFault(record, false, wantsThumbnail && read && read->result == 0);
    if (!fault.empty()) Problem("the information record: %s", fault.c_str());
    const KnownPicture* known = camera_.Find(info->Arg(1));
    if (known != nullptr && known->valuesKnown) {
        const std::string wrong = CameraValuesFault(record, known->values);
        if (!wrong.empty()) Problem("the record of picture %u: %s", info->Arg(1), wrong.c_str());
    }
    if (!wantsThumbnail) {
        if (read != nullptr) Problem("a thumbnail read for flags 0x%x", static_cast<unsigned>(flags));
        if (status != DCP_OK) Problem("status %d for a filled record without thumbnail", status);
        return;
    }
    if (read == nullptr) return Problem("no thumbnail read for flags 0x%x", static_cast<unsigned>(flags));
    CheckThumbnailRead(*info, *read, status, record);
}

void SoakDriver::CheckThumbnailRead(const LibraryCall& info, const LibraryCall& read, DCP_Status status,
                                    const DCP_FileInfo& record) {
    if (read.Arg(2) != static_cast<uint32_t>(DATA_THUMBNAIL) || read.Arg(1) != info.Arg(1))
        Problem("the thumbnail read for picture %u with selector %u", read.Arg(1), read.Arg(2));
    if (read.result == 0) {
        if (status != DCP_OK) Problem("the thumbnail came; status %d", status);
        if (record.thumbnail == nullptr) Problem("the thumbnail the library gave is not in the record");
        return;
    }
    if (record.thumbnail != nullptr) Problem("a thumbnail after a failed read");
    // The library's own code reaches the host, unless it would read as a
    // refusal of the arguments (no record handed over).
    const DCP_Status expected = read.result == DCP_BAD_PARAM ? DCP_ERROR : read.result;
    if (status != expected)
        Problem("the thumbnail read failed with %d; status %d, expected %d", read.result, status, expected);
}

void SoakDriver::HoldRecord(DCP_FileInfo* record) {
    records_.push_back(HeldRecord{record, *record, record->name != nullptr ? record->name : ""});
}

void SoakDriver::HoldThumbnail(void* thumbnail) {
    if (std::find(thumbnails_.begin(), thumbnails_.end(), thumbnail) != thumbnails_.end())
        return Problem("thumbnail block %p handed over twice", thumbnail);
    if (!spy_.IsLive(thumbnail)) Problem("the thumbnail is no live block");
    thumbnails_.push_back(thumbnail);
}

void SoakDriver::ReleaseThumbnail() {
    const std::size_t which = random_.Below(static_cast<uint32_t>(thumbnails_.size()));
    void* thumbnail = thumbnails_[which];
    thumbnails_.erase(thumbnails_.begin() + static_cast<std::ptrdiff_t>(which));
    // The host's to release, not the plug-in's: the allocator's own release.
    CoTaskMemFree(thumbnail);
}

void SoakDriver::FreeFileInfo() {
    if (!GaveNull("DCP_FreeFileInfo", records_.size(), plugin_.FreeFileInfo)) FreeRecordAt(PickHeld(records_));
}

void SoakDriver::FreeRecordAt(std::size_t which) {
    const HeldRecord held = records_[which];
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(which));
    DCP_FileInfo* record = held.record;
    BeginStep("DCP_FreeFileInfo(record %p)", static_cast<void*>(record));
    const std::string change = RecordChange(held.snapshot, *record);
    if (!change.empty())
        Problem("the record changed after its call returned: %s", change.c_str());
    else if (record->name != nullptr && held.name != record->name)
        Problem("the record's name changed");
    char* name = record->name;
    void* thumbnail = record->thumbnail;

    DCP_Status status = DCP_ERROR;
    const auto calls = Run([&] { status = plugin_.FreeFileInfo(record); });
    if (status != DCP_OK) Problem("DCP_FreeFileInfo: status %d", status);
    if (!calls.empty()) Problem("DCP_FreeFileInfo called the camera library");
    if (spy_.IsLive(record)) Problem("the record is still live after its release");
    if (name != nullptr && spy_.IsLive(name)) Problem("the record's name is still live after its release");
    if (thumbnail != nullptr && std::find(thumbnails_.begin(), thumbnails_.end(), thumbnail) != thumbnails_.end() &&
        !spy_.IsLive(thumbnail))
        Problem("DCP_FreeFileInfo released the thumbnail, which is the host's");
}

// ---- download ----------------------------------------------------------------

SoakDriver::Download SoakDriver::ChooseDownload() {
    Download download;
    download.target = PickTarget();
    download.index = PickIndex(download.target.count);
    download.nullTransfer = random_.Chance(PerMille(50));
    download.nullDestination = random_.Chance(PerMille(50));
    download.kind = random_.Below(10);
    return download;
}

bool SoakDriver::Download::Refused(const std::vector<HeldConnection>& connections) const {
    return !target.which || nullTransfer || nullDestination || !ValidIndex(connections[*target.which], index);
}

DCP_Status SoakDriver::CallGetFile(const Download& download, std::vector<LibraryCall>* calls,
                                   std::vector<LibraryCall>* log, bool* hadProgressFn) {
    DCP_FileTransfer& transfer = transfer_;
    transfer = {kUntouchedWord, download.nullDestination ? nullptr : destination_.data() + kGuardBytes,
                download.HasProgressFn() ? &WatchProgress : nullptr, random_.Word()};
    g_progress.user = transfer.progressUser;
    g_progress.answer =
        download.Stops() ? random_.Pick<int32_t>({1, -1, DCP_ERROR, static_cast<int32_t>(random_.Word() | 1)}) : 0;
    g_progress.calls = 0;
    uint32_t percent = 0;
    g_progress.percent = misbehaviour_.OverriddenPercent(&percent) ? static_cast<int64_t>(percent) : -1;
    g_progress.atMostFull = !misbehaviour_.ProgressOverridden();
    std::fill(destination_.begin(), destination_.end(), kUntouched);

    BeginStep("DCP_GetFile(%s, %d, %s destination %s progress %s) with %d pictures", Null(download.target.handle),
              download.index, download.nullTransfer ? "null" : "transfer", Null(transfer.destination),
              !download.HasProgressFn() ? "none"
              : download.Stops()        ? "stopping"
                                        : "going on",
              download.target.count);
    DCP_Status status = DCP_ERROR;
    g_progress.active = true;
    *calls = Run(
        [&] {
            status =
                plugin_.GetFile(download.target.handle, download.index, download.nullTransfer ? nullptr : &transfer);
        },
        log);
    g_progress.active = false;
    *hadProgressFn = transfer.progressFn != nullptr;
    if (transfer.reserved != kUntouchedWord) Problem("the transfer record was written");
    transfer = {0, nullptr, &FinishedProgress, 0xDEADDEADu};
    return status;
}

void SoakDriver::GetFile() {
    const Download download = ChooseDownload();
    std::vector<LibraryCall> calls;
    std::vector<LibraryCall> log;
    bool hadProgressFn = false;
    const DCP_Status status = CallGetFile(download, &calls, &log, &hadProgressFn);

    CheckProgressRegistrationGone(calls);
    std::size_t extent = 0;  // bytes of the destination the plug-in may have written
    if (download.Refused(connections_)) {
        ExpectRefused("DCP_GetFile", status, calls);
    } else {
        ExpectAnswered("DCP_GetFile", status, {DCP_OK, DCP_ERROR});
        extent = CheckRead(connections_[*download.target.which], download.index, status, calls);
    }
    CheckDestinationBeyond(extent);
    CheckProgressReports(hadProgressFn, calls, log);
}

// A removal the library refused leaves its registration; one never asked
// for is the plug-in's. Registrations are the camera handle's: one another
// connection's refused removal left is not this download's.
void SoakDriver::CheckProgressRegistrationGone(const std::vector<LibraryCall>& calls) {
    const LibraryCall* made = FirstCall(calls, "RegisterNotification");
    const LibraryCall* removed = FirstCall(calls, "UnregisterNotification");
    if (made != nullptr && made->result == 0 &&
        SimCam_CameraRegistrationCount(made->Arg(0), CAMERA_EVENT_PROGRESS) != 0 &&
        (removed == nullptr || removed->result == 0))
        Problem("a progress registration is left behind after DCP_GetFile");
}

std::size_t SoakDriver::CheckRead(const HeldConnection& connection, int32_t index, DCP_Status status,
                                  const std::vector<LibraryCall>& calls) {
    const LibraryCall* info = FirstCall(calls, "GetPictureInfo");
    const LibraryCall* registration = FirstCall(calls, "RegisterNotification");
    const LibraryCall* read = FirstCall(calls, "ReadPictureData");
    const LibraryCall* removal = FirstCall(calls, "UnregisterNotification");
    // The picture's size first, to hold the read against.
    if (info == nullptr || (registration != nullptr && registration < info)) {
        Problem("no GetPictureInfo before the progress registration");
        return 0;
    }
    ExpectPicture("GetPictureInfo", connection, index, info);
    if (info->result != 0) {
        if (status != DCP_ERROR) Problem("the information query failed with %d; status %d", info->result, status);
        if (registration != nullptr) Problem("registered for progress although the information query failed");
        return 0;
    }
    if (registration == nullptr || registration->Arg(1) != static_cast<uint32_t>(CAMERA_EVENT_PROGRESS) ||
        registration->args.size() < 3 || registration->args[2] != "user") {
        Problem("no progress registration with a user value (the download's token)");
        return 0;
    }
    if (registration->result != 0) {
        if (status != DCP_ERROR) Problem("the registration failed with %d; status %d", registration->result, status);
        if (read != nullptr) Problem("the picture was read although the registration failed");
        return 0;
    }
    if (read == nullptr) {
        Problem("no ReadPictureData call");
        return 0;
    }
    ExpectPicture("ReadPictureData", connection, index, read);
    if (read->Arg(2) != static_cast<uint32_t>(DATA_IMAGE)) Problem("the read used selector %u", read->Arg(2));
    if (removal == nullptr || removal->Arg(1) != static_cast<uint32_t>(CAMERA_EVENT_PROGRESS))
        Problem("the progress registration was not removed");
    if (read->result != 0) {
        if (status != DCP_ERROR) Problem("the read failed with %d; status %d", read->result, status);
        return 0;
    }

    // Whole when the data is exactly the picture's size as its information
    // gives it; a lie about the block or its size word never is (but a block
    // "smaller" than an empty picture is the empty picture). A hang only
    // holds the read up.
    const KnownPicture* known = camera_.Find(read->Arg(1));
    if (known == nullptr || known->imageSize < 0) return status == DCP_OK ? kDestinationBytes : 0;
    const int64_t infoSize = known->valuesKnown ? known->values.size : known->imageSize;
    const int32_t reported = misbehaviour_.DataSizeOverride();
    const int64_t delivered = reported >= 0 ? reported : known->imageSize;
    const bool whole = readLie_ == SIM_ACTION_NONE || readLie_ == SIM_ACTION_HANG ? delivered == infoSize
                       : readLie_ == SIM_ACTION_BLOCK_SMALLER                     ? infoSize == 0
                                                                                  : false;
    if (whole != (status == DCP_OK))
        Problem("a read of %lld bytes for a picture of %lld (lie %d); status %d", static_cast<long long>(delivered),
                static_cast<long long>(infoSize), readLie_, status);
    if (status != DCP_OK) return 0;
    const auto extent = static_cast<std::size_t>(infoSize);
    if (known->valuesKnown) CheckDelivered(*known, extent);
    return extent;
}

// The picture's bytes, then the zeros of a block larger than the picture.
void SoakDriver::CheckDelivered(const KnownPicture& known, std::size_t extent) {
    const uint8_t* const delivered = destination_.data() + kGuardBytes;
    const std::size_t own = std::min(extent, known.image.size());
    if (own > 0 && std::memcmp(delivered, known.image.data(), own) != 0)
        Problem("the destination does not hold the picture's %zu bytes", own);
    for (std::size_t i = own; i < extent; ++i)
        if (delivered[i] != 0) return Problem("byte %zu of the destination is not the block's", i);
}

// Nothing before the host's buffer, nor in it beyond what the download may
// have written.
void SoakDriver::CheckDestinationBeyond(std::size_t extent) {
    for (std::size_t i = 0; i < destination_.size(); ++i) {
        if (i >= kGuardBytes && i - kGuardBytes < extent) continue;
        if (destination_[i] != kUntouched) {
            const long long offset = static_cast<long long>(i) - static_cast<long long>(kGuardBytes);
            return Problem("byte %lld of the destination written, outside the %zu the download delivered", offset,
                           extent);
        }
    }
}

// Every answered progress query makes one host report; a failed query's
// code, or the host's answer, goes back to the library.
void SoakDriver::CheckProgressReports(bool hadProgressFn, const std::vector<LibraryCall>& calls,
                                      const std::vector<LibraryCall>& log) {
    std::map<uint32_t, int32_t> queries;
    for (const LibraryCall* query : AllCalls(calls, "GetTransferProgress")) queries[query->Arg(0)] = query->result;
    uint32_t answered = 0;
    for (const auto& query : queries) answered += query.second == 0 ? 1 : 0;
    const uint32_t reports = g_progress.calls.load();
    if (!hadProgressFn && reports != 0) Problem("%u progress reports without a ProgressFn", reports);
    if (hadProgressFn && reports != answered)
        Problem("%u progress reports for %u answered progress queries", reports, answered);
    for (const LibraryCall& line : log) {
        if (!line.IsNotification() || line.Arg(0) != static_cast<uint32_t>(CAMERA_EVENT_PROGRESS)) continue;
        const auto query = queries.find(line.Arg(1));
        const int32_t expected = query == queries.end() ? line.result
                                 : query->second != 0   ? query->second
                                 : hadProgressFn        ? g_progress.answer.load()
                                                        : 0;
        if (query == queries.end()) Problem("a progress notification the plug-in never asked about");
        if (line.result != expected) Problem("a progress notification answered %d, expected %d", line.result, expected);
    }
}

// ---- deletion and capture ------------------------------------------------------

void SoakDriver::DeleteFile() {
    const Target target = PickTarget();
    const int32_t index = PickIndex(target.count);
    BeginStep("DCP_DeleteFile(%s, %d) with %d pictures", Null(target.handle), index, target.count);
    DCP_Status status = DCP_ERROR;
    const auto calls = Run([&] { status = plugin_.DeleteFile(target.handle, index); });
    if (!target.which || !ValidIndex(connections_[*target.which], index))
        return ExpectRefused("DCP_DeleteFile", status, calls);
    ExpectAnswered("DCP_DeleteFile", status, {DCP_OK, DCP_ERROR});
    const LibraryCall* deletion = FirstCall(calls, "DeletePicture");
    if (deletion == nullptr) return Problem("no DeletePicture call");
    ExpectPicture("DeletePicture", connections_[*target.which], index, deletion);
    if (status != (deletion->result == 0 ? DCP_OK : DCP_ERROR))
        Problem("DeletePicture answered %d; status %d", deletion->result, status);
    // The table stays as it is whatever the outcome: the model keeps it.
}

void SoakDriver::TakePicture() {
    if (records_.size() >= kMaxRecords) FreeRecordAt(PickHeld(records_));
    const Target target = PickTarget();
    const bool nullResult = random_.Chance(PerMille(50));
    DCP_CaptureResult result = {kUntouchedWord, kUntouchedIndex, Unwritten<DCP_FileInfo>()};
    if (target.which && !nullResult) misbehaviour_.EnsureCaptureCompletes();
    BeginStep("DCP_TakePicture(%s, %s) with %d pictures", Null(target.handle), nullResult ? "null" : "&result",
              target.count);
    DCP_Status status = DCP_ERROR;
    const auto calls = Run([&] { status = plugin_.TakePicture(target.handle, nullResult ? nullptr : &result); });
    if (!target.which || nullResult) {
        ExpectRefused("DCP_TakePicture", status, calls);
        if (result.index != kUntouchedIndex || result.record != Unwritten<DCP_FileInfo>())
            Problem("the result record written with the arguments refused");
        return;
    }
    ExpectAnswered("DCP_TakePicture", status, {DCP_OK, DCP_ERROR});
    if (result.reserved != kUntouchedWord) Problem("the result's reserved word was written");
    CheckCaptureStart(calls);

    if (result.record == Unwritten<DCP_FileInfo>()) {
        if (result.index != kUntouchedIndex) Problem("the index was written without a record");
        if (status != DCP_ERROR) Problem("no record handed over, yet status %d", status);
        return;
    }
    DCP_FileInfo* record = result.record;
    if (record == nullptr) return Problem("a null record handed over");
    if (!spy_.IsLive(record) || BlockSize(record) != sizeof(DCP_FileInfo))
        Problem("the record is no live %zu-byte block", sizeof(DCP_FileInfo));
    if (result.index != target.count + 1) Problem("index %d for a table of %d", result.index, target.count);
    CheckCaptureRecord(connections_[*target.which], status, record, calls);
    HoldRecord(record);
}

void SoakDriver::CheckCaptureStart(const std::vector<LibraryCall>& calls) {
    const LibraryCall* registration = FirstCall(calls, "RegisterNotification");
    if (registration == nullptr || registration->Arg(1) != static_cast<uint32_t>(CAMERA_EVENT_CAPTURED) ||
        registration->args.size() < 3 || registration->args[2] != "null")
        Problem("no capture registration with a null user value");
    const LibraryCall* start = FirstCall(calls, "StartCapture");
    if (start != nullptr && (start->args.size() != 5 || start->Arg(1) != 0 || start->Arg(2) != 0 ||
                             start->Arg(3) != 0 || start->Arg(4) != 1))
        Problem("StartCapture was not given the words 0, 0, 0, 1");
}

void SoakDriver::CheckCaptureRecord(HeldConnection& connection, DCP_Status status, const DCP_FileInfo* record,
                                    const std::vector<LibraryCall>& calls) {
    const LibraryCall* captured = FirstCall(calls, "GetCapturedPictures");
    if (captured == nullptr || captured->result != 0)
        Problem("a record handed over without a successful GetCapturedPictures");

    std::string quirkName;
    const bool quirked = misbehaviour_.QuirkName(kCaptureNameMax, &quirkName);
    if (record->name != nullptr) {
        const std::string fault = NameFault(record->name, kCaptureNameMax, quirked ? &quirkName : nullptr);
        if (!fault.empty()) Problem("the capture record: %s", fault.c_str());
    }
    const LibraryCall* naming = FirstCall(calls, "GetPictureName");
    const LibraryCall* info = FirstCall(calls, "GetPictureInfo");
    if (naming != nullptr && info != nullptr && info->Arg(1) != naming->Arg(1))
        Problem("the name of picture %u and the information of picture %u", naming->Arg(1), info->Arg(1));
    if (status == DCP_OK) {
        const std::string fault = FilledRecordFault(*record, true, false);
        if (!fault.empty()) Problem("the capture record: %s", fault.c_str());
        if (naming == nullptr) {
            Problem("a capture record without a GetPictureName call");
            connection.table.emplace_back();
        } else {
            connection.table.emplace_back(naming->Arg(1));
            if (!quirked && record->name != nullptr && std::strlen(record->name) < kCaptureNameMax)
                camera_.Learn(naming->Arg(1), record->name, record->size);
        }
    } else {
        // Failed once the record was out: as constructed, named only, or
        // complete when the table could not grow. The table stays.
        DCP_FileInfo bare = *record;
        bare.name = nullptr;
        const bool constructed = IsAllZero(*record);
        const bool namedOnly = record->name != nullptr && IsAllZero(bare);
        const bool complete = FilledRecordFault(*record, true, false).empty();
        if (!constructed && !namedOnly && !complete)
            Problem("a failed capture's record is neither as constructed, nor named only, nor complete");
    }
}

// ---- the end -------------------------------------------------------------------

void SoakDriver::Finish() {
    misbehaviour_.Calm();
    while (!records_.empty()) FreeRecordAt(PickHeld(records_));
    while (!listings_.empty()) FreeListingAt(PickHeld(listings_));
    while (!thumbnails_.empty()) ReleaseThumbnail();
    while (!connections_.empty()) DisconnectAt(PickHeld(connections_));
    SimCam_WaitIdle();

    BeginStep("the end: every block handed over given back");
    std::size_t live = spy_.LiveBlocks();
    // The model entry of the descriptor is the module's own until unload.
    DCP_PlugInInfo* info = nullptr;
    if (plugin_.GetPlugInInfo(&info) == DCP_OK && info != nullptr && info->models != nullptr &&
        spy_.IsLive(info->models))
        --live;
    if (live != 0) Problem("%zu task-allocator blocks were never released", live);
    if (spy_.DoubleReleases() != 0) Problem("%zu releases of blocks already released", spy_.DoubleReleases());
}

}  // namespace soak
