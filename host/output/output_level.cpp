#include "output_level.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "console_output.h"

namespace {
OutputLevel g_level = OutputLevel::Normal;
}

void SetOutputLevel(OutputLevel level) { g_level = level; }
bool IsQuiet() { return g_level == OutputLevel::Quiet; }
bool IsVerbose() { return g_level == OutputLevel::Verbose; }

void VerboseLine(const char* format, ...) {
    if (g_level != OutputLevel::Verbose) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Err("tessaly-host: %s\n", text);
}
