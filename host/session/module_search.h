// Where the plug-in and its camera library are found. The plug-in is loaded
// by its full path with the altered search order, so a DIGITACAM.dll beside
// it is found first; the camera's own software may have put the library
// elsewhere, named with --library-dir or found through the folder its
// companion program is registered in. Only what Windows XP SP1 already has
// (SetDllDirectoryW, no AddDllDirectory).
#pragma once

#include <windows.h>

#include <string>

#include "plugin_loader.h"

// --library-dir: DIR's DIGITACAM.dll is loaded before the plug-in, so the
// plug-in binds to that one even when another sits beside it, and DIR is
// searched for what it needs in turn. False (with `why`) when DIR holds no
// loadable camera library.
bool UseLibraryFolder(const std::string& folder, std::string* why);

// Without --library-dir: the folder named by the "PIFolder" value (where the
// camera's software keeps its companion program), when there is one, is
// searched after the plug-in's own folder; the current folder never is.
void UseCameraSoftwareFolder();

// Why the module at `path` did not load with error `code`: the missing
// module or, when the module is there, the DLL it needs that is missing and
// what to do about it.
std::string LoadFailureText(const std::string& path, DWORD code);

// The loaded camera library: full path and its version record, one line
// each, e.g. "C:\...\DIGITACAM.dll" and "version 4.2.0.1, Camera Library";
// `version` is empty when the file has no version record.
bool LoadedCameraLibrary(std::string* path, std::string* version);
