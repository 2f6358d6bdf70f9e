// One file of a loaded folder, as a folder picture refers to it: the bytes
// stay in the file until a read asks for them.
#pragma once

#include <cstdint>
#include <string>

#include "unique_owner.h"

namespace simcam {

struct FolderFile {
    std::wstring path;   // full, in its "\\?\" form: any length, and no name taken for a device
    std::wstring shown;  // as messages name it: its path under the loaded folder
};

// Reads a folder picture's bytes from the start, in portions.
class FolderFileReader {
public:
    // False, with *problem saying why, when the file cannot be opened or no
    // longer holds the `expected` bytes the folder's scan found.
    bool Open(const FolderFile& file, uint32_t expected, std::wstring* problem);
    // The next `count` bytes.
    bool Read(uint32_t count, uint8_t* destination, std::wstring* problem);

private:
    const FolderFile* file_ = nullptr;
    common::UniqueFileHandle handle_;
};

}  // namespace simcam
