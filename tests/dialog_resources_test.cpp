// Dialog template 101 and icon group 102, read byte for byte from the built
// module as Windows reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "plugin_under_test.h"
#include "unique_owner.h"

namespace {

constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr WORD kButtonClass = 0x0080;
constexpr WORD kStaticClass = 0x0082;
constexpr WORD kNoId = 0xFFFF;

// A resource of the module, loaded as data (nothing of it runs).
class ModuleResources : public ::testing::Test {
protected:
    void SetUp() override {
        owned.Reset(LoadLibraryExA(PluginUnderTest::BesideTestProgram("Tessaly.tpx").c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE));
        module = owned.Get();
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        module = nullptr;
        owned.Reset();
    }

    std::vector<BYTE> Resource(LPCSTR type, WORD id) {
        HRSRC found = FindResourceExA(module, type, MAKEINTRESOURCEA(id), kEnglishUs);
        if (found == nullptr) return {};
        HGLOBAL loaded = LoadResource(module, found);
        const auto* bytes = static_cast<const BYTE*>(LockResource(loaded));
        if (bytes == nullptr) return {};
        return std::vector<BYTE>(bytes, bytes + SizeofResource(module, found));
    }

    common::UniqueModule owned;
    HMODULE module = nullptr;
};

// A string or an ordinal, as template fields store them.
struct NameOrOrdinal {
    bool isOrdinal = false;
    WORD ordinal = 0;
    std::wstring text;
};

// Reads a classic (not extended) dialog template front to back.
class TemplateReader {
public:
    explicit TemplateReader(const std::vector<BYTE>& bytes) : bytes_(bytes) {}

    bool Failed() const { return failed_; }
    std::size_t Position() const { return pos_; }

    WORD Word() {
        WORD value = 0;
        Take(&value, sizeof value);
        return value;
    }
    DWORD DWord() {
        DWORD value = 0;
        Take(&value, sizeof value);
        return value;
    }
    int16_t Short() { return static_cast<int16_t>(Word()); }

    std::wstring Text() {
        std::wstring text;
        for (WORD c = Word(); c != 0 && !failed_; c = Word()) text.push_back(static_cast<wchar_t>(c));
        return text;
    }

    NameOrOrdinal Name() {
        NameOrOrdinal name;
        const WORD first = Word();
        if (first == 0xFFFF) {
            name.isOrdinal = true;
            name.ordinal = Word();
        } else if (first != 0) {
            name.text.push_back(static_cast<wchar_t>(first));
            name.text += Text();
        }
        return name;
    }

    // Items start on DWORD boundaries from the template's start.
    void Align() { pos_ = (pos_ + 3) & ~static_cast<std::size_t>(3); }

private:
    void Take(void* out, std::size_t size) {
        if (pos_ + size > bytes_.size()) {
            failed_ = true;
            return;
        }
        std::memcpy(out, bytes_.data() + pos_, size);
        pos_ += size;
    }

