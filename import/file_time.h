// A picture's time on its files. The camera's record gives its own clock's
// wall-clock reading with no time zone; a file's modification time is UTC.
// The reading is taken as this computer's local time at that date
// (TzSpecificLocalTimeToSystemTime), so that a file browser, which shows
// UTC in local time again, shows the camera's reading. Across a daylight-
// saving change the rule in force at the picture's date applies (on
// Windows XP: the current year's rule, which the system keeps alone), and a
// reading in the hour the clocks skip or repeat gets one of the two
// instants the system chooses.
#pragma once

#include <windows.h>

#include <string>

// The UTC file time for the camera's reading; false when there is no
// reading (0) or it is no valid date.
bool CameraTimeToFileTime(const FILETIME& cameraClock, FILETIME* utc);

// A time on the camera's clock from "YYYY-MM-DD", "YYYY-MM-DDTHH:MM" or
// "YYYY-MM-DDTHH:MM:SS" (a blank for the T too), as the camera's records
// carry it (no zone); false for anything else.
bool ParseCameraTime(const std::string& text, FILETIME* time);

// Whether `a` is earlier than `b`.
bool Earlier(const FILETIME& a, const FILETIME& b);

// Whether two file times lie within `seconds` of each other (FAT keeps
// modification times in 2-second steps).
bool WithinSeconds(const FILETIME& a, const FILETIME& b, unsigned seconds);
