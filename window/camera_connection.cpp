/*
 * Keeps a loaded camera plug-in module and at most one open connection, and turns the library's
 * records into entries for the picture list. Connect loads the module if needed, applies the
 * simulated camera's folder and link, then opens the connection. List, ReadRecord, Delete and
 * Capture use the module and connection unchecked, so Connect must have succeeded first;
 * ShowDialog needs the module alone. Failures come back as false with a readable text in *why,
 * which Failure builds from the library's error text and the simulator's messages once a library
 * call has gone wrong.
 */
#include "camera_connection.h"

#include <objbase.h>

#include "plugin_records.h"
#include "simulator_control.h"
#include "text_encoding.h"
#include "wide_text.h"

namespace {

// The simulated library puts a still image's width and height in the first
// two attribute words and 1 in the third; other kinds say nothing of pixels.
constexpr uint32_t kStillImage = 1;

std::wstring BesideThisProgram(const wchar_t* file) {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        // A return equal to the buffer size means the path was cut off, so the buffer doubles
        // (260, 520 and so on) until the path and its null fit. A length of 0 is a failure, and
        // then the bare file name is returned.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return file;
        if (length < path.size()) break;
        path.resize(path.size() * 2);
    }
    std::wstring self(path.data());
    const std::wstring::size_type slash = self.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring() : self.substr(0, slash + 1)) + file;
}

std::wstring SimulatorNotes() {
    std::wstring notes;
    for (const std::wstring& message : simulator::TakeMessages()) notes += L"\n" + message;
    return notes;
}

// Pixel sizes are written in both cases, so an entry filled before cannot keep stale ones:
// attributes 640, 480, 1 give 640 x 480, while 640, 480, 2 give 0 x 0.
void FillFromRecord(const DCP_FileInfo& record, PictureEntry* entry) {
    entry->hasRecord = true;
    entry->size = record.size;
    entry->time = record.time;
    const bool still = record.attr3 == kStillImage;
    entry->width = still ? record.attr1 : 0;
    entry->height = still ? record.attr2 : 0;
}

}  // namespace

bool CameraConnection::Load(std::wstring* why) {
    if (module_.Loaded()) return true;
    const std::wstring path = setup_.modulePath.empty() ? BesideThisProgram(L"Tessaly.tpx") : setup_.modulePath;
    std::string failure;
    if (!module_.Load(path, &failure)) {
        *why = L"The camera plug-in could not be loaded: " + common::WideFromUtf8(failure);
        return false;
    }
    const std::wstring setupError = simulator::SetupError();
    if (!setupError.empty()) {
        *why = L"The simulated camera refuses to start: " + setupError;
        // Without the unload, the next call would see a loaded module at the top and report
        // success despite the setup error.
        module_.Unload();
        return false;
    }
    return true;
}

bool CameraConnection::Connect(std::wstring* why) {
    if (connection_ != nullptr) return true;
    if (!Load(why)) return false;
    // cameraServed_ and linkSet_ outlast Disconnect, so a reconnect neither serves the folder nor
    // sets the link again.
    if (!setup_.cameraDir.empty() && !cameraServed_) {
        int served = 0;
        if (!simulator::LoadFolder(setup_.cameraDir, &served)) {
            *why =
                L"--camera-dir works only with the simulated camera library; the DIGITACAM.dll in use is "
                L"another one.";
            return false;
        }
        if (served < 0) {
            *why = L"The folder " + setup_.cameraDir + L" cannot be served as the camera:" + SimulatorNotes();
            return false;
        }
        SimulatorNotes();  // files renamed or left out: the grid shows what came
        cameraServed_ = true;
    }
    if (setup_.cameraLink >= 0 && !linkSet_) {
        if (!simulator::SetLink(setup_.cameraLink)) {
            *why =
                L"--camera-link works only with the simulated camera library; the DIGITACAM.dll in use is "
                L"another one.";
            return false;
        }
        linkSet_ = true;
    }
    module_->Init(nullptr);
    DCP_ConnectParams params = {};
    // Held in a local until the status is good, so a failed attempt leaves connection_ null and
    // Connect can be tried again.
    DCP_Connection connection = nullptr;
    const DCP_Status status = module_->Connect(&params, &connection);
    if (status != DCP_OK) {
        *why = Failure(L"No camera was found", status) +
               L"\nIs the camera attached and switched on, and is DIGITACAM.dll installed?";
        return false;
    }
    connection_ = connection;
    return true;
}

void CameraConnection::Disconnect() {
    if (connection_ == nullptr) return;
    module_->Disconnect(connection_);
    connection_ = nullptr;
}

