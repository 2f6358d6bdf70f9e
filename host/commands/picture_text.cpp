#include "picture_text.h"

#include <cstdio>

#include "commands.h"
#include "console_output.h"
#include "index_list.h"
#include "interruption.h"
#include "picture_attributes.h"
#include "text_encoding.h"
#include "shown_names.h"

std::string FormatTime(const FILETIME& time) {
    if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) return "(no time)";
    SYSTEMTIME st = {};
    if (!FileTimeToSystemTime(&time, &st)) return "(invalid time)";
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    return text;
}

void PrintPictureRecord(const DCP_FileInfo& record, bool thumbnailAsked) {
    if (record.name != nullptr) Out("  name        %s\n", ShownName(common::Utf8FromAnsi(record.name)).c_str());
    Out("  size        %lu bytes\n", static_cast<unsigned long>(record.size));
    Out("  time        %s\n", FormatTime(record.time).c_str());
    Out("  attributes  %s\n", DescribeAttributes(record).c_str());
    Out("  thumbnail   %s\n", !thumbnailAsked    ? "not read (--thumbnail FILE reads it)"
                              : record.thumbnail ? "yes"
                                                 : "no");
}

bool ParsePictureIndex(const std::string& arg, int* index) {
    if (ParseInt32(arg, index) && *index >= 1) return true;
    UsageError("'" + arg + "' is not a picture index (a whole number from 1)");
    return false;
}

bool PictureInListing(int index, const DCP_DirInfo& listing) {
    std::vector<int> indices;
    std::string error;
    if (IndicesOnCamera({IndexRange{index, index}}, listing.count, &indices, &error)) return true;
    Err("tessaly-host: %s\n", error.c_str());
    return false;
}

int OpenListing(CameraSession& session, Listing* listing, int index) {
    *listing = Listing(session.OpenAndList(), ListingRelease{&session});
    if (Interrupted()) return kExitInterrupted;
    if (!*listing) return kExitFailed;
    if (index > 0 && !PictureInListing(index, *listing->Get())) return kExitFailed;
    return kExitOk;
}
