// What every benchmark drives: Tessaly.tpx loaded from beside the program
// and connected to the simulated camera, as a host has it, plus the
// simulator's own ReadPictureData for the side-by-side baseline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dcp_plugin.h"
#include "digitacam.h"
#include "plugin_under_test.h"

namespace bench {

using ReadPictureDataFn = decltype(&ReadPictureData);
using ListPicturesFn = decltype(&ListPictures);
using GetPictureNameFn = decltype(&GetPictureName);

class BenchSession {
public:
    BenchSession() = default;
    ~BenchSession();
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;

    // Loads and initialises the module and connects; on failure says why.
    bool Open(std::string* failure);

    const PluginUnderTest& plugin() const noexcept { return plugin_; }
    DCP_Connection connection() const noexcept { return connection_; }
    // The camera library's operation 6, bound by ordinal as the module binds it.
    ReadPictureDataFn readPictureData() const noexcept { return readPictureData_; }

    // Any operation of the camera library, by its ordinal; null when missing.
    template <typename Fn>
    Fn LibraryOperation(int ordinal) const noexcept {
        return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library_, MAKEINTRESOURCEA(ordinal))));
    }

    // Lists the camera through the module and releases the listing at once,
    // so that indices 1 to n name the camera's pictures. False when the
    // listing fails or its count is not `expected`.
    bool InstallTable(int32_t expected) const;

private:
    PluginUnderTest plugin_;
    DCP_Connection connection_ = nullptr;
    HMODULE library_ = nullptr;
    ReadPictureDataFn readPictureData_ = nullptr;
};

// "DCP_GetFile returned -3", for the reason a run stops.
std::string Describe(const char* call, DCP_Status status);

// Replaces the simulated camera's pictures with `count` of them: names as a
// camera gives them, a valid time, and pattern bytes of the sizes given
// (made by the simulator only when read). Returns their handles in order.
std::vector<PictureHandle> FillCamera(int32_t count, uint32_t imageSize, uint32_t thumbnailSize);

}  // namespace bench
