// Owners of the records a host receives from the plug-in, for every host
// program (the tool, the import library, the window). A picture record owns
// the thumbnail block it points at too (the camera library's task-allocator
// block, the host's to release). Records go back through the plug-in's own
// DCP_FreeFileInfo and DCP_FreeDirInfo, bound at run time, so each owner
// carries the function.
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

struct PictureListingRelease {
    using Value = DCP_DirInfo*;
    static Value Invalid() noexcept { return nullptr; }
    void Close(Value listing) const noexcept { freeDirInfo(listing); }

    DCP_FreeDirInfoFn freeDirInfo = nullptr;
};

using PictureListing = common::UniqueOwner<PictureListingRelease>;

// An empty owner, ready to Receive a listing from the plug-in of `exports`.
inline PictureListing ListingOwner(const DcpExports& exports) {
    return PictureListing(nullptr, PictureListingRelease{exports.FreeDirInfo});
}
