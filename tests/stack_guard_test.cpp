// The module's own stack protection: a protected function whose local array
// is overrun ends the process at once with STATUS_STACK_BUFFER_OVERRUN,
// running no handler of the process's (each case in a child process); and the
// loaded module's guard word is no longer the value its file holds.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "plugin_under_test.h"
#include "stack_overrun.h"

extern "C" void __stack_chk_fail();

namespace {

// What a handler exits with, should any run: the protector's end must leave
// it no chance.
constexpr UINT kAHandlerRan = 0xE0000002;

LONG WINAPI ExitFromHandler(EXCEPTION_POINTERS*) {
    TerminateProcess(GetCurrentProcess(), kAHandlerRan);
    return EXCEPTION_CONTINUE_SEARCH;
}

void InstallHandlers() {
    AddVectoredExceptionHandler(1, &ExitFromHandler);
    SetUnhandledExceptionFilter(&ExitFromHandler);
}

const auto kEndedByTheProtector = ::testing::ExitedWithCode(static_cast<int>(STATUS_STACK_BUFFER_OVERRUN));

TEST(StackProtectionTest, TheFailureRoutineEndsTheProcessWithNoHandlerRun) {
    EXPECT_EXIT(
        {
            InstallHandlers();
            __stack_chk_fail();
        },
        kEndedByTheProtector, "");
}

TEST(StackProtectionTest, AnOverrunLocalArrayEndsTheProcessBeforeItsFunctionReturns) {
    EXPECT_EQ(OverrunLocalArray(16), 'n');
    EXPECT_EXIT(
        {
            InstallHandlers();
            OverrunLocalArray(64);
        },
        kEndedByTheProtector, "");
}

// The guard's value in the file; the module gives it a value of the process's
// own when it attaches.
constexpr std::uint32_t kUnseededGuard = 0xFF0A0D00;

TEST(StackProtectionTest, TheModuleSeedsItsGuardWhenItAttaches) {
    PluginUnderTest plugin;
    ASSERT_TRUE(plugin.Load());
    const auto* base = reinterpret_cast<const unsigned char*>(plugin.Module());
    char path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameA(plugin.Module(), path, MAX_PATH), 0u);
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(file.empty()) << path;

    // Every word of the writable sections that holds the unseeded value in
    // the file: the guard alone.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    std::vector<DWORD> guardRvas;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        if ((section->Characteristics & IMAGE_SCN_MEM_WRITE) == 0) continue;
        const DWORD bytes = std::min(section->SizeOfRawData, section->Misc.VirtualSize);
        ASSERT_LE(section->PointerToRawData + bytes, file.size());
        for (DWORD offset = 0; offset + 4 <= bytes; offset += 4) {
            std::uint32_t word = 0;
            std::memcpy(&word, &file[section->PointerToRawData + offset], 4);
            if (word == kUnseededGuard) guardRvas.push_back(section->VirtualAddress + offset);
        }
    }
    ASSERT_EQ(guardRvas.size(), 1u) << "the guard's initial value in the file's writable data";
    std::uint32_t loaded = 0;
    std::memcpy(&loaded, base + guardRvas[0], 4);
    EXPECT_NE(loaded, kUnseededGuard);
    EXPECT_EQ(loaded & 0xFF, 0u) << "a string copy could write the guard back";
}

}  // namespace
