// "Camera Settings": the companion program is started from the folder that
// HKEY_LOCAL_MACHINE "Software\Wrenfield\PlugIns" value "PIFolder" names.
//
// A test copy of Lumora.exe records its working folder and its own path. A
// second copy, the decoy, sits in the test's current folder, where the shell
// finds a program asked for by name; so each record tells whether the
// configured folder was used or the program was looked up by name.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "malloc_spy.h"
#include "module_imports.h"
#include "plugin_under_test.h"
#include "unique_owner.h"

namespace {

const char kPlugInsKey[] = "Software\\Wrenfield\\PlugIns";
const char kWrenfieldKey[] = "Software\\Wrenfield";

struct Start {
    std::string folder;
    std::string program;
};

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

bool SamePath(const std::string& a, const std::string& b) {
    return lstrcmpiA(WithoutTrailingSlash(a).c_str(), WithoutTrailingSlash(b).c_str()) == 0;
}

// The owner windows the module hands the shell, through its import of
// ShellExecuteA; the real function still starts the program.
std::vector<HWND> g_shellOwners;
decltype(&ShellExecuteA) g_realShellExecute = nullptr;
HINSTANCE WINAPI RecordShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                    INT show) {
    g_shellOwners.push_back(owner);
    return g_realShellExecute(owner, verb, file, parameters, directory, show);
}

class CompanionLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin.Load());
        ASSERT_EQ(plugin.Init(nullptr), DCP_OK);

        char temp[MAX_PATH] = {};
        ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
        root = std::string(temp) + "tessaly dialog " + std::to_string(GetCurrentProcessId());
        home = root + "\\Lumora home";
        decoy = root + "\\decoy";
        record = root + "\\record.txt";
        ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        ASSERT_TRUE(CreateDirectoryA(home.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        ASSERT_TRUE(CreateDirectoryA(decoy.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        const std::string stub = PluginUnderTest::BesideTestProgram("lumora\\Lumora.exe");
        ASSERT_TRUE(CopyFileA(stub.c_str(), (home + "\\Lumora.exe").c_str(), FALSE)) << stub;
        ASSERT_TRUE(CopyFileA(stub.c_str(), (decoy + "\\Lumora.exe").c_str(), FALSE));
        DeleteFileA(record.c_str());
        // A decoy beside the test program left by a run that was ended.
        DeleteFileA(PluginUnderTest::BesideTestProgram("Lumora.exe").c_str());
        SetEnvironmentVariableA("TESSALY_LUMORA_RECORD", record.c_str());

        char cwd[MAX_PATH] = {};
        GetCurrentDirectoryA(MAX_PATH, cwd);
        savedCwd = cwd;
        ASSERT_TRUE(SetCurrentDirectoryA(decoy.c_str()));
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, kWrenfieldKey);
    }

    void TearDown() override {
        SetCurrentDirectoryA(savedCwd.c_str());
        SetEnvironmentVariableA("TESSALY_LUMORA_RECORD", nullptr);
        SHDeleteKeyA(HKEY_LOCAL_MACHINE, kWrenfieldKey);
        plugin.Unload();
        // The started copies have long finished by now; a straggler only
        // keeps its own file.
        for (const std::string& file : {home + "\\Lumora.exe", decoy + "\\Lumora.exe", record})
            DeleteFileA(file.c_str());
        RemoveDirectoryA(home.c_str());
        RemoveDirectoryA(decoy.c_str());
        RemoveDirectoryA(root.c_str());
    }

    void StoreFolder(DWORD type, const void* bytes, DWORD size) {
        common::UniqueHKey key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kPlugInsKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  key.Receive(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key.Get(), "PIFolder", 0, type, static_cast<const BYTE*>(bytes), size), ERROR_SUCCESS);
    }
    void StoreFolderText(const std::string& text, DWORD type = REG_SZ) {
        StoreFolder(type, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }

    std::vector<Start> Starts() {
        std::vector<Start> starts;
        const common::UniqueFileHandle file(CreateFileA(
            record.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!file) return starts;
        std::string text;
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find("\r\n", at);
            if (end == std::string::npos) break;  // a line still being written
            const std::string line = text.substr(at, end - at);
            const std::size_t tab = line.find('\t');
            starts.push_back({line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)});
            at = end + 2;
        }
        return starts;
    }

    // Presses "Camera Settings" `presses` times and waits for as many starts.
    // True when the dialog stayed open throughout.
    bool PressCameraSettings(int presses = 1, const std::function<void()>& beforePress = {}) {
        HostWindow host(10, 20, 300, 200);
        bool stayedOpen = false;
        g_shellOwners.clear();
        void* real =
            PatchImport(plugin.Module(), "SHELL32.dll", "ShellExecuteA", reinterpret_cast<void*>(&RecordShellExecute));
        EXPECT_NE(real, nullptr);
        if (real != reinterpret_cast<void*>(&RecordShellExecute))
            g_realShellExecute = reinterpret_cast<decltype(&ShellExecuteA)>(real);
        DialogRun run = RunDialog(plugin, host.Handle(), 0, [&](HWND dialog) {
            for (int i = 0; i < presses; ++i) {
                if (beforePress) beforePress();
                PressButton(dialog, 1000);
            }
            WaitFor([&] { return Starts().size() >= static_cast<std::size_t>(presses); }, 20000);
            stayedOpen = Settle(dialog);
            // The dialog owns whatever the shell shows for the start.
            EXPECT_EQ(g_shellOwners, std::vector<HWND>(static_cast<std::size_t>(presses), dialog));
        });
        return run.appeared && stayedOpen && !run.endedBeforeOk && run.status == DCP_OK;
    }

    void ExpectStartedFrom(const Start& start, const std::string& folder) {
        EXPECT_PRED2(SamePath, start.folder, folder) << "working folder";
        EXPECT_PRED2(SamePath, start.program, folder + "\\Lumora.exe") << "program";
    }

    PluginUnderTest plugin;
    std::string root, home, decoy, record, savedCwd;
};

