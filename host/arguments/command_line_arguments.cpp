#include "command_line_arguments.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "text_encoding.h"
#include "unique_owner.h"

std::vector<std::string> CommandLineArguments() {
    std::vector<std::string> arguments;
    int count = 0;
    const common::UniqueLocalMem<LPWSTR> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!wide) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(common::Utf8FromWide(wide.Get()[i]));
    return arguments;
}
