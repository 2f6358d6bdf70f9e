// Starting the companion camera-settings program "Lumora.exe" from the folder
// the registry value "PIFolder" names.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include "dialog/registry_key.h"
#include "frame/task_memory.h"

namespace tessaly {

// Where the folder is configured: a key under HKEY_LOCAL_MACHINE.
inline constexpr const char kPlugInsKey[] = "Software\\Wrenfield\\PlugIns";
inline constexpr const char kFolderValue[] = "PIFolder";
inline constexpr const char kCompanionProgram[] = "Lumora.exe";

// What the launch reaches outside the plug-in. Tests substitute both.
struct CompanionLaunchCalls {
    RegistryKeyPtr (*openPlugInsKey)() noexcept;
    decltype(&::ShellExecuteA) shellExecute;
};
const CompanionLaunchCalls& SystemCompanionLaunchCalls() noexcept;

// Asks the shell to start the companion program, owned by `owner`. With the
// folder configured, the program in that folder is started by its full path
// with the folder as working folder, so that no other "Lumora.exe" on the
// search path takes its place. Only when no folder is configured (the key or
// the value absent or unreadable, a value that is not a string, or one that
// expands to nothing) is the program asked for by name, the working folder
// left to the shell. When memory runs out before the configured folder can
// be used, nothing is started: asked for by name, the shell could start a
// different "Lumora.exe". Neither that nor a program that fails to start is
// reported.
void LaunchCompanion(HWND owner, const CompanionLaunchCalls& calls = SystemCompanionLaunchCalls()) noexcept;

// What a "PIFolder" value gives the launch.
struct CompanionFolder {
    enum class State {
        Folder,         // `folder` holds it
        NotConfigured,  // no string, or one that comes out empty
        Unusable,       // a string, but memory ran out or it could not be expanded
    };
    State state = State::NotConfigured;
    UniqueTaskMem<char> folder;
};

// The folder named by a "PIFolder" value of `type` holding `bytes`, as a
// terminated string. Only string values count (REG_SZ, and REG_EXPAND_SZ
// with its environment references expanded); the text ends at the first NUL
// or at the end of the bytes, whichever comes first, and an empty text gives
// no folder.
[[nodiscard]] CompanionFolder FolderFromValue(const BYTE* bytes, DWORD size, DWORD type) noexcept;

}  // namespace tessaly
