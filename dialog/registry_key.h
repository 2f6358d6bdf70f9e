// One registry key, opened for reading and writing where that is allowed and
// for reading only where it is not, and the raw bytes of its values.
//
// The plug-in never writes a value; asking for write access first is what
// creates the key when it is missing.
#pragma once

#include <windows.h>

#include <memory>

#include "dialog/registry_calls.h"
#include "dialog/registry_handle.h"
#include "frame/task_memory.h"

namespace tessaly {

// A read handle and a write handle that may be one and the same handle; a
// shared handle is owned, and so closed, once.
class RegistryKeyPair {
public:
    RegistryKeyPair() noexcept = default;
    RegistryKeyPair(HKEY read, HKEY write, const RegistryCalls& calls) noexcept
        : read_(read, RegistryClose{&calls}),
          write_(write != read ? write : nullptr, RegistryClose{&calls}),
          writeSharesRead_(write != nullptr && write == read) {}

    HKEY Read() const noexcept { return read_.Get(); }
    HKEY Write() const noexcept { return writeSharesRead_ ? read_.Get() : write_.Get(); }

private:
    RegistryHandle read_;
    RegistryHandle write_;  // only a handle distinct from the read handle
    bool writeSharesRead_ = false;
};

class RegistryKey {
public:
    // Creates or opens `subKeyPath` under `root` for reading and writing; when
    // that is refused, opens it for reading only. Failure shows only as null
    // handles, and every read then answers null.
    RegistryKey(HKEY root, const char* subKeyPath, const RegistryCalls& calls = SystemRegistryCalls()) noexcept;

    // As above, and takes over a second pair of handles that a read turns to
    // when the read through the first handle fails. The plug-in itself never
    // opens such a pair.
    RegistryKey(HKEY root, const char* subKeyPath, HKEY fallbackRead, HKEY fallbackWrite,
                const RegistryCalls& calls = SystemRegistryCalls()) noexcept;

    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // The stored bytes of value `name`, exactly as the registry holds them: no
    // terminator is added and nothing is converted, whatever the value's type.
    // Null when the value cannot be read through either handle, or when the
    // buffer cannot be allocated. `size`, when given, receives the byte count
    // (after a failure, whatever the failed call left there); `type`, when
    // given, receives the value's type, and only when the bytes are returned.
    // `noMemory`, when given, tells the two failures apart: true only when
    // the value is there but its buffer could not be had.
    // A value of zero bytes gives a non-null empty block.
    [[nodiscard]] UniqueTaskMem<BYTE> QueryValue(const char* name, DWORD* size = nullptr, DWORD* type = nullptr,
                                                 bool* noMemory = nullptr) const noexcept;

    HKEY ReadKey() const noexcept { return primary_.Read(); }
    HKEY WriteKey() const noexcept { return primary_.Write(); }
    HKEY FallbackReadKey() const noexcept { return fallback_.Read(); }
    HKEY FallbackWriteKey() const noexcept { return fallback_.Write(); }

    // The copy of the path made at construction; null when there was no memory
    // for it (the key is opened all the same: the copy is kept, not used).
    const char* SubKeyPath() const noexcept { return subKeyPath_.Get(); }

private:
    [[nodiscard]] bool QuerySize(HKEY key, const char* name, DWORD* count) const noexcept;

    const RegistryCalls* calls_;
    RegistryKeyPair primary_;
    RegistryKeyPair fallback_;
    UniqueTaskMem<char> subKeyPath_;
};

// A RegistryKey made on the module's allocator: destroyed, then its storage
// released, when the owner goes.
struct RegistryKeyDisposal {
    void operator()(RegistryKey* key) const noexcept;
};
using RegistryKeyPtr = std::unique_ptr<RegistryKey, RegistryKeyDisposal>;

// Null when the allocator is exhausted.
[[nodiscard]] RegistryKeyPtr NewRegistryKey(HKEY root, const char* subKeyPath,
                                            const RegistryCalls& calls = SystemRegistryCalls()) noexcept;

}  // namespace tessaly
