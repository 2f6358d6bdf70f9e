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

void PrintJson(const Json& document) {
    Out("%s\n", document.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}
