// The companion launch's decisions, with the shell replaced by a recorder:
// which folder a "PIFolder" value gives, and what the shell is asked to start.
#include <windows.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dialog/companion_launch.h"
#include "malloc_spy.h"
#include "unique_owner.h"

namespace {

using tessaly::CompanionFolder;
using tessaly::CompanionLaunchCalls;
using tessaly::FolderFromValue;
using tessaly::LaunchCompanion;
using tessaly::NewRegistryKey;
using tessaly::RegistryKeyPtr;

// ---- FolderFromValue ------------------------------------------------------------

struct FolderCase {
    const char* what;
    DWORD type;
    std::string bytes;  // stored bytes, NULs included
    // No value here means the case expects NotConfigured; a value is the exact text that must come
    // out.
    std::optional<std::string> folder;
};

// GoogleTest picks this overload for the type by argument lookup, so a failing case is reported by
// its name rather than as a dump of its bytes.
void PrintTo(const FolderCase& value, std::ostream* out) { *out << value.what; }

class CompanionFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(CompanionFolderTest, OnlyATerminatedNonEmptyStringComesOut) {
    SetEnvironmentVariableA("TESSALY_TEST_BASE", "C:\\Base");
    // An empty string sets the variable to nothing, whereas null would delete it and leave its
    // %name% standing, as in the UnknownVariableStays case.
    SetEnvironmentVariableA("TESSALY_TEST_EMPTY", "");
    const FolderCase& c = GetParam();
    // Holds just the listed bytes. Passing c_str() instead would always put a NUL behind them, and
    // the unterminated cases would no longer show whether the count is respected.
    std::vector<BYTE> stored(c.bytes.begin(), c.bytes.end());
    // data() of an empty vector may be null, so the ZeroBytes case substitutes a real pointer with
    // a count of zero. The null pointer has its own test below.
    const CompanionFolder folder = FolderFromValue(stored.empty() ? reinterpret_cast<const BYTE*>("") : stored.data(),
                                                   static_cast<DWORD>(stored.size()), c.type);
    if (!c.folder) {
        EXPECT_EQ(folder.state, CompanionFolder::State::NotConfigured);
        EXPECT_FALSE(folder.folder) << folder.folder.Get();
        return;
    }
    ASSERT_EQ(folder.state, CompanionFolder::State::Folder);
    // Must stop the test here, because building a std::string from a null pointer is undefined.
    ASSERT_TRUE(folder.folder);
    EXPECT_EQ(std::string(folder.folder.Get()), *c.folder);
}

using namespace std::string_literals;

// The s suffix keeps embedded NULs, which a plain literal would lose on conversion:
// "C:\\A\0junk\0"s is 10 bytes, of which the first 4 are expected back. A digit right after \0
// would be read as part of the octal escape. The case names become test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Values, CompanionFolderTest,
    ::testing::Values(FolderCase{"Terminated", REG_SZ, "C:\\Apps\\Wrenfield\0"s, "C:\\Apps\\Wrenfield"},
                      FolderCase{"Unterminated", REG_SZ, "C:\\Apps\\Wrenfield"s, "C:\\Apps\\Wrenfield"},
                      FolderCase{"EndsAtTheFirstNul", REG_SZ, "C:\\A\0junk\0"s, "C:\\A"},
                      FolderCase{"SingleCharacterUnterminated", REG_SZ, "D"s, "D"},
                      FolderCase{"Empty", REG_SZ, "\0"s, std::nullopt},
                      FolderCase{"ZeroBytes", REG_SZ, ""s, std::nullopt},
                      FolderCase{"Expanded", REG_EXPAND_SZ, "%TESSALY_TEST_BASE%\\Bin\0"s, "C:\\Base\\Bin"},
                      FolderCase{"ExpandedUnterminated", REG_EXPAND_SZ, "%TESSALY_TEST_BASE%"s, "C:\\Base"},
                      FolderCase{"ExpandsToNothing", REG_EXPAND_SZ, "%TESSALY_TEST_EMPTY%\0"s, std::nullopt},
                      FolderCase{"UnknownVariableStays", REG_EXPAND_SZ, "%TESSALY_NO_SUCH%\\X\0"s,
                                 "%TESSALY_NO_SUCH%\\X"},
                      FolderCase{"Binary", REG_BINARY, "C:\\Apps\0"s, std::nullopt},
                      FolderCase{"StringList", REG_MULTI_SZ, "C:\\Apps\0\0"s, std::nullopt},
                      FolderCase{"Number", REG_DWORD, "\x2a\0\0\0"s, std::nullopt},
                      FolderCase{"NoType", REG_NONE, "C:\\Apps\0"s, std::nullopt}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.what); });

