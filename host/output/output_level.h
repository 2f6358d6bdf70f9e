// How much the tool says: --quiet leaves out progress, per-picture lines and
// summaries (what a command was asked to show, and errors, stay); --verbose
// adds a line on stderr for each step taken with the plug-in.
#pragma once

enum class OutputLevel { Quiet, Normal, Verbose };

void SetOutputLevel(OutputLevel level);
bool IsQuiet();
bool IsVerbose();

// "tessaly-host: ..." on stderr, with --verbose only.
void VerboseLine(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
