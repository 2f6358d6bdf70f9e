// One owner for every handle and block: a policy says which value means
// "nothing held" and how a held value is closed; the owner closes it exactly
// once, on every path. A policy may carry state (a close function bound at
// run time, a table of calls), which the owner keeps beside the value.
//
// A policy provides:
//   using Value = ...;                       the handle or pointer type
//   static Value Invalid() noexcept;         the "nothing held" value
//   void Close(Value value) const noexcept;  called only for a held value
#pragma once

#include <windows.h>
#include <objbase.h>

#include <type_traits>
#include <utility>

namespace common {

template <typename Policy>
class UniqueOwner : private Policy {
public:
    using Value = typename Policy::Value;

    UniqueOwner() noexcept = default;
    explicit UniqueOwner(Value value, Policy policy = Policy()) noexcept : Policy(std::move(policy)), value_(value) {}
    ~UniqueOwner() { Reset(); }

    UniqueOwner(const UniqueOwner&) = delete;
    UniqueOwner& operator=(const UniqueOwner&) = delete;
    UniqueOwner(UniqueOwner&& other) noexcept : Policy(other.policy()), value_(other.Detach()) {}
    UniqueOwner& operator=(UniqueOwner&& other) noexcept {
        if (this != &other) {
            Reset(other.Detach());
            policy() = other.policy();
        }
        return *this;
    }

    Value Get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != Policy::Invalid(); }

    // Only for owners of a pointer to an object: a handle or an untyped block
    // has no members to reach.
    template <typename V = Value,
              typename = std::enable_if_t<std::is_pointer_v<V> && !std::is_void_v<std::remove_pointer_t<V>>>>
    V operator->() const noexcept {
        return value_;
    }

    // Address for an out-parameter that delivers a new value; what is held
    // is closed first.
    Value* Receive() noexcept {
        Reset();
        return &value_;
    }

    // Gives up ownership without closing.
    [[nodiscard]] Value Detach() noexcept {
        Value value = value_;
        value_ = Policy::Invalid();
        return value;
    }

    // Closes what is held (unless it is `value` itself) and takes `value`.
    void Reset(Value value = Policy::Invalid()) noexcept {
        if (value_ != Policy::Invalid() && value_ != value) policy().Close(value_);
        value_ = value;
    }

private:
    Policy& policy() noexcept { return *this; }
    const Policy& policy() const noexcept { return *this; }

    Value value_ = Policy::Invalid();
};

// A block from the COM task allocator.
template <typename T>
struct TaskMemPolicy {
    using Value = T*;
    static Value Invalid() noexcept { return nullptr; }
    void Close(Value block) const noexcept { CoTaskMemFree(const_cast<std::remove_const_t<T>*>(block)); }
};

// Policies made from a plain close function, as WIL's unique_any_handle_null
// and unique_any_handle_invalid: "nothing" is null, or INVALID_HANDLE_VALUE
// for the handles whose opening answers that on failure (CreateFile's,
// FindFirstFile's).
template <typename T, auto CloseFn>
struct NullIsInvalid {
    using Value = T;
    static Value Invalid() noexcept { return nullptr; }
    void Close(Value value) const noexcept { static_cast<void>(CloseFn(value)); }
};

template <auto CloseFn>
struct InvalidHandleValueIsInvalid {
    using Value = HANDLE;
    static Value Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    void Close(Value value) const noexcept { static_cast<void>(CloseFn(value)); }
};

// A COM interface pointer, released once.
template <typename Interface>
struct ComPolicy {
    using Value = Interface*;
    static Value Invalid() noexcept { return nullptr; }
    void Close(Value object) const noexcept { object->Release(); }
};

// A region of pages reserved by VirtualAlloc, released whole.
struct VirtualMemoryPolicy {
    using Value = void*;
    static Value Invalid() noexcept { return nullptr; }
    void Close(Value region) const noexcept { VirtualFree(region, 0, MEM_RELEASE); }
};

template <typename T>
using UniqueTaskMem = UniqueOwner<TaskMemPolicy<T>>;
using UniqueVirtualMemory = UniqueOwner<VirtualMemoryPolicy>;
// A block from the local heap that a system call allocated (FormatMessage's,
// CommandLineToArgvW's).
template <typename T>
using UniqueLocalMem = UniqueOwner<NullIsInvalid<T*, &LocalFree>>;
// A kernel handle whose "nothing" is null (CreateThread's, CreateEvent's).
using UniqueHandle = UniqueOwner<NullIsInvalid<HANDLE, &CloseHandle>>;
using UniqueFileHandle = UniqueOwner<InvalidHandleValueIsInvalid<&CloseHandle>>;
using UniqueFindHandle = UniqueOwner<InvalidHandleValueIsInvalid<&FindClose>>;
using UniqueHKey = UniqueOwner<NullIsInvalid<HKEY, &RegCloseKey>>;
// A reference on a loaded module (LoadLibrary's, GetModuleHandleEx's).
using UniqueModule = UniqueOwner<NullIsInvalid<HMODULE, &FreeLibrary>>;
template <typename Interface>
using UniqueCom = UniqueOwner<ComPolicy<Interface>>;
using UniqueStream = UniqueCom<IStream>;

}  // namespace common
