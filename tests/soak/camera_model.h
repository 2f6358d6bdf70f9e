// What the soak knows of the simulated camera's pictures: the ones it put
// there itself (name, picture information, image bytes) and the names of the
// ones the camera took during the run, by picture handle.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "digitacam.h"
#include "record_checks.h"
#include "soak_random.h"

namespace soak {

struct KnownPicture {
    std::string name;
    bool valuesKnown = false;  // false for a picture the camera took itself
    CameraValues values = {};
    // The image as the camera holds it (for pictures the soak made), and its
    // size where known (-1 otherwise).
    std::vector<uint8_t> image;
    int64_t imageSize = -1;
};

class CameraModel {
public:
    // Replaces the camera's pictures with a few new ones: names of 0, 1, 12,
    // 51, 52, 255 and 300 characters, times valid and invalid, images and
    // thumbnails of 0 bytes and more.
    void Rebuild(Random& random);

    const KnownPicture* Find(PictureHandle picture) const;

    // A picture the camera took, whose name and size a capture reported.
    void Learn(PictureHandle picture, const std::string& name, uint32_t imageSize);

private:
    std::map<PictureHandle, KnownPicture> pictures_;
};

}  // namespace soak
