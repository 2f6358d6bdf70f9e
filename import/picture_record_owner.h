// Owns a picture record the plug-in handed over, and the thumbnail block it
// points at (the camera library's task-allocator block, the host's to
// release), until the command ends. The record goes back through the
// plug-in's DCP_FreeFileInfo, bound at run time, so the owner carries it.
#pragma once

#include <windows.h>
#include <objbase.h>

#include "plugin_loader.h"
#include "unique_owner.h"

struct PictureRecordRelease {
    using Value = DCP_FileInfo*;
    static Value Invalid() noexcept { return nullptr; }
    void Close(Value record) const noexcept {
        // Read before the record goes, released after it.
        const common::UniqueTaskMem<void> thumbnail(record->thumbnail);
        freeFileInfo(record);
    }

    DCP_FreeFileInfoFn freeFileInfo = nullptr;
};

using PictureRecord = common::UniqueOwner<PictureRecordRelease>;

// An empty owner, ready to Receive a record from the plug-in of `exports`.
inline PictureRecord RecordOwner(const DcpExports& exports) {
    return PictureRecord(nullptr, PictureRecordRelease{exports.FreeFileInfo});
}
