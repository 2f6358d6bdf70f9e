#include "camera/camera_connection.h"

#include <cstring>
#include <new>

#include "frame/task_memory.h"

namespace tessaly {

CameraConnection::~CameraConnection() { Release(table_); }

CameraConnection* CameraConnection::Create() noexcept {
    void* storage = AllocateZeroed(sizeof(CameraConnection));
    return storage == nullptr ? nullptr : new (storage) CameraConnection();
}

void CameraConnection::Destroy(CameraConnection* connection) noexcept {
    if (connection == nullptr) return;
    connection->~CameraConnection();
    Release(connection);
}

bool CameraConnection::PictureAt(int32_t index, PictureHandle* picture) const noexcept {
    if (index < 1 || index > count_) return false;
    *picture = table_[index - 1];
    return true;
}

void CameraConnection::InstallTable(PictureHandle* table, int32_t count) noexcept {
    if (table != table_) Release(table_);
    table_ = table;
    count_ = table == nullptr ? 0 : count;
}

bool CameraConnection::AppendPicture(PictureHandle picture) noexcept {
    PictureHandle* grown = AllocateRecords<PictureHandle>(static_cast<std::size_t>(count_) + 1);
    if (grown == nullptr) return false;
    if (count_ > 0) std::memcpy(grown, table_, static_cast<std::size_t>(count_) * sizeof(PictureHandle));
    grown[count_] = picture;
    const int32_t count = count_ + 1;
    InstallTable(grown, count);
    return true;
}

}  // namespace tessaly
