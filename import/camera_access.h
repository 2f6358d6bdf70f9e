// The camera as the importer reaches it: the plug-in's bound exports and one
// open connection. The caller (the command-line tool, the picture window)
// loads the plug-in, connects and disconnects; the importer only reads
// records, downloads and deletes through them.
#pragma once

#include <string>

#include "plugin_loader.h"

struct CameraAccess {
    const DcpExports* exports = nullptr;
    DCP_Connection connection = nullptr;

    // The plug-in's own text for a status code (DCP_GetError), UTF-8.
    std::string Message(DCP_Status status) const;
};
