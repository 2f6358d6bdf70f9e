// One connection to the camera through the plug-in, as a host holds it:
// DCP_Init, DCP_Connect on opening, DCP_Disconnect when it goes away.
#pragma once

#include <string>

#include "plugin_module.h"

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

// Owns a listing for the length of a command.
class Listing {
public:
    Listing(const CameraSession& session, DCP_DirInfo* listing) : session_(session), listing_(listing) {}
    ~Listing() {
        if (listing_ != nullptr) session_.ReleaseListing(listing_);
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    DCP_DirInfo* operator->() const { return listing_; }
    const DCP_DirInfo& operator*() const { return *listing_; }
    explicit operator bool() const { return listing_ != nullptr; }

private:
    const CameraSession& session_;
    DCP_DirInfo* listing_;
};
