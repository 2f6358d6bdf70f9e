// The module's version record and descriptive strings, read as Windows reads
// them from the built file.
#include <windows.h>
#include <winver.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "plugin_under_test.h"
#include "unique_owner.h"

namespace {

class VersionRecord : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = PluginUnderTest::BesideTestProgram("Tessaly.tpx");
        DWORD handle = 0;
        DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
        ASSERT_GT(size, 0u);
        data.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));
    }

    std::string Value(const char* name) {
        std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
        char* text = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(data.data(), query.c_str(), reinterpret_cast<void**>(&text), &length)) return "<missing>";
        return std::string(text);
    }

    std::vector<char> data;
};

TEST_F(VersionRecord, FixedPartIsVersion1_0_0_26ForAWin32Dll) {
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x0000001Au);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x0000001Au);
    EXPECT_EQ(fixed->dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

// Wherever the version record writes the number, it is project(VERSION)'s.
TEST_F(VersionRecord, FollowsTheProjectVersion) {
    unsigned v[4] = {};
    ASSERT_EQ(std::sscanf(TESSALY_PROJECT_VERSION, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]), 4)
        << TESSALY_PROJECT_VERSION;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    for (DWORD ms : {fixed->dwFileVersionMS, fixed->dwProductVersionMS}) {
        EXPECT_EQ(HIWORD(ms), v[0]);
        EXPECT_EQ(LOWORD(ms), v[1]);
    }
    for (DWORD ls : {fixed->dwFileVersionLS, fixed->dwProductVersionLS}) {
        EXPECT_EQ(HIWORD(ls), v[2]);
        EXPECT_EQ(LOWORD(ls), v[3]);
    }
    const std::string text =
        std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " + std::to_string(v[2]) + ", " + std::to_string(v[3]);
    EXPECT_EQ(Value("FileVersion"), text);
    EXPECT_EQ(Value("ProductVersion"), text);
}

TEST_F(VersionRecord, TranslationIsUsEnglishUnicode) {
    WORD* translation = nullptr;
    UINT length = 0;
    ASSERT_TRUE(
        VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);
}

TEST_F(VersionRecord, NamedEntries) {
    EXPECT_EQ(Value("FileVersion"), "1, 0, 0, 26");
    EXPECT_EQ(Value("ProductVersion"), "1, 0, 0, 26");
    EXPECT_EQ(Value("FileDescription"), "Tessaly");
    EXPECT_EQ(Value("InternalName"), "Tessaly");
    EXPECT_EQ(Value("ProductName"), "Tessaly");
    EXPECT_EQ(Value("OriginalFilename"), "Tessaly.tpx");
    for (const char* empty : {"Comments", "LegalTrademarks", "PrivateBuild", "SpecialBuild"})
        EXPECT_EQ(Value(empty), "") << empty;
    EXPECT_NE(Value("CompanyName"), "<missing>");
    EXPECT_NE(Value("LegalCopyright"), "<missing>");
}

TEST(ModuleStrings, DescriptiveStringsInUsEnglish) {
    const common::UniqueModule owned(
        LoadLibraryExA(PluginUnderTest::BesideTestProgram("Tessaly.tpx").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    ASSERT_TRUE(owned);
    const HMODULE module = owned.Get();
    struct {
        UINT id;
        const char* text;
    } const strings[] = {
        {0, " "}, {100, "Digita Supported Camera"}, {114, "Digita Supported Camera"}, {120, "About Tessaly"}};
    for (const auto& s : strings) {
        char text[64] = {};
        EXPECT_GT(LoadStringA(module, s.id, text, sizeof text), 0) << s.id;
        EXPECT_STREQ(text, s.text) << s.id;
    }
    char text[64] = "unchanged";
    EXPECT_EQ(LoadStringA(module, 205, text, sizeof text), 0) << "there is no string 205";
    // Every string block is US English.
    for (UINT block : {1u, 7u, 8u, 13u, 14u}) {
        HRSRC found =
            FindResourceExA(module, RT_STRING, MAKEINTRESOURCEA(block), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
        EXPECT_NE(found, nullptr) << "string block " << block;
    }
}

}  // namespace
