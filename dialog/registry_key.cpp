#include "dialog/registry_key.h"

#include <new>

#include "frame/name_copy.h"

namespace tessaly {
namespace {

constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;  // 0x2001F
constexpr REGSAM kReadOnly = KEY_READ;               // 0x20019

// The read-and-write handle, or null when creating or opening it that way was
// refused. A handle counts only with a successful status: a refused call
// promises nothing about what it left in the out-parameter.
HKEY CreateForWriting(const RegistryCalls& calls, HKEY root, const char* path) noexcept {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (calls.createKey(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

HKEY OpenForReading(const RegistryCalls& calls, HKEY root, const char* path) noexcept {
    HKEY key = nullptr;
    if (calls.openKey(root, path, 0, kReadOnly, &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

RegistryKeyPair OpenPrimary(const RegistryCalls& calls, HKEY root, const char* path) noexcept {
    if (HKEY readWrite = CreateForWriting(calls, root, path)) return RegistryKeyPair(readWrite, readWrite, calls);
    return RegistryKeyPair(OpenForReading(calls, root, path), nullptr, calls);
}

}  // namespace

RegistryKey::RegistryKey(HKEY root, const char* subKeyPath, const RegistryCalls& calls) noexcept
    : RegistryKey(root, subKeyPath, nullptr, nullptr, calls) {}

RegistryKey::RegistryKey(HKEY root, const char* subKeyPath, HKEY fallbackRead, HKEY fallbackWrite,
                         const RegistryCalls& calls) noexcept
    : calls_(&calls), fallback_(fallbackRead, fallbackWrite, calls), subKeyPath_(CopyName(subKeyPath)) {
    primary_ = OpenPrimary(calls, root, subKeyPath);
}

bool RegistryKey::QuerySize(HKEY key, const char* name, DWORD* count) const noexcept {
    if (key == nullptr) return false;
    DWORD type = REG_NONE;
    return calls_->queryValue(key, name, nullptr, &type, nullptr, count) == ERROR_SUCCESS;
}

UniqueTaskMem<BYTE> RegistryKey::QueryValue(const char* name, DWORD* size, DWORD* type, bool* noMemory) const noexcept {
    if (noMemory != nullptr) *noMemory = false;
    DWORD ownCount = 0;
    DWORD* count = size != nullptr ? size : &ownCount;
    *count = 0;

    HKEY source = ReadKey();
    if (!QuerySize(source, name, count)) {
        source = FallbackReadKey();
        if (!QuerySize(source, name, count)) return {};
    }

    // Exactly the reported size: the caller gets the stored bytes and nothing
    // more. A zero-byte value still yields a block, so "empty" and "absent"
    // stay apart.
    UniqueTaskMem<BYTE> bytes(static_cast<BYTE*>(AllocateZeroed(*count)));
    if (!bytes) {
        if (noMemory != nullptr) *noMemory = true;
        return {};
    }
    DWORD valueType = REG_NONE;
    if (calls_->queryValue(source, name, nullptr, &valueType, bytes.Get(), count) != ERROR_SUCCESS) return {};
    if (type != nullptr) *type = valueType;
    return bytes;
}

// The object holds a UniqueTaskMem and two pairs of handles; running the
// destructor before releasing the storage closes them and frees the path copy.
void RegistryKeyDisposal::operator()(RegistryKey* key) const noexcept {
    key->~RegistryKey();
    Release(key);
}

RegistryKeyPtr NewRegistryKey(HKEY root, const char* subKeyPath, const RegistryCalls& calls) noexcept {
    void* storage = AllocateZeroed(sizeof(RegistryKey));
    if (storage == nullptr) return nullptr;
    return RegistryKeyPtr(new (storage) RegistryKey(root, subKeyPath, calls));
}

}  // namespace tessaly
