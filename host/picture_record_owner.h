// Owns a picture record the plug-in handed over, and the thumbnail block it
// points at (the camera library's task-allocator block, the host's to
// release), until the command ends.
#pragma once

#include <objbase.h>
#include <windows.h>

#include "plugin_module.h"

class PictureRecord {
public:
    explicit PictureRecord(const PluginModule& module) : module_(module) {}
    ~PictureRecord() { Reset(); }

    // Gives the record (and its thumbnail) back now.
    void Reset() {
        if (record_ == nullptr) return;
        void* thumbnail = record_->thumbnail;
        module_->FreeFileInfo(record_);
        if (thumbnail != nullptr) CoTaskMemFree(thumbnail);
        record_ = nullptr;
    }
    PictureRecord(const PictureRecord&) = delete;
    PictureRecord& operator=(const PictureRecord&) = delete;

    DCP_FileInfo** Receive() { return &record_; }
    DCP_FileInfo* Get() const { return record_; }
    DCP_FileInfo* operator->() const { return record_; }
    const DCP_FileInfo& operator*() const { return *record_; }
    explicit operator bool() const { return record_ != nullptr; }

private:
    const PluginModule& module_;
    DCP_FileInfo* record_ = nullptr;
};
