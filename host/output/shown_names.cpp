#include "shown_names.h"

#include <cstdio>

namespace {

void AppendEscape(unsigned code, std::string* shown) {
    char text[5];
    std::snprintf(text, sizeof text, "\\x%02X", code);
    *shown += text;
}

}  // namespace

std::string ShownName(const std::string& name) {
    std::string shown;
    shown.reserve(name.size());
    for (std::string::size_type i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) {
            AppendEscape(c, &shown);
        } else if (c == '\\') {
            shown += "\\\\";
        } else if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            // U+0080 to U+009F, two bytes in UTF-8.
            AppendEscape(static_cast<unsigned char>(name[++i]), &shown);
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}
