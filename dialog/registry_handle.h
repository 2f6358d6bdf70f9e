// Owns one open registry key handle and closes it exactly once.
#pragma once

#include <windows.h>

#include "dialog/registry_calls.h"

namespace tessaly {

class RegistryHandle {
public:
    RegistryHandle() noexcept = default;
    // Takes over `key` (null is accepted: nothing to close); it is closed
    // through `calls`, the table that opened it.
    RegistryHandle(HKEY key, const RegistryCalls& calls) noexcept : key_(key), calls_(&calls) {}
    ~RegistryHandle() { Reset(); }

    RegistryHandle(const RegistryHandle&) = delete;
    RegistryHandle& operator=(const RegistryHandle&) = delete;
    RegistryHandle(RegistryHandle&& other) noexcept : key_(other.key_), calls_(other.calls_) { other.key_ = nullptr; }
    RegistryHandle& operator=(RegistryHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            key_ = other.key_;
            calls_ = other.calls_;
            other.key_ = nullptr;
        }
        return *this;
    }

    HKEY Get() const noexcept { return key_; }
    explicit operator bool() const noexcept { return key_ != nullptr; }

    void Reset() noexcept {
        if (key_ != nullptr) calls_->closeKey(key_);
        key_ = nullptr;
    }

private:
    HKEY key_ = nullptr;
    const RegistryCalls* calls_ = nullptr;
};

}  // namespace tessaly
