#include "camera_session.h"

#include <cstdio>

CameraSession::CameraSession(const PluginModule& module) : module_(module) {}

CameraSession::~CameraSession() { Close(); }

void CameraSession::Report(const char* what, DCP_Status status) const {
    std::fprintf(stderr, "tessaly-host: %s: %s\n", what, module_.Message(status).c_str());
}

bool CameraSession::Open() {
    auto init = module_.Bind<DCP_InitFn>("DCP_Init");
    auto connect = module_.Bind<DCP_ConnectFn>("DCP_Connect");
    if (init == nullptr || connect == nullptr) {
        std::fprintf(stderr, "tessaly-host: the module lacks DCP_Init or DCP_Connect; is it Tessaly.tpx?\n");
        return false;
    }
    init(nullptr);
    DCP_ConnectParams params = {};
    params.connectMode = 0;
    const DCP_Status status = connect(&params, &connection_);
    if (status != DCP_OK) {
        connection_ = nullptr;
        Report("cannot connect to the camera", status);
        std::fprintf(stderr, "  Is the camera attached and switched on, and is DIGITACAM.dll installed?\n");
        return false;
    }
    return true;
}

bool CameraSession::Close() {
    if (connection_ == nullptr) return true;
    auto disconnect = module_.Bind<DCP_DisconnectFn>("DCP_Disconnect");
    const DCP_Status status = disconnect ? disconnect(connection_) : DCP_ERROR;
    connection_ = nullptr;
    if (status != DCP_OK) {
        Report("disconnecting from the camera failed", status);
        return false;
    }
    return true;
}

DCP_DirInfo* CameraSession::List() {
    auto getDirInfo = module_.Bind<DCP_GetDirInfoFn>("DCP_GetDirInfo");
    if (getDirInfo == nullptr) {
        std::fprintf(stderr, "tessaly-host: the module lacks DCP_GetDirInfo\n");
        return nullptr;
    }
    static const char kAllPictures[] = "*";
    DCP_DirInfo* listing = nullptr;
    const DCP_Status status = getDirInfo(connection_, kAllPictures, &listing);
    if (status != DCP_OK) {
        Report("cannot list the pictures", status);
        // A failed listing is still the host's to release.
        if (listing != nullptr) ReleaseListing(listing);
        return nullptr;
    }
    return listing;
}

void CameraSession::ReleaseListing(DCP_DirInfo* listing) const {
    auto freeDirInfo = module_.Bind<DCP_FreeDirInfoFn>("DCP_FreeDirInfo");
    if (freeDirInfo != nullptr) freeDirInfo(listing);
}
