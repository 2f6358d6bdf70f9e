#include "json_output.h"

#include <cstdio>

#include "console_output.h"
#include "picture_attributes.h"

Json JsonTime(const FILETIME& time) {
    SYSTEMTIME st = {};
    if ((time.dwLowDateTime == 0 && time.dwHighDateTime == 0) || !FileTimeToSystemTime(&time, &st)) return nullptr;
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    return text;
}

void AddRecordFields(const DCP_FileInfo& record, Json* picture) {
    (*picture)["size"] = record.size;
    (*picture)["time"] = JsonTime(record.time);
    const PictureAttributes attributes = ReadAttributes(record);
    Json decoded = {{"words", {record.attr1, record.attr2, record.attr3}}};
    decoded["kind"] = attributes.stillImage ? Json("still image") : Json(nullptr);
    decoded["width"] = attributes.stillImage && attributes.width ? Json(attributes.width) : Json(nullptr);
    decoded["height"] = attributes.stillImage && attributes.height ? Json(attributes.height) : Json(nullptr);
    (*picture)["attributes"] = decoded;
}

namespace {
std::string Text(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

// An element of a top-level field's array sits two levels deep.
constexpr char kElementIndent[] = "    ";
}  // namespace

void PrintJson(const Json& document) { Out("%s\n", Text(document).c_str()); }

void JsonList::Add(const Json& element) {
    // A JSON text without indent has no line break in it: a string's are escaped.
    lines_ += element.dump(-1, ' ', false, Json::error_handler_t::replace);
    lines_ += '\n';
}

void JsonList::PrintAsLastFieldOf(const Json& document) const {
    const std::string text = Text(document);
    const std::string empty = "[]\n}";
    if (lines_.empty() || text.size() < empty.size() || text.compare(text.size() - empty.size(), empty.size(), empty))
        return PrintJson(document);
    // As the library lays out a list: "[", one element a line, "]"; every
    // line of an element moves in by its depth.
    Out("%.*s[\n", static_cast<int>(text.size() - empty.size()), text.c_str());
    for (size_t at = 0; at < lines_.size();) {
        const size_t end = lines_.find('\n', at);
        std::string element = kElementIndent;
        for (const char c : Text(Json::parse(lines_.begin() + at, lines_.begin() + end))) {
            element += c;
            if (c == '\n') element += kElementIndent;
        }
        at = end + 1;
        Out("%s%s\n", element.c_str(), at < lines_.size() ? "," : "");
    }
    Out("  ]\n}\n");
}
