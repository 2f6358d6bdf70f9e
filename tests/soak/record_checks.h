// The fixed values each producer gives the records it hands to the host
// (kind 5; mark 35 in listing entries, -1 in single records; the fields a
// producer never sets left zero), and the size rules of the blocks behind
// them. Each check returns an empty text when all is well, else what is wrong.
#pragma once

#include <cstddef>
#include <string>

#include "dcp_plugin.h"

namespace soak {

// Size of a task-allocator block as the allocator reports it (0 for null).
std::size_t BlockSize(const void* block);

bool IsAllZero(const DCP_FileInfo& record);

// A name the plug-in handed over: a block of exactly its length plus one,
// NUL-terminated, at most `maxLength` characters, equal to `expected` unless
// that is null.
std::string NameFault(const char* name, std::size_t maxLength, const std::string* expected);

// A complete listing entry: a name, kind 5, mark 35, everything else zero.
std::string ListingEntryFault(const DCP_FileInfo& entry);

// A record from the information or the capture call once its producer has
// filled it: kind 5, mark -1, reserved 0, no extra text; `named` says whether
// the producer gives it a name (capture) or leaves it null (information);
// `thumbnailAllowed` whether a thumbnail may be there.
std::string FilledRecordFault(const DCP_FileInfo& record, bool named, bool thumbnailAllowed);

// The camera's own values (size, time, attributes) as the fill must copy them.
struct CameraValues {
    uint32_t size;
    SYSTEMTIME time;
    uint32_t attrWord0, attrWord1, attrWord2;
};
std::string CameraValuesFault(const DCP_FileInfo& record, const CameraValues& camera);

// Field-by-field comparison of two records, for "nothing changed since".
std::string RecordChange(const DCP_FileInfo& before, const DCP_FileInfo& after);

}  // namespace soak