TEST_F(CompanionLaunchTest, ConfiguredFolderIsWorkingFolderAndHoldsTheProgramStarted) {
    StoreFolderText(home);
    ASSERT_TRUE(PressCameraSettings());
    const std::vector<Start> starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    ExpectStartedFrom(starts[0], home);
}

TEST_F(CompanionLaunchTest, EveryPressStartsTheProgramAgain) {
    StoreFolderText(home);
    ASSERT_TRUE(PressCameraSettings(2));
    const std::vector<Start> starts = Starts();
    ASSERT_EQ(starts.size(), 2u);
    for (const Start& start : starts) ExpectStartedFrom(start, home);
}

TEST_F(CompanionLaunchTest, MissingKeyIsCreatedEmptyAndTheProgramIsLookedUpByName) {
    ASSERT_TRUE(PressCameraSettings());
    const std::vector<Start> starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    ExpectStartedFrom(starts[0], decoy);  // no working folder given: the test's own

    common::UniqueHKey key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kPlugInsKey, 0, KEY_READ, key.Receive()), ERROR_SUCCESS);
    DWORD subKeys = 1, values = 1;
    RegQueryInfoKeyA(key.Get(), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                     nullptr, nullptr);
    key.Reset();
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);
}

// How "PIFolder" is stored, and where the program then starts.
struct FolderValue {
    const char* what;
    DWORD type;
    enum { Folder, FolderWithSlash, FolderByVariable, Empty, Number } content;
    bool usesFolder;
};

void PrintTo(const FolderValue& value, std::ostream* out) { *out << value.what; }

class FolderValueTest : public CompanionLaunchTest, public ::testing::WithParamInterface<FolderValue> {};

TEST_P(FolderValueTest, OnlyAStringNamesTheFolder) {
    const FolderValue& value = GetParam();
    SetEnvironmentVariableA("TESSALY_LUMORA_HOME", home.c_str());
    const DWORD number = 42;
    switch (value.content) {
        case FolderValue::Folder:
            StoreFolder(value.type, home.c_str(), static_cast<DWORD>(home.size() + 1));
            break;
        case FolderValue::FolderWithSlash:
            StoreFolderText(home + "\\", value.type);
            break;
        case FolderValue::FolderByVariable:
            StoreFolderText("%TESSALY_LUMORA_HOME%", value.type);
            break;
        case FolderValue::Empty:
            StoreFolder(value.type, "", 0);
            break;
        case FolderValue::Number:
            StoreFolder(value.type, &number, sizeof number);
            break;
    }
    ASSERT_TRUE(PressCameraSettings());
    SetEnvironmentVariableA("TESSALY_LUMORA_HOME", nullptr);
    const std::vector<Start> starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    ExpectStartedFrom(starts[0], value.usesFolder ? home : decoy);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FolderValueTest,
    ::testing::Values(FolderValue{"String", REG_SZ, FolderValue::Folder, true},
                      FolderValue{"StringEndingInASeparator", REG_SZ, FolderValue::FolderWithSlash, true},
                      FolderValue{"ExpandableString", REG_EXPAND_SZ, FolderValue::FolderByVariable, true},
                      FolderValue{"ExpandableStringWithoutVariables", REG_EXPAND_SZ, FolderValue::Folder, true},
                      FolderValue{"EmptyString", REG_SZ, FolderValue::Empty, false},
                      FolderValue{"BinaryHoldingTheFolder", REG_BINARY, FolderValue::Folder, false},
                      FolderValue{"StringList", REG_MULTI_SZ, FolderValue::Folder, false},
                      FolderValue{"Number", REG_DWORD, FolderValue::Number, false}),
    [](const ::testing::TestParamInfo<FolderValue>& info) { return std::string(info.param.what); });

// Each allocation of a press failed in turn, the folder configured and the
// decoy where a program asked for by name is found: the decoy never starts.
// Only the key path's copy, which the key keeps but does not use, may fail
// without stopping the start from the folder.
struct FailedAllocation {
    const char* what;
    DWORD type;
    std::size_t nth;  // counted from the press: the key object is the first
    bool startsFromTheFolder;
};

