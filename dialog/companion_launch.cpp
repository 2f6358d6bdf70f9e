#include "dialog/companion_launch.h"

#include <cstring>

namespace tessaly {
namespace {

RegistryKeyPtr OpenSystemPlugInsKey() noexcept { return NewRegistryKey(HKEY_LOCAL_MACHINE, kPlugInsKey); }

// `text` with its environment references expanded, or null.
UniqueTaskMem<char> Expanded(const char* text) noexcept {
    // The ANSI form may ask for one byte more than the size it reported, so
    // the buffer gets one spare.
    const DWORD needed = ExpandEnvironmentStringsA(text, nullptr, 0);
    if (needed == 0) return {};
    const DWORD capacity = needed + 1;
    UniqueTaskMem<char> expanded(AllocateRecords<char>(capacity));
    if (!expanded) return {};
    const DWORD written = ExpandEnvironmentStringsA(text, expanded.Get(), capacity);
    if (written == 0 || written > capacity) return {};
    return expanded;
}

// `folder` + "\" + `file`, without doubling a separator the folder already
// ends in, or null when there is no memory. The last character is found with
// CharPrevA: in a double-byte code page a trail byte can equal '\'.
UniqueTaskMem<char> JoinPath(const char* folder, const char* file) noexcept {
    const std::size_t folderLength = std::strlen(folder);
    const char* last = CharPrevA(folder, folder + folderLength);
    const bool endsInSeparator = last + 1 == folder + folderLength && (*last == '\\' || *last == '/');
    const std::size_t separator = endsInSeparator ? 0 : 1;
    const std::size_t fileLength = std::strlen(file);
    UniqueTaskMem<char> path(AllocateRecords<char>(folderLength + separator + fileLength + 1));
    if (!path) return {};
    std::memcpy(path.Get(), folder, folderLength);
    if (separator != 0) path.Get()[folderLength] = '\\';
    std::memcpy(path.Get() + folderLength + separator, file, fileLength + 1);
    return path;
}

}  // namespace

const CompanionLaunchCalls& SystemCompanionLaunchCalls() noexcept {
    static const CompanionLaunchCalls calls{&OpenSystemPlugInsKey, &::ShellExecuteA};
    return calls;
}

UniqueTaskMem<char> CompanionFolder(const BYTE* bytes, DWORD size, DWORD type) noexcept {
    if (bytes == nullptr || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    // The registry hands back what was stored: the terminator may be missing.
    const char* text = reinterpret_cast<const char*>(bytes);
    const std::size_t length = strnlen(text, size);
    if (length == 0) return {};
    UniqueTaskMem<char> folder(AllocateRecords<char>(length + 1));
    if (!folder) return {};
    std::memcpy(folder.Get(), text, length);
    folder.Get()[length] = '\0';
    if (type == REG_SZ) return folder;

    UniqueTaskMem<char> expanded = Expanded(folder.Get());
    if (!expanded || expanded.Get()[0] == '\0') return {};
    return expanded;
}

// A folder that is not configured and one that cannot be used (the key
// object, the value, its copy, its expansion or the program's path could not
// be had) are treated alike: "Lumora.exe" is asked for by name with no
// working folder, and the shell looks for it as for any program started by
// name.
void LaunchCompanion(HWND owner, const CompanionLaunchCalls& calls) noexcept {
    const RegistryKeyPtr key = calls.openPlugInsKey();
    UniqueTaskMem<char> folder;
    if (key) {
        DWORD size = 0;
        DWORD type = REG_NONE;
        const UniqueTaskMem<BYTE> value = key->QueryValue(kFolderValue, &size, &type);
        folder = CompanionFolder(value.Get(), size, type);
    }
    UniqueTaskMem<char> program;
    if (folder) program = JoinPath(folder.Get(), kCompanionProgram);

    if (!program) {
        calls.shellExecute(owner, "open", kCompanionProgram, nullptr, nullptr, SW_SHOW);
        return;
    }
    calls.shellExecute(owner, "open", program.Get(), nullptr, folder.Get(), SW_SHOW);
}

}  // namespace tessaly
