// How the host tool shows pictures and picks them by index.
#pragma once

#include <string>

#include "camera_session.h"

// "YYYY-MM-DD HH:MM:SS" of a picture time (the camera's clock, unshifted),
// or "(no time)" for 0.
std::string FormatTime(const FILETIME& time);

// The record's fields, one per line, indented. The thumbnail line says
// whether the camera gave one when `thumbnailAsked`, else that none was read.
void PrintPictureRecord(const DCP_FileInfo& record, bool thumbnailAsked);

// Parses a picture index; a usage error (printed) when it is not a whole
// number from 1.
bool ParsePictureIndex(const std::string& arg, int* index);

// Whether the listing has picture `index`; prints what to do when not.
bool PictureInListing(int index, const DCP_DirInfo& listing);

// The opening every command on the camera's pictures shares: connect, list,
// and, for an index above 0, find that picture in the listing. kExitOk with
// the listing in `listing`, or the exit status to end the command with (any
// failure reported).
int OpenListing(CameraSession& session, Listing* listing, int index = 0);
