// What the three attribute words of a picture record say. The words are the
// camera library's own; the tool reads them only where their meaning is
// known: a kind word (attr3) of 1 marks a still image, whose attr1 and attr2
// are its width and height in pixels (0 when the camera could not tell).
// Any other kind is shown as the bare words.
#pragma once

#include <cstdint>
#include <string>

#include "dcp_plugin.h"

struct PictureAttributes {
    bool stillImage = false;
    uint32_t width = 0;  // pixels; meaningful for a still image only
    uint32_t height = 0;
};

PictureAttributes ReadAttributes(const DCP_FileInfo& record);

// "0x00000280 0x000001e0 0x00000001 (still image, 640 x 480 pixels)", or
// the three words alone when their meaning is not known.
std::string DescribeAttributes(const DCP_FileInfo& record);
