#include "camera_model.h"

#include <cstring>

#include "simcam_control.h"

namespace soak {
namespace {

std::string MakeName(Random& random, std::size_t length) {
    static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.";
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += kCharacters[random.Below(sizeof kCharacters - 1)];
    return name;
}

SYSTEMTIME MakeTime(Random& random) {
    SYSTEMTIME time = {};
    switch (random.Below(6)) {
        case 0:
            return time;  // all members zero: no date
        case 1:
            time = SYSTEMTIME{1600, 12, 0, 31, 23, 59, 59, 999};  // before 1601
            return time;
        case 2:
            time = SYSTEMTIME{2001, 13, 0, 1, 0, 0, 0, 0};  // month 13
            return time;
        default:
            time.wYear = static_cast<WORD>(random.Between(1601, 2100));
            time.wMonth = static_cast<WORD>(random.Between(1, 12));
            time.wDayOfWeek = static_cast<WORD>(random.Below(7));  // plays no part
            time.wDay = static_cast<WORD>(random.Between(1, 28));
            time.wHour = static_cast<WORD>(random.Below(24));
            time.wMinute = static_cast<WORD>(random.Below(60));
            time.wSecond = static_cast<WORD>(random.Below(60));
            time.wMilliseconds = static_cast<WORD>(random.Below(1000));
            return time;
    }
}

}  // namespace

void CameraModel::Rebuild(Random& random) {
    SimCam_ClearPictures();
    const uint32_t count = random.Pick<uint32_t>({0, 1, 2, 3, 5, 8});
    for (uint32_t i = 0; i < count; ++i) {
        KnownPicture known;
        known.name = MakeName(random, random.Pick<std::size_t>({0, 1, 12, 12, 12, 51, 52, 255, 300}));
        known.valuesKnown = true;
        known.image.resize(random.Pick<std::size_t>({0, 1, 100, 1000, 4096, 16384}));
        for (uint8_t& byte : known.image) byte = static_cast<uint8_t>(random.Word());
        known.imageSize = static_cast<int64_t>(known.image.size());
        // Now and then a library whose information does not give its data's
        // size: its downloads fail.
        known.values.size = random.Chance(PerMille(800)) ? static_cast<uint32_t>(known.image.size()) : random.Word();
        known.values.time = MakeTime(random);
        known.values.attrWord0 = random.Word();
        known.values.attrWord1 = random.Word();
        known.values.attrWord2 = random.Word();

        SimPicture picture = {};
        picture.name = known.name.c_str();
        std::memset(&picture.info, 0xEE, sizeof picture.info);  // the library's own bytes
        picture.info.size = known.values.size;
        picture.info.time = known.values.time;
        picture.info.attrWord0 = known.values.attrWord0;
        picture.info.attrWord1 = known.values.attrWord1;
        picture.info.attrWord2 = known.values.attrWord2;
        picture.image = known.image.empty() ? nullptr : known.image.data();
        picture.imageSize = static_cast<uint32_t>(known.image.size());
        picture.thumbnail = nullptr;
        picture.thumbnailSize = random.Pick<uint32_t>({0, 1, 64, 512});

        const PictureHandle handle = SimCam_AddPicture(&picture);
        pictures_[handle] = std::move(known);
    }
}

const KnownPicture* CameraModel::Find(PictureHandle picture) const {
    const auto found = pictures_.find(picture);
    return found == pictures_.end() ? nullptr : &found->second;
}

void CameraModel::Learn(PictureHandle picture, const std::string& name, uint32_t imageSize) {
    if (pictures_.count(picture) != 0) return;
    KnownPicture known;
    known.name = name;
    known.imageSize = imageSize;
    pictures_[picture] = std::move(known);
}

}  // namespace soak
