// RegistryKey against the real registry, each test in a key of its own under
// HKEY_CURRENT_USER. Wine run as root grants every access, so the refused
// paths go through a call table that refuses where a test says so and passes
// everything else to the system.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "dialog/registry_key.h"
#include "malloc_spy.h"
#include "unique_owner.h"

namespace {

using tessaly::NewRegistryKey;
using tessaly::RegistryCalls;
using tessaly::RegistryKey;
using tessaly::RegistryKeyPtr;

// What the call table does, set per test.
struct RegistryScript {
    bool refuseCreate = false;
    bool scribbleOnRefusal = false;  // a refused create leaves a stale handle behind
    bool refuseOpen = false;
    LSTATUS dataQueryStatus = ERROR_SUCCESS;  // forced answer of reads into a buffer
    // When set, every value read answers these bytes, as Windows hands over a
    // string stored without its terminator (Wine's registry adds one).
    bool serve = false;
    DWORD servedType = REG_NONE;
    std::vector<BYTE> served;
    int creates = 0;
    std::vector<HKEY> closed;
};
RegistryScript g_script;

LSTATUS WINAPI ScriptedCreate(HKEY root, LPCSTR path, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                              LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition) {
    ++g_script.creates;
    if (g_script.refuseCreate) {
        if (g_script.scribbleOnRefusal) *key = reinterpret_cast<HKEY>(0x7FFF0);
        return ERROR_ACCESS_DENIED;
    }
    return RegCreateKeyExA(root, path, reserved, keyClass, options, access, security, key, disposition);
}

LSTATUS WINAPI ScriptedOpen(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key) {
    if (g_script.refuseOpen) return ERROR_ACCESS_DENIED;
    return RegOpenKeyExA(root, path, options, access, key);
}

LSTATUS WINAPI ScriptedQuery(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD count) {
    if (data != nullptr && g_script.dataQueryStatus != ERROR_SUCCESS) return g_script.dataQueryStatus;
    if (g_script.serve) {
        if (type != nullptr) *type = g_script.servedType;
        const DWORD room = *count;
        *count = static_cast<DWORD>(g_script.served.size());
        if (data == nullptr) return ERROR_SUCCESS;
        if (room < g_script.served.size()) return ERROR_MORE_DATA;
        std::copy(g_script.served.begin(), g_script.served.end(), data);
        return ERROR_SUCCESS;
    }
    return RegQueryValueExA(key, name, reserved, type, data, count);
}

LSTATUS WINAPI ScriptedClose(HKEY key) {
    g_script.closed.push_back(key);
    return RegCloseKey(key);
}

const RegistryCalls kScripted{&ScriptedCreate, &ScriptedOpen, &ScriptedQuery, &ScriptedClose};

bool KeyExists(const std::string& path) {
    common::UniqueHKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return false;
    return true;
}

bool HandleIsOpen(HKEY key) {
    DWORD values = 0;
    return RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS;
}

class RegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_script = RegistryScript{};
        // A top-level key of this process's own: tests run in parallel, and a
        // shared parent deleted by one test's clean-up while another creates
        // its key under it fails that creation (ERROR_KEY_DELETED).
        base = "Software\\TessalyTests-RegistryKey-" + std::to_string(GetCurrentProcessId());
        path = base + "\\PlugIns";
        SHDeleteKeyA(HKEY_CURRENT_USER, base.c_str());
    }
    void TearDown() override { SHDeleteKeyA(HKEY_CURRENT_USER, base.c_str()); }

    void MakeKey() {
        common::UniqueHKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  key.Receive(), nullptr),
                  ERROR_SUCCESS);
    }

    void Store(const char* name, DWORD type, const void* bytes, DWORD size) {
        common::UniqueHKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  key.Receive(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key.Get(), name, 0, type, static_cast<const BYTE*>(bytes), size), ERROR_SUCCESS);
    }

    std::string base;
    std::string path;
};

TEST_F(RegistryKeyTest, WritableKeyIsOneHandleForBothRolesClosedOnce) {
    MakeKey();
    HKEY handle = nullptr;
    {
        RegistryKey key(HKEY_CURRENT_USER, path.c_str(), kScripted);
        handle = key.ReadKey();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(key.WriteKey(), handle);
        EXPECT_EQ(key.FallbackReadKey(), nullptr);
        EXPECT_EQ(key.FallbackWriteKey(), nullptr);
        const char marker[] = "x";
        EXPECT_EQ(RegSetValueExA(key.WriteKey(), "probe", 0, REG_SZ, reinterpret_cast<const BYTE*>(marker), 2),
                  ERROR_SUCCESS)
            << "the handle allows writing";
        ASSERT_NE(key.SubKeyPath(), nullptr);
        EXPECT_STREQ(key.SubKeyPath(), path.c_str());
        EXPECT_NE(key.SubKeyPath(), path.c_str()) << "a copy of its own";
    }
    EXPECT_EQ(g_script.closed, std::vector<HKEY>{handle});
    EXPECT_FALSE(HandleIsOpen(handle));
}

