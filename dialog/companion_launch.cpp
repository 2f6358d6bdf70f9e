#include "dialog/companion_launch.h"

#include <cstring>
#include <utility>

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

CompanionFolder FolderFromValue(const BYTE* bytes, DWORD size, DWORD type) noexcept {
    using State = CompanionFolder::State;
    CompanionFolder result;
    if (bytes == nullptr || (type != REG_SZ && type != REG_EXPAND_SZ)) return result;
    // The registry hands back what was stored: the terminator may be missing.
    const char* text = reinterpret_cast<const char*>(bytes);
    const std::size_t length = strnlen(text, size);
    if (length == 0) return result;
    UniqueTaskMem<char> folder(AllocateRecords<char>(length + 1));
    if (!folder) {
        result.state = State::Unusable;
        return result;
    }
    std::memcpy(folder.Get(), text, length);
    folder.Get()[length] = '\0';
    if (type == REG_EXPAND_SZ) {
        folder = Expanded(folder.Get());
        if (!folder) {
            result.state = State::Unusable;
            return result;
        }
        if (folder.Get()[0] == '\0') return result;
    }
    result.state = State::Folder;
    result.folder = std::move(folder);
    return result;
}

void LaunchCompanion(HWND owner, const CompanionLaunchCalls& calls) noexcept {
    using State = CompanionFolder::State;
    const RegistryKeyPtr key = calls.openPlugInsKey();
    if (!key) return;  // no memory for the key object
    DWORD size = 0;
    DWORD type = REG_NONE;
    bool noMemory = false;
    const UniqueTaskMem<BYTE> value = key->QueryValue(kFolderValue, &size, &type, &noMemory);
    if (noMemory) return;
    const CompanionFolder folder = FolderFromValue(value.Get(), size, type);
    switch (folder.state) {
        case State::NotConfigured:
            calls.shellExecute(owner, "open", kCompanionProgram, nullptr, nullptr, SW_SHOW);
            return;
        case State::Unusable:
            return;
        case State::Folder:
            break;
    }
    const UniqueTaskMem<char> program = JoinPath(folder.folder.Get(), kCompanionProgram);
    if (!program) return;
    calls.shellExecute(owner, "open", program.Get(), nullptr, folder.folder.Get(), SW_SHOW);
}

}  // namespace tessaly
