// The tool's --json documents: one JSON value per run on stdout, UTF-8,
// built with nlohmann/json. Every text put in is UTF-8 already (the tool
// keeps all its text so). The fields are listed in the README.
#pragma once

#include <windows.h>

#include <nlohmann/json.hpp>
#include <string>

#include "dcp_plugin.h"

using Json = nlohmann::ordered_json;

// "2001-05-14T09:30:00", the camera's clock as the record gives it (no zone),
// or null when the record has no time.
Json JsonTime(const FILETIME& time);

// size, time and attributes of a filled picture record.
void AddRecordFields(const DCP_FileInfo& record, Json* picture);

// Writes the document and a newline to stdout; malformed text in it becomes
// U+FFFD rather than invalid UTF-8.
void PrintJson(const Json& document);

// The elements of a document's last field when that is a list as long as
// the run (pull's pictures), kept as their text on one line each, in one
// block: a value of a dozen fields takes ten times the room of that text,
// and its laid-out form twice. Each is laid out again as it is printed.
class JsonList {
public:
    void Add(const Json& element);
    // Prints `document` as PrintJson does, with the elements in its last
    // field (an empty array).
    void PrintAsLastFieldOf(const Json& document) const;

private:
    std::string lines_;  // one element a line, as dump() without indent gives it
};
