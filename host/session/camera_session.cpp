#include "camera_session.h"

#include "console_output.h"
#include "simulated_camera.h"

CameraSession::CameraSession(const PluginModule& module) : module_(module) {}

CameraSession::~CameraSession() { Close(); }

void CameraSession::Report(const char* what, DCP_Status status) const {
    Err("tessaly-host: %s: %s\n", what, module_.Message(status).c_str());
    // The plug-in passes on only a status; the simulator says what lay behind it.
    PrintSimulatorMessages("  ");
}

bool CameraSession::Open() {
    module_->Init(nullptr);
    DCP_ConnectParams params = {};
    params.connectMode = 0;
    const DCP_Status status = module_->Connect(&params, &connection_);
    if (status != DCP_OK) {
        connection_ = nullptr;
        Report("cannot connect to the camera", status);
        Err("  Is the camera attached and switched on, and is DIGITACAM.dll installed?\n");
        return false;
    }
    return true;
}

bool CameraSession::Close() {
    if (connection_ == nullptr) return true;
    const DCP_Status status = module_->Disconnect(connection_);
    connection_ = nullptr;
    if (status != DCP_OK) {
        Report("disconnecting from the camera failed", status);
        return false;
    }
    return true;
}

DCP_DirInfo* CameraSession::List() {
    static const char kAllPictures[] = "*";
    DCP_DirInfo* listing = nullptr;
    const DCP_Status status = module_->GetDirInfo(connection_, kAllPictures, &listing);
    if (status != DCP_OK) {
        Report("cannot list the pictures", status);
        // A failed listing is still the host's to release.
        if (listing != nullptr) ReleaseListing(listing);
        return nullptr;
    }
    return listing;
}

void CameraSession::ReleaseListing(DCP_DirInfo* listing) const { module_->FreeDirInfo(listing); }
