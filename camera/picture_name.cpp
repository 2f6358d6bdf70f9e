#include "camera/picture_name.h"

#include <cstring>

#include "frame/name_copy.h"

namespace tessaly {
namespace {

// x86 Windows pages are 4 KB, so the buffer is exactly the first page.
constexpr std::size_t kPageBytes = 4096;
static_assert(PictureNameBuffer::kBytes % kPageBytes == 0, "the buffer ends at a page boundary");
// What is reserved: 64 KB, the allocation granularity of every Windows, so
// the rest of that much address space behind the buffer is ours as well
// (nothing else could be placed there anyway).
constexpr std::size_t kReservedBytes = 64 * 1024;

// The buffer's pages committed and the rest of the reservation left
// reserved with no access: reading or writing it faults, and it costs no
// memory. A library that writes its name front to back faults at the first
// byte past the buffer; one that writes the end of a long name first (as
// memset may for a large size) faults there, as long as that lies within the
// reservation.
void* ReserveNamePages() noexcept {
    void* region = VirtualAlloc(nullptr, kReservedBytes, MEM_RESERVE, PAGE_NOACCESS);
    if (region == nullptr) return nullptr;
    if (VirtualAlloc(region, PictureNameBuffer::kBytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        VirtualFree(region, 0, MEM_RELEASE);
        return nullptr;
    }
    return region;
}

}  // namespace

PictureNameBuffer::PictureNameBuffer() noexcept : pages_(ReserveNamePages()) {}

DCP_Status ReadPictureName(const PictureNameBuffer& buffer, CameraHandle camera, PictureHandle picture,
                           std::size_t maxLength, char** copy) noexcept {
    *copy = nullptr;
    if (!buffer.Ready()) return DCP_ERROR;
    char* const text = buffer.Data();
    std::memset(text, 0, PictureNameBuffer::kBytes);
    if (GetPictureName(camera, picture, text) != 0) return DCP_ERROR;
    text[PictureNameBuffer::kBytes - 1] = '\0';
    if (maxLength < PictureNameBuffer::kBytes) text[maxLength] = '\0';
    *copy = CopyName(text);
    return *copy == nullptr ? DCP_ERROR : DCP_OK;
}

DCP_Status ReadPictureName(CameraHandle camera, PictureHandle picture, std::size_t maxLength, char** copy) noexcept {
    const PictureNameBuffer buffer;
    return ReadPictureName(buffer, camera, picture, maxLength, copy);
}

}  // namespace tessaly