TEST(CompanionFolder, NoBytesGiveNoFolder) {
    EXPECT_EQ(FolderFromValue(nullptr, 0, REG_SZ).state, CompanionFolder::State::NotConfigured);
}

// ---- LaunchCompanion ------------------------------------------------------------

struct ShellRequest {
    HWND owner;
    std::string verb;
    std::string file;
    bool hasParameters;
    // Empty when the shell was given a null directory, which differs from being given an empty
    // string.
    std::optional<std::string> directory;
    INT show;
};

struct LaunchScript {
    std::string keyPath;  // under HKEY_CURRENT_USER
    // Not owned. A test may point it at a table on its own stack, which has to outlive the launch;
    // SetUp puts the system's table back.
    const tessaly::RegistryCalls* calls = &tessaly::SystemRegistryCalls();
    bool noMemoryForKey = false;
    MallocSpy* spy = nullptr;
    // Zero leaves the spy unarmed; 1 fails the very next allocation once the key exists.
    std::size_t failAfterKey = 0;  // arm the spy for this allocation after the key is made
    std::vector<ShellRequest> requests;
};
LaunchScript g_launch;

// Stands in for the step that makes the key: either reports that no memory was left, or makes a
// real key object on the test's path under HKEY_CURRENT_USER.
RegistryKeyPtr ScriptedKey() noexcept {
    if (g_launch.noMemoryForKey) return nullptr;
    RegistryKeyPtr key = NewRegistryKey(HKEY_CURRENT_USER, g_launch.keyPath.c_str(), *g_launch.calls);
    // Armed only after NewRegistryKey has returned, so allocations made while creating the key
    // object don't shift the count.
    if (g_launch.spy != nullptr && g_launch.failAfterKey != 0) g_launch.spy->FailAllocation(g_launch.failAfterKey);
    return key;
}

HINSTANCE WINAPI RecordedShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                      INT show) {
    // The strings are copied because the caller's buffers need not outlive the call. A null verb
    // or file is recorded as "<null>", so that it fails the comparison instead of crashing the
    // recorder.
    g_launch.requests.push_back({owner, verb ? verb : "<null>", file ? file : "<null>", parameters != nullptr,
                                 directory ? std::optional<std::string>(directory) : std::nullopt, show});
    // ShellExecute reports success with a value greater than 32, so 42 reads as a started program.
    return reinterpret_cast<HINSTANCE>(42);
}

const CompanionLaunchCalls kRecorded{&ScriptedKey, &RecordedShellExecute};

class LaunchCompanionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets every field, including pointers to a spy or call table on the stack of an earlier
        // test.
        g_launch = LaunchScript{};
        // A top-level key of this process's own: tests run in parallel, and a
        // shared parent deleted by one test's clean-up while another creates
        // its key under it fails that creation (ERROR_KEY_DELETED).
        g_launch.keyPath = "Software\\TessalyTests-Launch-" + std::to_string(GetCurrentProcessId());
        // Process ids are reused, so a run that was ended early may have left a key of the same
        // name with a value in it.
        SHDeleteKeyA(HKEY_CURRENT_USER, g_launch.keyPath.c_str());
    }
    void TearDown() override { SHDeleteKeyA(HKEY_CURRENT_USER, g_launch.keyPath.c_str()); }

    void StoreFolder(const std::string& text) {
        common::UniqueHKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, g_launch.keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  key.Receive(), nullptr),
                  ERROR_SUCCESS);
        // The count includes the terminator, so this helper stores a properly terminated string.
        RegSetValueExA(key.Get(), "PIFolder", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1));
    }

    // An arbitrary marker, not a real window. The recorder only stores it, which is enough to show
    // that the owner is passed on unchanged.
    const HWND owner = reinterpret_cast<HWND>(0x1234);
};

struct JoinCase {
    const char* what;
    std::string folder;
    std::string program;
};

void PrintTo(const JoinCase& value, std::ostream* out) { *out << value.what; }

class ProgramPathTest : public LaunchCompanionTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(ProgramPathTest, ProgramIsStartedByItsFullPathInTheFolder) {
    StoreFolder(GetParam().folder);
    LaunchCompanion(owner, kRecorded);
    // Exactly one start, checked before the element is read; indexing an empty vector would be
    // undefined.
    ASSERT_EQ(g_launch.requests.size(), 1u);
    const ShellRequest& r = g_launch.requests[0];
    EXPECT_EQ(r.owner, owner);
    EXPECT_EQ(r.verb, "open");
    EXPECT_EQ(r.file, GetParam().program);
    EXPECT_FALSE(r.hasParameters);
    // The working folder is passed as stored, so "C:\\Wrenfield\\" keeps its final backslash here
    // even though the program path gains no second one.
    EXPECT_EQ(r.directory, GetParam().folder);
    EXPECT_EQ(r.show, SW_SHOW);
}

