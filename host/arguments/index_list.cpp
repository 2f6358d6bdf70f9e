#include "index_list.h"

#include <algorithm>

#include "option_scanner.h"

namespace {

bool ParseIndex(const std::string& part, const std::string& whole, int* index, std::string* error) {
    if (!ParseInt32(part, index) || *index < 1) {
        *error = "'" + (part.empty() ? whole : part) + "' is not a picture index (a whole number from 1)";
        return false;
    }
    return true;
}

}  // namespace

bool ParseIndexList(const std::string& text, std::vector<IndexRange>* ranges, std::string* error) {
    ranges->clear();
    if (text == "all") {
        ranges->push_back(IndexRange{1, 0, true});
        return true;
    }
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type comma = text.find(',', start);
        const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // A dash after the first character splits a range; a leading one is a sign.
        const std::string::size_type dash = part.find('-', 1);
        int first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!ParseIndex(part, text, &first, error)) return false;
            last = first;
        } else if (dash + 1 == part.size()) {
            if (!ParseIndex(part.substr(0, dash), text, &first, error)) return false;
            ranges->push_back(IndexRange{first, 0, true});
            if (comma == std::string::npos) break;
            start = comma + 1;
            continue;
        } else {
            if (!ParseIndex(part.substr(0, dash), text, &first, error) ||
                !ParseIndex(part.substr(dash + 1), text, &last, error))
                return false;
            if (last < first) {
                *error = "the range '" + part + "' runs backwards; write it '" + part.substr(dash + 1) + "-" +
                         part.substr(0, dash) + "'";
                return false;
            }
        }
        ranges->push_back(IndexRange{first, last});
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

bool IndicesOnCamera(const std::vector<IndexRange>& ranges, int count, std::vector<int>* indices, std::string* error) {
    indices->clear();
    for (const IndexRange& range : ranges) {
        if (range.toTheEnd ? range.first <= count || range.first == 1 : range.last <= count) continue;
        const int missing = range.first > count ? range.first : count + 1;
        *error =
            "there is no picture " + std::to_string(missing) + ": " +
            (count == 0 ? std::string("the camera holds no pictures")
                        : "the camera holds pictures 1 to " + std::to_string(count) + " (see 'tessaly-host list')");
        return false;
    }
    for (const IndexRange& range : ranges)
        for (int i = range.first; i <= (range.toTheEnd ? count : range.last); ++i) indices->push_back(i);
    std::sort(indices->begin(), indices->end());
    indices->erase(std::unique(indices->begin(), indices->end()), indices->end());
    return true;
}
