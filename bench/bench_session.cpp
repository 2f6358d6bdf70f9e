#include "bench_session.h"

#include <cstdio>

#include "simcam_control.h"

namespace bench {

namespace {
const char kDirSpec[] = "\\";
}  // namespace

BenchSession::~BenchSession() {
    if (connection_ != nullptr) static_cast<void>(plugin_.Disconnect(connection_));
    plugin_.Unload();
}

bool BenchSession::Open(std::string* failure) {
    if (!plugin_.Load()) {
        *failure = "cannot load Tessaly.tpx from beside tessaly-bench.exe";
        return false;
    }
    if (plugin_.Init == nullptr || plugin_.Connect == nullptr || plugin_.GetDirInfo == nullptr ||
        plugin_.FreeDirInfo == nullptr || plugin_.GetFile == nullptr || plugin_.GetFileInfo == nullptr ||
        plugin_.FreeFileInfo == nullptr || plugin_.TakePicture == nullptr || plugin_.Disconnect == nullptr) {
        *failure = "Tessaly.tpx lacks one of the exports the benchmarks call";
        return false;
    }
    // The module has bound DIGITACAM.dll by now; this is that same instance.
    library_ = GetModuleHandleA("DIGITACAM.dll");
    if (library_ != nullptr) readPictureData_ = LibraryOperation<ReadPictureDataFn>(kOrdinalReadPictureData);
    if (readPictureData_ == nullptr) {
        *failure = "DIGITACAM.dll has no operation 6 (ReadPictureData)";
        return false;
    }
    DCP_Status status = plugin_.Init(nullptr);
    if (status != DCP_OK) {
        *failure = Describe("DCP_Init", status);
        return false;
    }
    DCP_ConnectParams params = {};
    status = plugin_.Connect(&params, &connection_);
    if (status != DCP_OK) {
        connection_ = nullptr;
        *failure = Describe("DCP_Connect", status);
        return false;
    }
    return true;
}

bool BenchSession::InstallTable(int32_t expected) const {
    DCP_DirInfo* listing = nullptr;
    const DCP_Status status = plugin_.GetDirInfo(connection_, kDirSpec, &listing);
    const bool ok = status == DCP_OK && listing != nullptr && listing->count == expected;
    if (listing != nullptr) static_cast<void>(plugin_.FreeDirInfo(listing));
    return ok;
}

std::string Describe(const char* call, DCP_Status status) {
    char text[96];
    std::snprintf(text, sizeof text, "%s returned %d", call, static_cast<int>(status));
    return text;
}

std::vector<PictureHandle> FillCamera(int32_t count, uint32_t imageSize, uint32_t thumbnailSize) {
    SimCam_ClearPictures();
    std::vector<PictureHandle> handles;
    handles.reserve(static_cast<std::size_t>(count));
    SimPicture picture = {};
    picture.info.size = imageSize;
    picture.info.time = SYSTEMTIME{2026, 5, 2, 5, 14, 9, 30, 0};
    picture.imageSize = imageSize;
    picture.thumbnailSize = thumbnailSize;
    char name[16];
    for (int32_t i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, "DC%06d.JPG", static_cast<int>(i + 1));
        picture.name = name;
        handles.push_back(SimCam_AddPicture(&picture));
    }
    SimCam_ClearLog();
    return handles;
}

}  // namespace bench