std::wstring CameraConnection::Failure(const std::wstring& what, DCP_Status status) const {
    // Starts zeroed, so if the module is not loaded or writes nothing, the message falls back to
    // the number, as in "status 7".
    char text[256] = {};
    if (module_.Loaded()) module_->GetError(status, text, sizeof text);
    std::wstring message = common::WideFromAnsi(text);
    if (message.empty()) message = Format(L"status %d", static_cast<int>(status));
    return what + L": " + message + SimulatorNotes();
}

bool CameraConnection::List(std::vector<PictureEntry>* pictures, std::wstring* why) {
    pictures->clear();
    static const char kAllPictures[] = "*";
    PictureListing listing = ListingOwner(module_.Exports());
    const DCP_Status status = module_->GetDirInfo(connection_, kAllPictures, listing.Receive());
    if (status != DCP_OK) {
        *why = Failure(L"The pictures could not be listed", status);
        return false;
    }
    const DCP_DirInfo& found = *listing.Get();
    if (found.count > 0 && found.entries == nullptr) {
        *why = L"The pictures could not be listed: the camera gave a count but no entries.";
        return false;
    }
    // A negative count would become a huge size_t; it is taken as 0 here, and the loop then runs
    // no rounds.
    pictures->reserve(found.count > 0 ? static_cast<std::size_t>(found.count) : 0);
    for (INT32 slot = 0; slot < found.count; ++slot) {
        PictureEntry entry;
        // Pictures are numbered from 1: slot 4 is picture 5, and shows as "Picture 5" if its name
        // is null or empty.
        entry.index = slot + 1;
        const char* name = found.entries[slot].name;
        entry.cameraName = name != nullptr ? name : "";
        entry.name = common::WideFromAnsi(entry.cameraName);
        if (entry.name.empty()) entry.name = Format(L"Picture %d", entry.index);
        pictures->push_back(std::move(entry));
    }
    return true;
}

bool CameraConnection::ReadRecord(int index, PictureEntry* entry, ThumbnailBlock* thumbnail, std::wstring* why) {
    PictureRecord record = RecordOwner(module_.Exports());
    DCP_Status status = module_->GetFileInfo(connection_, index, DCP_FLAG_THUMBNAIL, record.Receive());
    // A thumbnail the camera could not read still leaves a good record; the
    // record alone tells the two apart.
    if (status != DCP_OK && status != DCP_BAD_PARAM) {
        // Lets go of anything the first call handed over before a record is received a second
        // time.
        record.Reset();
        status = module_->GetFileInfo(connection_, index, 0, record.Receive());
    }
    if (status != DCP_OK || !record) {
        *why = Failure(L"The information of " + entry->name + L" could not be read", status);
        return false;
    }
    FillFromRecord(*record.Get(), entry);
    void* block = record->thumbnail;
    // The block changes owner here: cleared from the record, it is not freed along with it on
    // return, and thumbnail->block holds it from now on.
    record->thumbnail = nullptr;
    thumbnail->block.Reset(block);
    thumbnail->size = 0;
    if (block != nullptr) {
        common::UniqueCom<IMalloc> allocator;
        if (SUCCEEDED(CoGetMalloc(1, allocator.Receive()))) {
            const SIZE_T size = allocator->GetSize(block);
            // GetSize answers -1 when it cannot tell the size; that becomes 0, so a size of 0 can
            // go with a block that is present.
            thumbnail->size = size == static_cast<SIZE_T>(-1) ? 0 : size;
        }
    }
    return true;
}

bool CameraConnection::Delete(int index, std::wstring* why) {
    const DCP_Status status = module_->DeleteFile(connection_, index);
    if (status == DCP_OK) return true;
    *why = Failure(Format(L"Picture %d could not be deleted", index), status);
    return false;
}

bool CameraConnection::Capture(std::wstring* taken, std::wstring* why) {
    DCP_CaptureResult result = {};
    const DCP_Status status = module_->TakePicture(connection_, &result);
    // Takes ownership before the status is looked at, so a record handed over with a failure is
    // released too.
    PictureRecord record(result.record, PictureRecordRelease{module_->FreeFileInfo});
    if (status != DCP_OK) {
        *why = Failure(L"The camera could not take a picture", status);
        return false;
    }
    *taken = record && record->name != nullptr ? common::WideFromAnsi(record->name) : std::wstring();
    if (taken->empty()) *taken = Format(L"picture %d", static_cast<int>(result.index));
    return true;
}

bool CameraConnection::ShowDialog(HWND owner, std::wstring* why) {
    if (!Load(why)) return false;
    const DCP_Status status = module_->ShowPlugInDialog(owner, 0);
    if (status == DCP_OK) return true;
    *why = Failure(L"The camera settings could not be shown", status);
    return false;
}