TEST_F(RegistryKeyTest, WriteRefusedFallsBackToAReadOnlyHandle) {
    const char folder[] = "C:\\Wrenfield";
    Store("PIFolder", REG_SZ, folder, sizeof folder);
    g_script.refuseCreate = true;
    HKEY handle = nullptr;
    {
        RegistryKey key(HKEY_CURRENT_USER, path.c_str(), kScripted);
        handle = key.ReadKey();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(key.WriteKey(), nullptr);

        DWORD size = 0;
        tessaly::UniqueTaskMem<BYTE> value = key.QueryValue("PIFolder", &size);
        ASSERT_TRUE(value);
        ASSERT_EQ(size, sizeof folder);
        EXPECT_EQ(std::memcmp(value.Get(), folder, size), 0);

        EXPECT_NE(RegSetValueExA(handle, "probe", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), 2), ERROR_SUCCESS)
            << "the handle is for reading only";
    }
    EXPECT_EQ(g_script.closed, std::vector<HKEY>{handle});
}

TEST_F(RegistryKeyTest, MissingKeyIsCreatedEmpty) {
    ASSERT_FALSE(KeyExists(path));
    {
        RegistryKey key(HKEY_CURRENT_USER, path.c_str());
        EXPECT_NE(key.ReadKey(), nullptr);
        EXPECT_FALSE(key.QueryValue("PIFolder"));
        EXPECT_FALSE(key.QueryValue(""));
    }
    common::UniqueHKey created;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, created.Receive()), ERROR_SUCCESS);
    DWORD subKeys = 1, values = 1;
    EXPECT_EQ(RegQueryInfoKeyA(created.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);
}

TEST_F(RegistryKeyTest, KeyThatCanNeitherBeCreatedNorOpenedGivesNullHandles) {
    g_script.refuseCreate = true;  // and the key is missing, so opening fails
    {
        RegistryKey key(HKEY_CURRENT_USER, path.c_str(), kScripted);
        EXPECT_EQ(key.ReadKey(), nullptr);
        EXPECT_EQ(key.WriteKey(), nullptr);
        DWORD size = 123;
        EXPECT_FALSE(key.QueryValue("PIFolder", &size));
    }
    EXPECT_TRUE(g_script.closed.empty());
    EXPECT_FALSE(KeyExists(path));
}

TEST_F(RegistryKeyTest, RefusedCallsLeaveNoHandleWhateverTheyWroteBack) {
    MakeKey();
    g_script.refuseCreate = true;
    g_script.scribbleOnRefusal = true;
    g_script.refuseOpen = true;
    {
        RegistryKey key(HKEY_CURRENT_USER, path.c_str(), kScripted);
        EXPECT_EQ(key.ReadKey(), nullptr);
        EXPECT_EQ(key.WriteKey(), nullptr);
    }
    EXPECT_TRUE(g_script.closed.empty());
}

// ---- values ------------------------------------------------------------------

struct StoredValue {
    const char* what;
    DWORD type;
    std::vector<BYTE> bytes;
};

std::vector<BYTE> Bytes(const char* text, std::size_t size) {
    return std::vector<BYTE>(reinterpret_cast<const BYTE*>(text), reinterpret_cast<const BYTE*>(text) + size);
}

std::vector<BYTE> Pattern(std::size_t size) {
    std::vector<BYTE> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * 7 + 3);
    return bytes;
}

void PrintTo(const StoredValue& value, std::ostream* out) { *out << value.what; }

class RegistryValueTest : public RegistryKeyTest, public ::testing::WithParamInterface<StoredValue> {};

