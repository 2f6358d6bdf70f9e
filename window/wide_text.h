// The picture window's few formats of numbers and times, in wide text (the
// window's W functions throughout; the conversions from the plug-in's ANSI
// text are common/text_encoding.h's).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

// "2001-05-14 09:30:00": the camera's clock reading as it stands (no zone);
// empty for a picture with no time.
std::wstring CameraTimeText(const FILETIME& time);

// "12.0 KB", "3.4 MB": a size as people read it.
std::wstring SizeText(uint64_t bytes);

// printf into a wide string.
std::wstring Format(const wchar_t* format, ...);
