// A connection to the camera: the camera handle and the picture table that
// turns the host's 1-based picture indices into the library's handles.
// Every camera export goes through PictureAt for its index rule.
#pragma once

#include <cstdint>

#include "dcp_plugin.h"
#include "digitacam.h"

namespace tessaly {

class CameraConnection {
public:
    CameraConnection(const CameraConnection&) = delete;
    CameraConnection& operator=(const CameraConnection&) = delete;

    // Made and released with the module's allocator (no exceptions, null on
    // exhaustion); the address is the host's connection handle. Only Destroy
    // ends one: the destructor is private, so no `delete` compiles.
    [[nodiscard]] static CameraConnection* Create() noexcept;
    static void Destroy(CameraConnection* connection) noexcept;

    // The host holds the address under the interface's opaque handle type;
    // these are the only two places that cross between the two.
    [[nodiscard]] static CameraConnection* FromHandle(DCP_Connection handle) noexcept {
        return reinterpret_cast<CameraConnection*>(handle);
    }
    [[nodiscard]] DCP_Connection Handle() noexcept { return reinterpret_cast<DCP_Connection>(this); }

    CameraHandle Camera() const noexcept { return camera_; }
    // OpenCamera writes the handle here.
    CameraHandle* CameraSlot() noexcept { return &camera_; }

    int32_t PictureCount() const noexcept { return count_; }
    const PictureHandle* PictureTable() const noexcept { return table_; }

    // The index rule: valid when 1 <= index <= picture count; then the handle
    // of entry index - 1 is stored and true returned.
    [[nodiscard]] bool PictureAt(int32_t index, PictureHandle* picture) const noexcept;

    // Installs a task-allocator array of `count` handles as the table, taking
    // ownership; the previous table's storage is released (its handles are
    // not passed to ReleasePicture). A null table requires count 0.
    void InstallTable(PictureHandle* table, int32_t count) noexcept;

    // Appends one handle, reallocating the table at exactly count + 1 entries.
    // False (table unchanged) when the allocator is exhausted.
    [[nodiscard]] bool AppendPicture(PictureHandle picture) noexcept;

private:
    CameraConnection() noexcept = default;
    ~CameraConnection();

    CameraHandle camera_ = 0;
    PictureHandle* table_ = nullptr;
    int32_t count_ = 0;
};

}  // namespace tessaly