TEST_P(RegistryValueTest, ReadsExactlyTheStoredBytes) {
    const StoredValue& stored = GetParam();
    Store("value", stored.type, stored.bytes.data(), static_cast<DWORD>(stored.bytes.size()));
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    {
        RegistryKey key(HKEY_CURRENT_USER, path.c_str());
        DWORD size = 0xDEAD;
        DWORD type = REG_NONE;
        tessaly::UniqueTaskMem<BYTE> value = key.QueryValue("value", &size, &type);
        ASSERT_TRUE(value) << "a value of zero bytes too gives a block";
        EXPECT_EQ(type, stored.type);
        ASSERT_EQ(size, stored.bytes.size());
        EXPECT_EQ(std::vector<BYTE>(value.Get(), value.Get() + size), stored.bytes);

        // Without a size pointer the same bytes come back.
        tessaly::UniqueTaskMem<BYTE> again = key.QueryValue("value");
        ASSERT_TRUE(again);
        EXPECT_EQ(std::vector<BYTE>(again.Get(), again.Get() + stored.bytes.size()), stored.bytes);
    }
    EXPECT_EQ(spy.LiveBlocks(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RegistryValueTest,
    ::testing::Values(StoredValue{"TerminatedString", REG_SZ, Bytes("C:\\Wrenfield", 13)},
                      StoredValue{"ExpandableString", REG_EXPAND_SZ, Bytes("%ProgramFiles%\\W", 17)},
                      StoredValue{"StringList", REG_MULTI_SZ, Bytes("a\0bc\0", 6)},
                      StoredValue{"ZeroBytes", REG_BINARY, {}}, StoredValue{"EmptyString", REG_SZ, {}},
                      StoredValue{"Number", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
                      StoredValue{"LargeBinary", REG_BINARY, Pattern(5000)}),
    [](const ::testing::TestParamInfo<StoredValue>& info) { return std::string(info.param.what); });

TEST_F(RegistryKeyTest, UnterminatedStringComesBackWithoutATerminator) {
    MakeKey();
    g_script.serve = true;
    g_script.servedType = REG_SZ;
    g_script.served = Bytes("C:\\Wrenfield", 12);
    RegistryKey key(HKEY_CURRENT_USER, path.c_str(), kScripted);
    DWORD size = 0;
    DWORD type = REG_NONE;
    tessaly::UniqueTaskMem<BYTE> value = key.QueryValue("PIFolder", &size, &type);
    ASSERT_TRUE(value);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    ASSERT_EQ(size, 12u) << "no byte added for a terminator";
    EXPECT_EQ(std::vector<BYTE>(value.Get(), value.Get() + size), g_script.served);
}

TEST_F(RegistryKeyTest, AbsentValueGivesNullAndAllocatesNothing) {
    MakeKey();
    RegistryKey key(HKEY_CURRENT_USER, path.c_str());
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    DWORD type = 77;
    EXPECT_FALSE(key.QueryValue("PIFolder", nullptr, &type));
    EXPECT_EQ(type, 77u) << "the type is written only with the bytes";
    EXPECT_EQ(spy.Allocations(), 0u);
}

TEST_F(RegistryKeyTest, ValueThatChangesBetweenTheTwoReadsGivesNullAndReleasesTheBuffer) {
    const char folder[] = "C:\\Wrenfield";
    Store("PIFolder", REG_SZ, folder, sizeof folder);
    RegistryKey key(HKEY_CURRENT_USER, path.c_str(), kScripted);
    g_script.dataQueryStatus = ERROR_MORE_DATA;  // it grew after its size was read
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    EXPECT_FALSE(key.QueryValue("PIFolder"));
    EXPECT_EQ(spy.Allocations(), 1u);
    EXPECT_EQ(spy.LiveBlocks(), 0u);
}

TEST_F(RegistryKeyTest, NoMemoryForTheValueGivesNull) {
    const char folder[] = "C:\\Wrenfield";
    Store("PIFolder", REG_SZ, folder, sizeof folder);
    RegistryKey key(HKEY_CURRENT_USER, path.c_str());
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    spy.FailAllocation(1);
    DWORD size = 0;
    EXPECT_FALSE(key.QueryValue("PIFolder", &size));
    EXPECT_TRUE(spy.FailureHappened());
    EXPECT_EQ(size, sizeof folder) << "the size read before the allocation";
}

TEST_F(RegistryKeyTest, NoMemoryForThePathCopyStillOpensTheKey) {
    MakeKey();
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    spy.FailAllocation(1);
    RegistryKey key(HKEY_CURRENT_USER, path.c_str());
    EXPECT_TRUE(spy.FailureHappened());
    EXPECT_EQ(key.SubKeyPath(), nullptr);
    EXPECT_NE(key.ReadKey(), nullptr);
}

// ---- the fallback pair -----------------------------------------------------------

class FallbackPairTest : public RegistryKeyTest {
protected:
    HKEY OpenOwn(REGSAM access) {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, fallbackPath.c_str(), 0, access, &key), ERROR_SUCCESS);
        return key;
    }
    void SetUp() override {
        RegistryKeyTest::SetUp();
        fallbackPath = base + "\\Fallback";
        common::UniqueHKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, fallbackPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  key.Receive(), nullptr),
                  ERROR_SUCCESS);
        const char folder[] = "D:\\Elsewhere";
        ASSERT_EQ(
            RegSetValueExA(key.Get(), "PIFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder),
            ERROR_SUCCESS);
    }
    std::string fallbackPath;
};

