// Picture names come from the camera and may hold control characters: an
// escape sequence would act on the terminal (retitle it, clear it, move the
// cursor) and a CR or LF could fake lines of a listing. Names are shown with
// those characters spelled out; JSON carries them as they are, escaped as
// JSON escapes them.
#pragma once

#include <string>

// `name` (UTF-8) with every C0 control, DEL and C1 control as \xHH (its code
// point: the ANSI code page's bytes that map to C1 keep their byte) and each
// backslash as \\, so that what is shown reads back unambiguously.
std::string ShownName(const std::string& name);