// A backslash is inserted only where the folder doesn't already end in a separator, and a forward
// slash counts as one: "C:/Wrenfield/" gives "C:/Wrenfield/Lumora.exe", not a path with "/\\" in
// it.
INSTANTIATE_TEST_SUITE_P(
    Folders, ProgramPathTest,
    ::testing::Values(JoinCase{"Plain", "C:\\Program Files\\Wrenfield", "C:\\Program Files\\Wrenfield\\Lumora.exe"},
                      JoinCase{"EndsInBackslash", "C:\\Wrenfield\\", "C:\\Wrenfield\\Lumora.exe"},
                      JoinCase{"EndsInSlash", "C:/Wrenfield/", "C:/Wrenfield/Lumora.exe"},
                      JoinCase{"DriveRoot", "C:\\", "C:\\Lumora.exe"},
                      JoinCase{"NetworkShare", "\\\\server\\tools", "\\\\server\\tools\\Lumora.exe"}),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.what); });

// Windows hands a string stored without its terminator over as it is (Wine's
// registry adds one, so the value is served here).
LSTATUS WINAPI UnterminatedFolder(HKEY, LPCSTR, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD count) {
    // Spelled out as characters because a string literal would add a NUL: this array is 7 bytes,
    // the literal would be 8.
    static const char kFolder[] = {'C', ':', '\\', 'W', 'r', 'e', 'n'};
    if (type != nullptr) *type = REG_SZ;
    // The count is both input and output, so the caller's room has to be read before the needed
    // size replaces it. A call without a buffer gets 7 and success; one with room for fewer than 7
    // bytes gets 7 and ERROR_MORE_DATA.
    const DWORD room = *count;
    *count = sizeof kFolder;
    if (data == nullptr) return ERROR_SUCCESS;
    if (room < sizeof kFolder) return ERROR_MORE_DATA;
    std::memcpy(data, kFolder, sizeof kFolder);
    return ERROR_SUCCESS;
}

TEST_F(LaunchCompanionTest, FolderStoredWithoutTerminatorIsUsedAsStored) {
    // Makes the key exist so that it can be opened. Its text must not show up below, since the
    // replaced query answers with "C:\\Wren" instead.
    StoreFolder("ignored");
    // A copy of the system's table with one entry replaced, so the other registry calls still
    // reach the real key.
    tessaly::RegistryCalls calls = tessaly::SystemRegistryCalls();
    calls.queryValue = &UnterminatedFolder;
    g_launch.calls = &calls;
    LaunchCompanion(owner, kRecorded);
    ASSERT_EQ(g_launch.requests.size(), 1u);
    EXPECT_EQ(g_launch.requests[0].file, "C:\\Wren\\Lumora.exe");
    EXPECT_EQ(g_launch.requests[0].directory, "C:\\Wren");
}

TEST_F(LaunchCompanionTest, WithoutTheValueTheProgramIsAskedForByNameWithNoWorkingFolder) {
    StoreFolder("ignored");  // the key exists...
    {
        common::UniqueHKey key;
        RegOpenKeyExA(HKEY_CURRENT_USER, g_launch.keyPath.c_str(), 0, KEY_ALL_ACCESS, key.Receive());
        RegDeleteValueA(key.Get(), "PIFolder");  // ...but holds no value
    }

    LaunchCompanion(owner, kRecorded);
    ASSERT_EQ(g_launch.requests.size(), 1u);
    const ShellRequest& r = g_launch.requests[0];
    EXPECT_EQ(r.owner, owner);
    EXPECT_EQ(r.verb, "open");
    EXPECT_EQ(r.file, "Lumora.exe");
    EXPECT_FALSE(r.hasParameters);
    EXPECT_EQ(r.directory, std::nullopt);
    EXPECT_EQ(r.show, SW_SHOW);
}

TEST_F(LaunchCompanionTest, NoMemoryForTheKeyStartsNothing) {
    StoreFolder("C:\\Wrenfield");
    g_launch.noMemoryForKey = true;
    LaunchCompanion(owner, kRecorded);
    // Falling back to the bare name would also be wrong here: without the key object, nobody knows
    // whether a folder is configured.
    EXPECT_TRUE(g_launch.requests.empty());
}

