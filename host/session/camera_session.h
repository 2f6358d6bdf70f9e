// One connection to the camera through the plug-in, as a host holds it:
// DCP_Init, DCP_Connect on opening, DCP_Disconnect when it goes away.
#pragma once

#include <string>

#include "camera_access.h"
#include "plugin_module.h"
#include "unique_owner.h"

class CameraSession {
public:
    explicit CameraSession(const PluginModule& module);
    ~CameraSession();
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

    // Connects; on failure prints why and returns false.
    bool Open();
    DCP_Connection Handle() const { return connection_; }
    const PluginModule& Module() const { return module_; }
    // The connection as the importer reaches it.
    CameraAccess Access() const { return CameraAccess{&module_.Exports(), connection_}; }

    // Prints "tessaly-host: WHAT: MESSAGE" for a failed status.
    void Report(const char* what, DCP_Status status) const;

    // Disconnects now; false (reported) when DCP_Disconnect failed.
    bool Close();

    // The picture listing; null after a failure (reported). Released with ReleaseListing.
    DCP_DirInfo* List();
    // Open() then List(): what every command on pictures starts with.
    DCP_DirInfo* OpenAndList() { return Open() ? List() : nullptr; }
    void ReleaseListing(DCP_DirInfo* listing) const;

private:
    const PluginModule& module_;
    DCP_Connection connection_ = nullptr;
};

// Gives a listing back through the session that made it.
struct ListingRelease {
    using Value = DCP_DirInfo*;
    static Value Invalid() noexcept { return nullptr; }
    void Close(Value listing) const noexcept { session->ReleaseListing(listing); }

    const CameraSession* session = nullptr;
};

// Owns a listing for the length of a command.
using Listing = common::UniqueOwner<ListingRelease>;
