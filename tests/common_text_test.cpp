// The shared conversions and system error texts of common/, in process.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "system_error_text.h"
#include "text_encoding.h"

namespace {

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::wstring wide;
};

// A character of each UTF-8 length, a pair of surrogates among them.
const Utf8Case kUtf8Cases[] = {
    {"empty", "", L""},
    {"ascii", "IMG_0001.JPG", L"IMG_0001.JPG"},
    {"two_bytes", "caf\xC3\xA9", L"caf\u00E9"},
    {"three_bytes", "\xE5\x86\x99\xE7\x9C\x9F", L"\u5199\u771F"},
    {"four_bytes", "x\xF0\x9F\x93\xB7y", L"x\xD83D\xDCF7y"},
    {"inner_nul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, ConvertsBothWays) {
    EXPECT_EQ(common::WideFromUtf8(GetParam().utf8), GetParam().wide);
    EXPECT_EQ(common::Utf8FromWide(GetParam().wide), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8Test, ::testing::ValuesIn(kUtf8Cases),
                         [](const ::testing::TestParamInfo<Utf8Case>& info) { return info.param.name; });

TEST(Utf8FromWideTest, ReadsToTheTerminatorOrTheGivenLength) {
    EXPECT_EQ(common::Utf8FromWide(L"caf\u00E9"), "caf\xC3\xA9");
    EXPECT_EQ(common::Utf8FromWide(L"caf\u00E9 au lait", 4), "caf\xC3\xA9");
    EXPECT_EQ(common::Utf8FromWide(static_cast<const wchar_t*>(nullptr)), "");
}

// ASCII is the same in every ANSI code page, so these hold in any locale.
TEST(AnsiTest, AsciiPassesThroughEveryConversion) {
    EXPECT_EQ(common::WideFromAnsi("IMG_0001.JPG"), L"IMG_0001.JPG");
    EXPECT_EQ(common::AnsiFromWide(L"IMG_0001.JPG"), "IMG_0001.JPG");
    EXPECT_EQ(common::Utf8FromAnsi("IMG_0001.JPG"), "IMG_0001.JPG");
    EXPECT_EQ(common::AnsiFromUtf8("IMG_0001.JPG"), "IMG_0001.JPG");
    EXPECT_EQ(common::Utf8FromAnsi(nullptr), "");
}

TEST(AnsiTest, WhatTheCodePageCannotHoldBecomesItsDefaultCharacter) {
    // No ANSI code page holds both Greek and Hangul.
    const std::string ansi = common::AnsiFromUtf8("\xCE\xA9\xED\x95\x9C");
    EXPECT_NE(ansi.find('?'), std::string::npos) << ansi;
}

TEST(SystemErrorTextTest, TheSystemTextReadsAsAClauseWithTheNumber) {
    const std::wstring text = common::WideSystemErrorText(ERROR_ACCESS_DENIED);
    const std::wstring suffix = L" (Windows error 5)";
    ASSERT_GT(text.size(), suffix.size());
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
    const wchar_t last = text[text.size() - suffix.size() - 1];
    EXPECT_TRUE(last != L'.' && last != L'\n' && last != L'\r' && last != L' ') << std::wstring(1, last);
}

TEST(SystemErrorTextTest, ACodeWithoutTextIsTheNumberAlone) {
    // The customer bit: no system message has it.
    EXPECT_EQ(common::WideSystemErrorText(0x20001234), L"Windows error 536875572");
    EXPECT_EQ(common::SystemErrorText(0x20001234), "Windows error 536875572");
}

TEST(SystemErrorTextTest, TheUtf8FormIsTheWideOneConverted) {
    EXPECT_EQ(common::SystemErrorText(ERROR_FILE_NOT_FOUND),
              common::Utf8FromWide(common::WideSystemErrorText(ERROR_FILE_NOT_FOUND)));
}

}  // namespace
