#include "record_checks.h"
#include "unique_owner.h"

#include <windows.h>
#include <objbase.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace soak {
namespace {

std::string Format(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

}  // namespace

std::size_t BlockSize(const void* block) {
    if (block == nullptr) return 0;
    common::UniqueCom<IMalloc> allocator;
    if (FAILED(CoGetMalloc(1, allocator.Receive()))) return 0;
    const SIZE_T size = allocator->GetSize(const_cast<void*>(block));
    return size == static_cast<SIZE_T>(-1) ? 0 : size;
}

bool IsAllZero(const DCP_FileInfo& record) {
    static const DCP_FileInfo zero = {};
    return std::memcmp(&record, &zero, sizeof record) == 0;
}

std::string NameFault(const char* name, std::size_t maxLength, const std::string* expected) {
    if (name == nullptr) return "no name";
    const std::size_t block = BlockSize(name);
    if (block == 0) return "the name is no task-allocator block";
    const std::size_t length = strnlen(name, block);
    if (length == block) return Format("the name has no terminator within its %zu-byte block", block);
    if (block != length + 1) return Format("a name of %zu characters in a block of %zu bytes", length, block);
    if (length > maxLength) return Format("a name of %zu characters, above %zu", length, maxLength);
    if (expected != nullptr && *expected != name)
        return Format("name \"%.60s\" (%zu), expected \"%.60s\" (%zu)", name, length, expected->c_str(),
                      expected->size());
    return std::string();
}

std::string ListingEntryFault(const DCP_FileInfo& entry) {
    if (entry.name == nullptr) return "no name";
    if (entry.kind != DCP_FILEINFO_KIND) return Format("kind %d", entry.kind);
    if (entry.mark != DCP_MARK_LISTING) return Format("mark %d", entry.mark);
    if (entry.reserved != 0 || entry.size != 0 || entry.time.dwLowDateTime != 0 || entry.time.dwHighDateTime != 0 ||
        entry.attr1 != 0 || entry.attr2 != 0 || entry.attr3 != 0)
        return "a number field set that a listing never sets";
    if (entry.extraText != nullptr || entry.thumbnail != nullptr) return "extraText or thumbnail set";
    return std::string();
}

std::string FilledRecordFault(const DCP_FileInfo& record, bool named, bool thumbnailAllowed) {
    if (record.reserved != 0) return Format("reserved %d", record.reserved);
    if (record.kind != DCP_FILEINFO_KIND) return Format("kind %d", record.kind);
    if (record.mark != DCP_MARK_SINGLE) return Format("mark %d", record.mark);
    if (record.extraText != nullptr) return "extraText set";
    if (!named && record.name != nullptr) return "a name in an information record";
    if (named && record.name == nullptr) return "no name in a capture record";
    if (!thumbnailAllowed && record.thumbnail != nullptr) return "a thumbnail nobody asked for";
    return std::string();
}

std::string CameraValuesFault(const DCP_FileInfo& record, const CameraValues& camera) {
    if (record.size != camera.size) return Format("size %u, camera %u", record.size, camera.size);
    // The camera's three words cross over: offset 48 to attr1, 52 to attr2, 44 to attr3.
    if (record.attr1 != camera.attrWord1 || record.attr2 != camera.attrWord2 || record.attr3 != camera.attrWord0)
        return Format("attributes %08x %08x %08x, camera words %08x %08x %08x", record.attr1, record.attr2,
                      record.attr3, camera.attrWord0, camera.attrWord1, camera.attrWord2);
    FILETIME expected = {};
    if (!SystemTimeToFileTime(&camera.time, &expected)) expected = FILETIME{};
    if (record.time.dwLowDateTime != expected.dwLowDateTime || record.time.dwHighDateTime != expected.dwHighDateTime)
        return Format("time %08lx:%08lx, expected %08lx:%08lx", record.time.dwHighDateTime, record.time.dwLowDateTime,
                      expected.dwHighDateTime, expected.dwLowDateTime);
    return std::string();
}

std::string RecordChange(const DCP_FileInfo& before, const DCP_FileInfo& after) {
    if (std::memcmp(&before, &after, sizeof before) == 0) return std::string();
    const auto* a = reinterpret_cast<const uint32_t*>(&before);
    const auto* b = reinterpret_cast<const uint32_t*>(&after);
    for (std::size_t i = 0; i < sizeof before / 4; ++i)
        if (a[i] != b[i]) return Format("the word at offset %zu went from %08x to %08x", i * 4, a[i], b[i]);
    return "changed";
}

}  // namespace soak
