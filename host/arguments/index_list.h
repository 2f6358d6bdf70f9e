// Picture indices as people write them: "3", "3-7", "2,4", "1-3,8", "5-"
// (5 to the last), "all".
#pragma once

#include <string>
#include <vector>

struct IndexRange {
    int first;
    int last;               // unused when toTheEnd
    bool toTheEnd = false;  // "5-": first to the camera's last picture
};

// Parses an index list. False with `error` set (a usage fault) when a part
// is not a whole number from 1, or a range runs backwards. "all" alone is
// every picture, as "1-" is. Whether the camera has those pictures is known
// only once it is listed: see IndicesOnCamera.
bool ParseIndexList(const std::string& text, std::vector<IndexRange>* ranges, std::string* error);

// The listed indices in ascending order without repeats, when every one is
// at most `count`; otherwise false with `error` naming the first missing
// picture and the count. An open range from 1 ("all") on a camera with no
// pictures lists none; one that starts past the last picture is refused.
bool IndicesOnCamera(const std::vector<IndexRange>& ranges, int count, std::vector<int>* indices, std::string* error);