// With a folder configured, memory that runs out before it can be used ends
// the launch: asked for by name, the shell might find another "Lumora.exe".
struct NoMemoryCase {
    const char* what;
    DWORD type;
    std::size_t nth;  // the allocation that fails, counted from after the key object
};

void PrintTo(const NoMemoryCase& value, std::ostream* out) { *out << value.what; }

class LaunchWithoutMemoryTest : public LaunchCompanionTest, public ::testing::WithParamInterface<NoMemoryCase> {};

TEST_P(LaunchWithoutMemoryTest, StartsNothingAndLeavesNothingBehind) {
    SetEnvironmentVariableA("TESSALY_TEST_BASE", "C:\\Wrenfield");
    // Both forms lead to the same folder, but the expandable one needs a further allocation for
    // the expansion.
    const std::string text = GetParam().type == REG_SZ ? "C:\\Wrenfield" : "%TESSALY_TEST_BASE%";
    {
        common::UniqueHKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, g_launch.keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  key.Receive(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key.Get(), "PIFolder", 0, GetParam().type, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
    }
    // Created after the registry is prepared, and armed only inside ScriptedKey, so the test's own
    // preparation isn't counted.
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    g_launch.spy = &spy;
    g_launch.failAfterKey = GetParam().nth;
    LaunchCompanion(owner, kRecorded);
    g_launch.spy = nullptr;
    // Shows that the chosen allocation was really reached. Without this, a number beyond the last
    // allocation would go unnoticed.
    EXPECT_TRUE(spy.FailureHappened());
    EXPECT_EQ(spy.LiveBlocks(), 0u);
    EXPECT_EQ(spy.DoubleReleases(), 0u);
    // The message is evaluated only when the expectation fails, that is when there is a first
    // request to print.
    EXPECT_TRUE(g_launch.requests.empty()) << g_launch.requests[0].file;
}

// The numbers follow the order in which the launch allocates. Expansion comes between the value's
// copy and the program path, which moves the path from 3 to 4 for REG_EXPAND_SZ.
INSTANTIATE_TEST_SUITE_P(Allocations, LaunchWithoutMemoryTest,
                         ::testing::Values(NoMemoryCase{"Value", REG_SZ, 1}, NoMemoryCase{"ValueCopy", REG_SZ, 2},
                                           NoMemoryCase{"ProgramPath", REG_SZ, 3},
                                           NoMemoryCase{"ExpandableValue", REG_EXPAND_SZ, 1},
                                           NoMemoryCase{"ExpandableValueCopy", REG_EXPAND_SZ, 2},
                                           NoMemoryCase{"Expansion", REG_EXPAND_SZ, 3},
                                           NoMemoryCase{"ExpandedProgramPath", REG_EXPAND_SZ, 4}),
                         [](const ::testing::TestParamInfo<NoMemoryCase>& info) {
                             return std::string(info.param.what);
                         });

// The allocations above are all there are: one more in the table's count
// would leave a step untested, so the launch after them must succeed.
TEST_F(LaunchCompanionTest, EveryAllocationAfterTheKeyIsInTheTable) {
    SetEnvironmentVariableA("TESSALY_TEST_BASE", "C:\\Wrenfield");
    // Each count must equal the highest number for its type in the table above. When a launch
    // gains or loses an allocation, change both.
    for (const auto& [type, count] : {std::pair<DWORD, std::size_t>{REG_SZ, 3}, {REG_EXPAND_SZ, 4}}) {
        const std::string text = type == REG_SZ ? "C:\\Wrenfield" : "%TESSALY_TEST_BASE%";
        common::UniqueHKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, g_launch.keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  key.Receive(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key.Get(), "PIFolder", 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
        // Both passes share one fixture, so the first pass's request has to go before the second
        // is counted.
        g_launch.requests.clear();
        MallocSpy spy;
        ASSERT_TRUE(spy.Registered());
        g_launch.spy = &spy;
        // Arms the allocation after the last known one, the 4th for REG_SZ and the 5th for
        // REG_EXPAND_SZ. It must never come, so the failure stays unused and the launch succeeds.
        g_launch.failAfterKey = count + 1;
        LaunchCompanion(owner, kRecorded);
        g_launch.spy = nullptr;
        EXPECT_FALSE(spy.FailureHappened()) << "type " << type;
        ASSERT_EQ(g_launch.requests.size(), 1u);
        EXPECT_EQ(g_launch.requests[0].file, "C:\\Wrenfield\\Lumora.exe");
    }
}

}  // namespace