    const std::vector<BYTE>& bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

struct ControlItem {
    DWORD style = 0;
    DWORD exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    NameOrOrdinal windowClass;
    NameOrOrdinal text;
    WORD extraBytes = 0;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    WORD itemCount = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    NameOrOrdinal menu;
    NameOrOrdinal windowClass;
    std::wstring caption;
    WORD pointSize = 0;
    std::wstring face;
    std::vector<ControlItem> items;
    std::size_t bytesRead = 0;
    bool failed = false;
};

DialogTemplate ParseTemplate(const std::vector<BYTE>& bytes) {
    TemplateReader in(bytes);
    DialogTemplate t;
    t.style = in.DWord();
    t.exStyle = in.DWord();
    t.itemCount = in.Word();
    t.x = in.Short();
    t.y = in.Short();
    t.cx = in.Short();
    t.cy = in.Short();
    t.menu = in.Name();
    t.windowClass = in.Name();
    t.caption = in.Text();
    if (t.style & DS_SETFONT) {
        t.pointSize = in.Word();
        t.face = in.Text();
    }
    for (WORD i = 0; i < t.itemCount && !in.Failed(); ++i) {
        in.Align();
        ControlItem item;
        item.style = in.DWord();
        item.exStyle = in.DWord();
        item.x = in.Short();
        item.y = in.Short();
        item.cx = in.Short();
        item.cy = in.Short();
        item.id = in.Word();
        item.windowClass = in.Name();
        item.text = in.Name();
        item.extraBytes = in.Word();
        t.items.push_back(item);
    }
    t.bytesRead = in.Position();
    t.failed = in.Failed();
    return t;
}

class DialogTemplateTest : public ModuleResources {
protected:
    void SetUp() override {
        ModuleResources::SetUp();
        const std::vector<BYTE> bytes = Resource(RT_DIALOG, 101);
        ASSERT_FALSE(bytes.empty()) << "no dialog 101 in US English";
        size = bytes.size();
        dialog = ParseTemplate(bytes);
        ASSERT_FALSE(dialog.failed) << "template ends early";
    }
    DialogTemplate dialog;
    std::size_t size = 0;
};

TEST_F(DialogTemplateTest, HeaderIsTheModalGeneralDialog) {
    EXPECT_EQ(dialog.style, 0x80C800C0u);  // WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_SETFONT
    EXPECT_EQ(dialog.style & (DS_CENTER | DS_ABSALIGN), 0u);
    EXPECT_EQ(dialog.exStyle, 0u);
    EXPECT_EQ(dialog.itemCount, 6);
    EXPECT_EQ(dialog.x, 0);
    EXPECT_EQ(dialog.y, 0);
    EXPECT_EQ(dialog.cx, 261);
    EXPECT_EQ(dialog.cy, 154);
    EXPECT_FALSE(dialog.menu.isOrdinal);
    EXPECT_TRUE(dialog.menu.text.empty()) << "no menu";
    EXPECT_FALSE(dialog.windowClass.isOrdinal);
    EXPECT_TRUE(dialog.windowClass.text.empty()) << "the standard dialog class";
    EXPECT_EQ(dialog.caption, L"General");
    EXPECT_EQ(dialog.pointSize, 8);
    EXPECT_EQ(dialog.face, L"MS Sans Serif");
    EXPECT_LE(dialog.bytesRead, size);
    EXPECT_GE(dialog.bytesRead + 3, size) << "bytes after the last control";
}

struct ExpectedControl {
    const char* what;
    WORD windowClass;
    WORD id;
    const wchar_t* text;  // null: the icon's ordinal
    DWORD style;
    int16_t x, y, cx, cy;
};

const ExpectedControl kControls[] = {
    {"group box", kButtonClass, kNoId, L"Plug-in for Digita Enabled Cameras", 0x50000107, 7, 7, 247, 140},
    {"notice line", kStaticClass, kNoId, L"Tessaly 1.0.0.26", 0x50020001, 89, 76, 72, 8},
    {"platform icon", kStaticClass, kNoId, nullptr, 0x50000003, 114, 25, 21, 20},
    {"platform name", kStaticClass, kNoId, L"Digita Enabled Camera", 0x50020000, 88, 47, 73, 8},
    {"Camera Settings", kButtonClass, 1000, L"Camera Settings", 0x50010000, 16, 122, 64, 17},
    {"OK", kButtonClass, IDOK, L"OK", 0x50010000, 183, 122, 64, 17},
};

class DialogControlTest : public DialogTemplateTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(DialogControlTest, ControlInItsPlace) {
    const std::size_t index = GetParam();
    const ExpectedControl& want = kControls[index];
    ASSERT_LT(index, dialog.items.size());
    const ControlItem& item = dialog.items[index];
    EXPECT_TRUE(item.windowClass.isOrdinal) << "predefined class stored as an atom";
    EXPECT_EQ(item.windowClass.ordinal, want.windowClass);
    EXPECT_EQ(item.id, want.id);
    if (want.text == nullptr) {
        EXPECT_TRUE(item.text.isOrdinal);
        EXPECT_EQ(item.text.ordinal, 102) << "icon group 102";
    } else {
        EXPECT_FALSE(item.text.isOrdinal);
        EXPECT_EQ(item.text.text, want.text);
    }
    EXPECT_EQ(item.style, want.style);  // for the buttons: BS_PUSHBUTTON, neither the default button
    EXPECT_EQ(item.exStyle, 0u);
    EXPECT_EQ(item.x, want.x);
    EXPECT_EQ(item.y, want.y);
    EXPECT_EQ(item.cx, want.cx);
    EXPECT_EQ(item.cy, want.cy);
    EXPECT_EQ(item.extraBytes, 0);
}

INSTANTIATE_TEST_SUITE_P(InOrder, DialogControlTest, ::testing::Range<std::size_t>(0, std::size(kControls)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             std::string name = kControls[info.param].what;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return std::to_string(info.param + 1) + "_" + name;
                         });

#pragma pack(push, 2)
struct GroupIconEntry {
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(GroupIconEntry) == 14);

struct ExpectedIcon {
    BYTE size;
    WORD id;
};

TEST_F(ModuleResources, IconGroupHoldsA32And16PixelSixteenColourImage) {
    const std::vector<BYTE> group = Resource(RT_GROUP_ICON, 102);
    ASSERT_EQ(group.size(), 6 + 2 * sizeof(GroupIconEntry)) << "icon group 102 with two entries";
    WORD header[3];
    std::memcpy(header, group.data(), sizeof header);
    EXPECT_EQ(header[0], 0);
    EXPECT_EQ(header[1], 1) << "icons, not cursors";
    ASSERT_EQ(header[2], 2);

    const ExpectedIcon expected[] = {{32, 1}, {16, 2}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        GroupIconEntry entry;
        std::memcpy(&entry, group.data() + 6 + i * sizeof entry, sizeof entry);
        EXPECT_EQ(entry.width, expected[i].size);
        EXPECT_EQ(entry.height, expected[i].size);
        EXPECT_EQ(entry.colourCount, 16);
        EXPECT_EQ(entry.planes, 1);
        EXPECT_EQ(entry.bitCount, 4);
        EXPECT_EQ(entry.id, expected[i].id);

        std::vector<BYTE> image = Resource(RT_ICON, entry.id);
        // Copied out first: the packed field may sit off its alignment, and the
        // assertion takes its arguments by reference.
        const DWORD bytesInResource = entry.bytesInResource;
        ASSERT_EQ(image.size(), bytesInResource) << "icon resource " << entry.id;
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER bitmap;
        std::memcpy(&bitmap, image.data(), sizeof bitmap);
        EXPECT_EQ(bitmap.biWidth, expected[i].size);
        EXPECT_EQ(bitmap.biHeight, 2 * expected[i].size) << "colour image and mask";
        EXPECT_EQ(bitmap.biBitCount, 4);
        EXPECT_EQ(bitmap.biPlanes, 1);

        HICON icon = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000,
                                              expected[i].size, expected[i].size, LR_DEFAULTCOLOR);
        EXPECT_NE(icon, nullptr) << "Windows makes an icon of it";
        if (icon != nullptr) DestroyIcon(icon);
    }
}

}  // namespace
