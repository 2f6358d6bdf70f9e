// Owns one open registry key handle and closes it exactly once, through the
// table of calls that opened it.
#pragma once

#include <windows.h>

#include "dialog/registry_calls.h"
#include "unique_owner.h"

namespace tessaly {

struct RegistryClose {
    using Value = HKEY;
    static Value Invalid() noexcept { return nullptr; }
    void Close(Value key) const noexcept { calls->closeKey(key); }

    const RegistryCalls* calls = nullptr;
};

using RegistryHandle = common::UniqueOwner<RegistryClose>;

}  // namespace tessaly
