// DCP_GetDirInfo and DCP_FreeDirInfo: the camera's pictures as a listing for
// the host, and the picture table that gives its indices their meaning.
#include <cstddef>

#include "camera/camera_connection.h"
#include "camera/picture_name.h"
#include "dcp_plugin.h"
#include "digitacam.h"
#include "frame/picture_record.h"
#include "frame/task_memory.h"

namespace {

using tessaly::UniqueTaskMem;

// A listing record with its two arrays, built completely before any of it
// reaches the host, so that running out of memory leaves nothing behind.
struct ListingParts {
    UniqueTaskMem<DCP_DirInfo> record;
    UniqueTaskMem<int32_t> indices;
    UniqueTaskMem<DCP_FileInfo> entries;

    [[nodiscard]] bool Allocate(int32_t count) noexcept {
        record.Reset(tessaly::AllocateRecord<DCP_DirInfo>());
        if (!record) return false;
        record->count = count;
        if (count == 0) return true;
        const auto n = static_cast<std::size_t>(count);
        indices.Reset(tessaly::AllocateRecords<int32_t>(n));
        entries.Reset(tessaly::AllocateRecords<DCP_FileInfo>(n));
        return indices && entries;
    }

    // Hands the whole listing to the host; the arrays go inside the record.
    DCP_DirInfo* HandOver() noexcept {
        record->indices = indices.Detach();
        record->entries = entries.Detach();
        return record.Detach();
    }
};

}  // namespace

extern "C" DCP_Status __stdcall DCP_GetDirInfo(DCP_Connection handle, const void* dirSpec,
                                               DCP_DirInfo** listing) noexcept {
    tessaly::CameraConnection* const connection = tessaly::CameraConnection::FromHandle(handle);
    // dirSpec is only required to be non-null; nothing it points at is read.
    if (connection == nullptr || dirSpec == nullptr || listing == nullptr) return DCP_BAD_PARAM;

    const CameraHandle camera = connection->Camera();
    int32_t count = 0;
    PictureHandle* handles = nullptr;
    if (ListPictures(camera, &count, &handles) != 0) return DCP_ERROR;
    // From here the array is ours, whatever becomes of the listing, unless it
    // is the very table in force, handed over again: that one stays the
    // connection's until the table is replaced, on every path.
    const bool tableInForce = handles != nullptr && handles == connection->PictureTable();
    UniqueTaskMem<PictureHandle> listed(tableInForce ? nullptr : handles);

    // A count that cannot describe the array, or that runs past the end of
    // the block the array is, is refused before anything is handed out or
    // the table is touched.
    if (count < 0 || (count > 0 && handles == nullptr)) return DCP_ERROR;
    if (!tessaly::BlockHoldsRecords(handles, static_cast<std::size_t>(count))) return DCP_ERROR;

    ListingParts parts;
    if (!parts.Allocate(count)) return DCP_ERROR;

    if (count == 0) {
        // A camera that reports no picture empties the table: indices from an
        // earlier listing would otherwise go on naming pictures the camera no
        // longer has. The dropped handles are not passed to ReleasePicture,
        // just as when a listing replaces the table; any array the library
        // gave is released with `listed`.
        connection->InstallTable(nullptr, 0);
        *listing = parts.HandOver();
        return DCP_OK;
    }

    // The table is replaced before any name is read, so a failed read leaves
    // the host with the new indices and a partial listing it must release.
    static_cast<void>(listed.Detach());
    connection->InstallTable(handles, count);
    DCP_DirInfo* const out = parts.HandOver();
    *listing = out;

    const PictureHandle* table = connection->PictureTable();
    const tessaly::PictureNameBuffer names;
    for (int32_t i = 0; i < count; ++i) {
        out->indices[i] = i + 1;
        DCP_FileInfo& entry = out->entries[i];
        // A name copy the allocator cannot supply ends the listing like a
        // failed read: entry i and later stay as constructed.
        if (tessaly::ReadPictureName(names, camera, table[i], tessaly::kListingNameMax, &entry.name) != DCP_OK)
            return DCP_ERROR;
        entry.kind = DCP_FILEINFO_KIND;
        entry.mark = DCP_MARK_LISTING;
    }
    return DCP_OK;
}

extern "C" DCP_Status __stdcall DCP_FreeDirInfo(DCP_DirInfo* listing) noexcept {
    if (listing == nullptr) return DCP_BAD_PARAM;
    if (listing->entries != nullptr) {
        for (int32_t i = 0; i < listing->count; ++i) tessaly::ReleasePictureTexts(listing->entries[i]);
    }
    tessaly::Release(listing->entries);
    tessaly::Release(listing->indices);
    tessaly::Release(listing);
    return DCP_OK;
}