TEST_F(FallbackPairTest, ReadTurnsToTheFallbackWhenTheFirstHandleHasNone) {
    MakeKey();  // open, but without the value
    HKEY fallback = OpenOwn(KEY_READ);
    RegistryKey key(HKEY_CURRENT_USER, path.c_str(), fallback, nullptr, kScripted);
    ASSERT_NE(key.ReadKey(), nullptr);
    DWORD size = 0;
    tessaly::UniqueTaskMem<BYTE> value = key.QueryValue("PIFolder", &size);
    ASSERT_TRUE(value);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.Get()), size), std::string("D:\\Elsewhere", 13));
}

TEST_F(FallbackPairTest, ReadTurnsToTheFallbackWhenTheKeyCouldNotBeOpened) {
    g_script.refuseCreate = true;  // the key is missing: no first handle at all
    HKEY fallback = OpenOwn(KEY_READ);
    RegistryKey key(HKEY_CURRENT_USER, path.c_str(), fallback, nullptr, kScripted);
    EXPECT_EQ(key.ReadKey(), nullptr);
    EXPECT_TRUE(key.QueryValue("PIFolder"));
    EXPECT_FALSE(key.QueryValue("Absent"));
}

TEST_F(FallbackPairTest, SharedFallbackHandleIsClosedOnce) {
    MakeKey();
    HKEY fallback = OpenOwn(KEY_ALL_ACCESS);
    HKEY primary = nullptr;
    {
        RegistryKey key(HKEY_CURRENT_USER, path.c_str(), fallback, fallback, kScripted);
        primary = key.ReadKey();
        EXPECT_EQ(key.FallbackWriteKey(), fallback);
    }
    std::vector<HKEY> closed = g_script.closed;
    std::sort(closed.begin(), closed.end());
    std::vector<HKEY> expected{primary, fallback};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(closed, expected);
}

TEST_F(FallbackPairTest, DistinctFallbackHandlesAreEachClosedOnce) {
    g_script.refuseCreate = true;
    HKEY read = OpenOwn(KEY_READ);
    HKEY write = OpenOwn(KEY_ALL_ACCESS);
    ASSERT_NE(read, write);
    {
        RegistryKey key(HKEY_CURRENT_USER, path.c_str(), read, write, kScripted);
        EXPECT_EQ(key.FallbackReadKey(), read);
        EXPECT_EQ(key.FallbackWriteKey(), write);
    }
    std::vector<HKEY> closed = g_script.closed;
    std::sort(closed.begin(), closed.end());
    std::vector<HKEY> expected{read, write};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(closed, expected);
}

// ---- made on the module's allocator ---------------------------------------------

TEST_F(RegistryKeyTest, NewRegistryKeyIsReleasedWithEverythingItHolds) {
    MakeKey();
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    HKEY handle = nullptr;
    {
        RegistryKeyPtr key = NewRegistryKey(HKEY_CURRENT_USER, path.c_str(), kScripted);
        ASSERT_TRUE(key);
        handle = key->ReadKey();
        EXPECT_NE(handle, nullptr);
        EXPECT_EQ(spy.LiveBlocks(), 2u) << "the object and its path copy";
    }
    EXPECT_EQ(spy.LiveBlocks(), 0u);
    EXPECT_EQ(spy.DoubleReleases(), 0u);
    EXPECT_EQ(g_script.closed, std::vector<HKEY>{handle});
}

TEST_F(RegistryKeyTest, NewRegistryKeyWithoutMemoryIsNullAndTouchesNoRegistry) {
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    spy.FailAllocation(1);
    EXPECT_FALSE(NewRegistryKey(HKEY_CURRENT_USER, path.c_str(), kScripted));
    EXPECT_EQ(g_script.creates, 0);
    EXPECT_FALSE(KeyExists(path));
}

}  // namespace
