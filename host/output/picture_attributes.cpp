#include "picture_attributes.h"

#include <cstdio>

namespace {
constexpr uint32_t kStillImage = 1;
}

PictureAttributes ReadAttributes(const DCP_FileInfo& record) {
    PictureAttributes attributes;
    if (record.attr3 != kStillImage) return attributes;
    attributes.stillImage = true;
    attributes.width = record.attr1;
    attributes.height = record.attr2;
    return attributes;
}

std::string DescribeAttributes(const DCP_FileInfo& record) {
    char text[96];
    std::snprintf(text, sizeof text, "0x%08lx 0x%08lx 0x%08lx", static_cast<unsigned long>(record.attr1),
                  static_cast<unsigned long>(record.attr2), static_cast<unsigned long>(record.attr3));
    std::string out = text;
    const PictureAttributes attributes = ReadAttributes(record);
    if (!attributes.stillImage) return out;
    if (attributes.width == 0 || attributes.height == 0) return out + " (still image, size not known)";
    std::snprintf(text, sizeof text, " (still image, %lu x %lu pixels)", static_cast<unsigned long>(attributes.width),
                  static_cast<unsigned long>(attributes.height));
    return out + text;
}
