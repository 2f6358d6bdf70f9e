// The window's one connection to the camera through the plug-in, held by the
// camera thread (camera_worker.h) and used only there: the module loaded
// once, DCP_Init, DCP_Connect on opening, and each camera operation the
// window offers, every failure turned into a sentence that names its cause
// (the plug-in's message for the status, and the simulator's notes when the
// camera is the simulated one).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugin_loader.h"
#include "unique_owner.h"

// One picture as the window shows it. The listing gives names only; the
// record (size, time, pixel size) comes with the thumbnail, as the picture
// comes into view.
struct PictureEntry {
    int index = 0;           // the plug-in's 1-based picture index
    std::string cameraName;  // as the camera gives it, in the ANSI code page
    std::wstring name;
    bool hasRecord = false;
    bool recordFailed = false;  // the camera would not give it
    uint32_t size = 0;
    FILETIME time = {};  // the camera's clock reading; 0 for none
    uint32_t width = 0;  // pixels, 0 when the attributes do not say
    uint32_t height = 0;
};

// A thumbnail block the camera library handed over, with its length as the
// task allocator knows it: the camera says nothing of the length, so the
// block is read no further than that.
struct ThumbnailBlock {
    common::UniqueTaskMem<void> block;
    std::size_t size = 0;
};

class CameraConnection {
public:
    struct Setup {
        std::wstring modulePath;  // Tessaly.tpx; empty: beside this program
        std::wstring cameraDir;   // the simulator serves this folder; empty: its own pictures
        int32_t cameraLink = -1;  // the simulator's link (SIM_LINK_*, simulator_control.h); -1: its own
    };

    explicit CameraConnection(Setup setup) : setup_(std::move(setup)) {}
    ~CameraConnection() { Disconnect(); }
    CameraConnection(const CameraConnection&) = delete;
    CameraConnection& operator=(const CameraConnection&) = delete;

    // Loads the module (once) and connects. False with the cause in `why`.
    bool Connect(std::wstring* why);
    void Disconnect();
    bool Connected() const { return connection_ != nullptr; }

    bool List(std::vector<PictureEntry>* pictures, std::wstring* why);
    // The picture's record into `entry`, and its thumbnail when the camera
    // gives one (a thumbnail that cannot be read leaves `thumbnail` empty
    // and is no failure).
    bool ReadRecord(int index, PictureEntry* entry, ThumbnailBlock* thumbnail, std::wstring* why);
    bool Delete(int index, std::wstring* why);
    // Takes a picture; its name in `taken`.
    bool Capture(std::wstring* taken, std::wstring* why);
    // The plug-in's dialog, modal over `owner`.
    bool ShowDialog(HWND owner, std::wstring* why);

    const DcpModule& Module() const { return module_; }
    DCP_Connection Handle() const { return connection_; }

    // "WHAT: the plug-in's message for STATUS", with the simulator's notes.
    std::wstring Failure(const std::wstring& what, DCP_Status status) const;

private:
    bool Load(std::wstring* why);

    Setup setup_;
    DcpModule module_;
    bool cameraServed_ = false;
    bool linkSet_ = false;
    DCP_Connection connection_ = nullptr;
};
