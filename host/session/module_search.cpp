#include "module_search.h"

#include <cstring>
#include <set>
#include <vector>

#include "system_error_text.h"
#include "text_encoding.h"
#include "unique_owner.h"

namespace {

// The folder added to the search, and what named it, for the messages.
std::string g_searchFolder;
std::string g_searchFolderSource;

std::wstring FolderOf(const std::wstring& path) {
    const std::wstring::size_type slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring FileNameOf(const std::wstring& path) {
    const std::wstring::size_type slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring FullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4] = {};
    const DWORD length = GetFullPathNameW(path.c_str(), sizeof full / sizeof full[0], full, nullptr);
    return length == 0 || length >= sizeof full / sizeof full[0] ? path : std::wstring(full, length);
}

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The DLL names a PE file imports, read from the file itself, so that
// nothing is loaded or run to find them.
std::vector<std::string> ImportedNames(const std::wstring& path) {
    std::vector<std::string> names;
    const common::UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return names;
    std::vector<unsigned char> image;
    const DWORD size = GetFileSize(file.Get(), nullptr);
    if (size != INVALID_FILE_SIZE && size < (64u << 20)) {
        image.resize(size);
        DWORD read = 0;
        if (!ReadFile(file.Get(), image.data(), size, &read, nullptr) || read != size) image.clear();
    }

    auto fits = [&](size_t offset, size_t length) { return offset <= image.size() && length <= image.size() - offset; };
    IMAGE_DOS_HEADER dos;
    if (!fits(0, sizeof dos)) return names;
    std::memcpy(&dos, image.data(), sizeof dos);
    IMAGE_NT_HEADERS32 nt;
    const size_t ntOffset = static_cast<size_t>(dos.e_lfanew);
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || !fits(ntOffset, sizeof nt)) return names;
    std::memcpy(&nt, image.data() + ntOffset, sizeof nt);
    if (nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC ||
        nt.OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
        return names;
    const size_t sectionsOffset =
        ntOffset + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
    std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
    if (!fits(sectionsOffset, sections.size() * sizeof(IMAGE_SECTION_HEADER))) return names;
    std::memcpy(sections.data(), image.data() + sectionsOffset, sections.size() * sizeof(IMAGE_SECTION_HEADER));
    auto fileOffset = [&](DWORD rva, size_t* offset) {
        for (const IMAGE_SECTION_HEADER& section : sections) {
            const DWORD extent = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (rva >= section.VirtualAddress && rva - section.VirtualAddress < extent) {
                *offset = section.PointerToRawData + (rva - section.VirtualAddress);
                return true;
            }
        }
        return false;
    };

    size_t descriptor = 0;
    if (!fileOffset(nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress, &descriptor))
        return names;
    for (;; descriptor += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR entry;
        if (!fits(descriptor, sizeof entry)) break;
        std::memcpy(&entry, image.data() + descriptor, sizeof entry);
        size_t nameOffset = 0;
        if (entry.Name == 0 || !fileOffset(entry.Name, &nameOffset) || !fits(nameOffset, 1)) break;
        const char* name = reinterpret_cast<const char*>(image.data() + nameOffset);
        names.emplace_back(name, strnlen(name, image.size() - nameOffset));
    }
    return names;
}

// Where the loader would find `name` for a module in `moduleFolder`: an
// already loaded module, the module's folder, the added folder, the system's.
std::wstring Locate(const std::wstring& name, const std::wstring& moduleFolder) {
    if (HMODULE loaded = GetModuleHandleW(name.c_str())) {
        wchar_t path[MAX_PATH * 4] = {};
        const DWORD length = GetModuleFileNameW(loaded, path, sizeof path / sizeof path[0]);
        return std::wstring(path, length);
    }
    std::vector<std::wstring> folders = {moduleFolder, common::WideFromUtf8(g_searchFolder)};
    wchar_t system[MAX_PATH] = {};
    if (GetSystemDirectoryW(system, MAX_PATH)) folders.push_back(system);
    if (GetWindowsDirectoryW(system, MAX_PATH)) folders.push_back(system);
    for (const std::wstring& folder : folders) {
        if (folder.empty()) continue;
        const std::wstring candidate = folder + L"\\" + name;
        if (IsFile(candidate)) return candidate;
    }
    wchar_t found[MAX_PATH * 4] = {};
    const DWORD length = SearchPathW(nullptr, name.c_str(), nullptr, sizeof found / sizeof found[0], found, nullptr);
    return length == 0 || length >= sizeof found / sizeof found[0] ? std::wstring() : std::wstring(found, length);
}

// The first DLL in `path`'s import tree that cannot be found, with the chain
// of modules that lead to it ("DIGITACAM.dll needs X.dll").
bool FindMissing(const std::wstring& path, std::set<std::wstring>* seen, std::vector<std::string>* chain) {
    for (const std::string& imported : ImportedNames(path)) {
        const std::wstring name = common::WideFromUtf8(imported);
        std::wstring key = name;
        if (!key.empty()) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
        if (!seen->insert(key).second) continue;
        const std::wstring where = Locate(name, FolderOf(path));
        if (where.empty()) {
            chain->push_back(imported);
            return true;
        }
        if (GetModuleHandleW(name.c_str()) != nullptr) continue;
        chain->push_back(imported);
        if (FindMissing(where, seen, chain)) return true;
        chain->pop_back();
    }
    return false;
}

std::string SearchedPlaces(const std::wstring& moduleFolder) {
    std::string places = "beside it in " + common::Utf8FromWide(moduleFolder.c_str());
    if (!g_searchFolder.empty()) places += ", in " + g_searchFolder + " (" + g_searchFolderSource + ")";
    return places + " or in the system folders";
}

}  // namespace