void PrintTo(const FailedAllocation& value, std::ostream* out) { *out << value.what; }

class FailedAllocationTest : public CompanionLaunchTest, public ::testing::WithParamInterface<FailedAllocation> {
protected:
    // A second decoy beside the test program, the host here: the first place
    // the shell looks for a program asked for by name. Only tests holding
    // the dialog tests' lock start "Lumora.exe", so none of them meets it.
    void SetUp() override {
        CompanionLaunchTest::SetUp();
        ASSERT_TRUE(CopyFileA((decoy + "\\Lumora.exe").c_str(), besideHost.c_str(), FALSE)) << besideHost;
    }
    void TearDown() override {
        DeleteFileA(besideHost.c_str());
        CompanionLaunchTest::TearDown();
    }
    const std::string besideHost = PluginUnderTest::BesideTestProgram("Lumora.exe");
};

TEST_P(FailedAllocationTest, NothingButTheConfiguredProgramIsEverStarted) {
    const FailedAllocation& failure = GetParam();
    SetEnvironmentVariableA("TESSALY_LUMORA_HOME", home.c_str());
    StoreFolderText(failure.type == REG_SZ ? home : "%TESSALY_LUMORA_HOME%", failure.type);
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    g_shellOwners.clear();
    void* real =
        PatchImport(plugin.Module(), "SHELL32.dll", "ShellExecuteA", reinterpret_cast<void*>(&RecordShellExecute));
    ASSERT_NE(real, nullptr);
    if (real != reinterpret_cast<void*>(&RecordShellExecute))
        g_realShellExecute = reinterpret_cast<decltype(&ShellExecuteA)>(real);

    HostWindow host(10, 20, 300, 200);
    bool stayedOpen = false;
    DialogRun run = RunDialog(plugin, host.Handle(), 0, [&](HWND dialog) {
        spy.FailAllocation(failure.nth);
        PressButton(dialog, 1000);
        if (failure.startsFromTheFolder) WaitFor([&] { return !Starts().empty(); }, 20000);
        stayedOpen = Settle(dialog);
    });
    SetEnvironmentVariableA("TESSALY_LUMORA_HOME", nullptr);
    EXPECT_TRUE(stayedOpen) << "nothing started is as silent as a failed start";
    EXPECT_EQ(run.status, DCP_OK);
    EXPECT_TRUE(spy.FailureHappened());
    EXPECT_EQ(spy.LiveBlocks(), 0u);
    const std::vector<Start> starts = Starts();
    if (failure.startsFromTheFolder) {
        ASSERT_EQ(starts.size(), 1u);
        ExpectStartedFrom(starts[0], home);
    } else {
        // The shell was never asked, so no start can still be on its way.
        EXPECT_TRUE(g_shellOwners.empty());
        EXPECT_TRUE(starts.empty()) << starts[0].program;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachInTurn, FailedAllocationTest,
    ::testing::Values(FailedAllocation{"KeyObject", REG_SZ, 1, false}, FailedAllocation{"KeyPathCopy", REG_SZ, 2, true},
                      FailedAllocation{"Value", REG_SZ, 3, false}, FailedAllocation{"ValueCopy", REG_SZ, 4, false},
                      FailedAllocation{"ProgramPath", REG_SZ, 5, false},
                      FailedAllocation{"ExpandableValue", REG_EXPAND_SZ, 3, false},
                      FailedAllocation{"ExpandableValueCopy", REG_EXPAND_SZ, 4, false},
                      FailedAllocation{"Expansion", REG_EXPAND_SZ, 5, false},
                      FailedAllocation{"ExpandedProgramPath", REG_EXPAND_SZ, 6, false}),
    [](const ::testing::TestParamInfo<FailedAllocation>& info) { return std::string(info.param.what); });

TEST_F(CompanionLaunchTest, LaunchReleasesEverythingItAllocates) {
    StoreFolderText(home);
    MallocSpy spy;
    ASSERT_TRUE(spy.Registered());
    ASSERT_TRUE(PressCameraSettings());
    EXPECT_GE(spy.Allocations(), 4u) << "key object, path copy, value, folder, program path";
    EXPECT_EQ(spy.LiveBlocks(), 0u);
    EXPECT_EQ(spy.DoubleReleases(), 0u);
}

TEST_F(CompanionLaunchTest, ProgramMissingFromTheFolderIsNotLookedForElsewhere) {
    StoreFolderText(home);
    ASSERT_TRUE(DeleteFileA((home + "\\Lumora.exe").c_str()));
    HostWindow host(10, 20, 300, 200);
    bool stayedOpen = false;
    DialogRun run = RunDialog(plugin, host.Handle(), 0, [&](HWND dialog) {
        PressButton(dialog, 1000);
        stayedOpen = Settle(dialog);
    });
    EXPECT_TRUE(stayedOpen) << "a failed start is silent";
    EXPECT_EQ(run.status, DCP_OK);
    Sleep(1000);  // a wrongly started decoy would have recorded by now
    EXPECT_TRUE(Starts().empty());
}

}  // namespace
