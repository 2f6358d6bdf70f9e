#include <cstdio>

#include "commands.h"
#include "console_output.h"
#include "text_encoding.h"

int RunError(const PluginModule& module, const CommandLine& line) {
    const Args& args = line.operands;
    if (args.size() != 1) return UsageError("error takes one status code, e.g. 'error -1014'");
    int code = 0;
    if (!ParseInt32(args[0], &code)) return UsageError("'" + args[0] + "' is not a status code (a whole number)");
    char text[256] = {};
    module->GetError(code, text, sizeof text);
    Out("%d: %s\n", code, common::Utf8FromAnsi(text).c_str());
    return kExitOk;
}