bool UseLibraryFolder(const std::string& folder, std::string* why) {
    const std::wstring full = FullPath(common::WideFromUtf8(folder));
    const std::wstring library = full + L"\\" + kCameraLibraryName;
    g_searchFolder = common::Utf8FromWide(full.c_str());
    g_searchFolderSource = "--library-dir";
    if (!IsFile(library)) {
        *why = "--library-dir " + folder + ": there is no " + common::Utf8FromWide(kCameraLibraryName) + " in " +
               g_searchFolder + "; name the folder that holds the camera library";
        return false;
    }
    SetDllDirectoryW(full.c_str());
    // Held for the life of the process: the plug-in, loaded next, binds to it.
    if (LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) == nullptr) {
        *why = LoadFailureText(common::Utf8FromWide(library.c_str()), GetLastError());
        return false;
    }
    return true;
}

void UseCameraSoftwareFolder() {
    // Whatever the registry says, the current folder is no place to load a
    // camera library from: an empty folder takes it out of the search.
    SetDllDirectoryW(L"");
    common::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Wrenfield\\PlugIns", 0, KEY_QUERY_VALUE, key.Receive()) !=
        ERROR_SUCCESS)
        return;
    wchar_t value[MAX_PATH * 2] = {};
    DWORD type = 0, size = sizeof value - sizeof(wchar_t);
    const LONG status = RegQueryValueExW(key.Get(), L"PIFolder", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return;
    std::wstring folder(value, size / sizeof(wchar_t));
    while (!folder.empty() && folder.back() == L'\0') folder.pop_back();
    if (type == REG_EXPAND_SZ) {
        wchar_t expanded[MAX_PATH * 2] = {};
        const DWORD length = ExpandEnvironmentStringsW(folder.c_str(), expanded, sizeof expanded / sizeof expanded[0]);
        if (length > 0 && length <= sizeof expanded / sizeof expanded[0]) folder = expanded;
    }
    if (folder.empty()) return;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        g_searchFolder = common::Utf8FromWide(folder.c_str());
        g_searchFolderSource = "the camera software's folder from PIFolder, which is not there";
        return;
    }
    // Also takes the current folder out of the search, which a host should
    // never have loaded a camera library from anyway.
    if (!SetDllDirectoryW(folder.c_str())) return;
    g_searchFolder = common::Utf8FromWide(folder.c_str());
    g_searchFolderSource = "the camera software's folder, from PIFolder";
}

std::string LoadFailureText(const std::string& path, DWORD code) {
    const std::wstring wide = FullPath(common::WideFromUtf8(path));
    const std::string shown = common::Utf8FromWide(wide.c_str());
    if (!IsFile(wide)) {
        return "cannot load " + shown +
               ": there is no such file; build it first (scripts/build.sh), or name it "
               "with --module PATH";
    }
    std::set<std::wstring> seen;
    std::vector<std::string> chain;
    if (code == ERROR_MOD_NOT_FOUND && FindMissing(wide, &seen, &chain)) {
        std::string needs;
        for (size_t i = 0; i < chain.size(); ++i) needs += (i == 0 ? " needs " : ", which needs ") + chain[i];
        const std::string missing = chain.back();
        if (lstrcmpiW(common::WideFromUtf8(missing).c_str(), kCameraLibraryName) == 0) {
            return "cannot load " + shown + ": it" + needs + ", the camera library, which is not " +
                   SearchedPlaces(FolderOf(wide)) + "; install the camera's software, or name the folder that holds " +
                   missing + " with --library-dir DIR";
        }
        return "cannot load " + shown + ": it" + needs + ", which is not " + SearchedPlaces(FolderOf(wide)) + "; put " +
               missing + " beside " + common::Utf8FromWide(FileNameOf(wide).c_str()) +
               " or name its folder with --library-dir DIR";
    }
    return "cannot load " + shown + ": " + common::SystemErrorText(code);
}

bool LoadedCameraLibrary(std::string* path, std::string* version) {
    HMODULE library = GetModuleHandleW(kCameraLibraryName);
    if (library == nullptr) return false;
    wchar_t file[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(library, file, sizeof file / sizeof file[0]);
    *path = common::Utf8FromWide(file, static_cast<int>(length));
    version->clear();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    if (size == 0) return true;
    std::vector<unsigned char> record(size);
    if (!GetFileVersionInfoW(file, 0, size, record.data())) return true;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    if (VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedLength) && fixed != nullptr &&
        fixedLength >= sizeof *fixed) {
        *version = "version " + std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                   std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                   std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                   std::to_string(LOWORD(fixed->dwFileVersionLS));
    }
    struct Translation {
        WORD language, codePage;
    }* translations = nullptr;
    UINT translationsLength = 0;
    if (VerQueryValueW(record.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                       &translationsLength) &&
        translations != nullptr && translationsLength >= sizeof *translations) {
        wchar_t language[16];
        const wchar_t* digits = L"0123456789abcdef";
        const DWORD pair = (DWORD{translations->language} << 16) | translations->codePage;
        for (int i = 0; i < 8; ++i) language[i] = digits[(pair >> (28 - 4 * i)) & 0xf];
        language[8] = L'\0';
        for (const wchar_t* field : {L"FileDescription", L"CompanyName"}) {
            const std::wstring key = std::wstring(L"\\StringFileInfo\\") + language + L"\\" + field;
            wchar_t* text = nullptr;
            UINT textLength = 0;
            if (VerQueryValueW(record.data(), key.c_str(), reinterpret_cast<void**>(&text), &textLength) &&
                text != nullptr && textLength > 1)
                *version += (version->empty() ? "" : ", ") + common::Utf8FromWide(text);
        }
    }
    if (version->empty()) *version = "a version record with no version";
    return true;
}
