/*
 * Reaches the simulator's control exports by name in whichever camera library the process has
 * loaded. Each function that needs an export looks it up afresh, so no pointer outlives an
 * unloaded library, and a failed lookup becomes false or an empty result.
 */
#include "simulator_control.h"

#include "plugin_loader.h"
#include "simcam_control.h"

namespace simulator {
namespace {

// The first argument only lends its type, so the pointer returned has the signature the header
// declares for that export.
template <typename Fn>
Fn Bind(Fn, const char* name) {
    // Finds the library only if it is already loaded, and takes no reference on it; before the
    // plug-in has brought it in, every lookup gives null.
    HMODULE camera = GetModuleHandleW(kCameraLibraryName);
    return camera ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(camera, name))) : nullptr;
}

struct CameraLink {
    const char* name;
    int32_t link;
};
constexpr CameraLink kCameraLinks[] = {
    {"serial", SIM_LINK_SERIAL},
    {"usb", SIM_LINK_USB},
    {"instant", SIM_LINK_INSTANT},
};

}  // namespace

// Kept by hand: a link added to the table above has to be named here too.
const char kCameraLinkNames[] = "serial, usb or instant";

// The match is exact, case included, and `*link` is left untouched when no name fits.
bool CameraLinkByName(const std::string& name, int32_t* link) {
    for (const CameraLink& known : kCameraLinks)
        if (name == known.name) {
            *link = known.link;
            return true;
        }
    return false;
}

bool SetLink(int32_t link) {
    auto setLink = Bind(&SimCam_SetLink, "SimCam_SetLink");
    if (setLink == nullptr) return false;
    setLink(link);
    return true;
}

// One export stands for the whole interface here; the other functions still check their own.
bool Present() { return Bind(&SimCam_LoadFolderW, "SimCam_LoadFolderW") != nullptr; }

std::wstring SetupError() {
    auto setupError = Bind(&SimCam_SetupError, "SimCam_SetupError");
    if (setupError == nullptr) return std::wstring();
    // The first call only asks for the length. A text of 12 characters then gets a buffer of 13,
    // leaving room for the NUL.
    const int32_t length = setupError(nullptr, 0);
    if (length <= 0) return std::wstring();
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
    setupError(text.data(), static_cast<int32_t>(text.size()));
    return std::wstring(text.data());
}

std::vector<std::wstring> TakeMessages() {
    std::vector<std::wstring> messages;
    auto takeMessage = Bind(&SimCam_TakeMessage, "SimCam_TakeMessage");
    if (takeMessage == nullptr) return messages;
    std::vector<wchar_t> text(1024);
    for (;;) {
        const int32_t length = takeMessage(text.data(), static_cast<int32_t>(text.size()));
        if (length <= 0) return messages;
        // The length excludes the NUL, so 1023 characters fit the first buffer and 1024 do not. A
        // message that doesn't fit stays queued, and the next round takes it with the larger
        // buffer.
        if (static_cast<std::size_t>(length) >= text.size()) {
            text.resize(static_cast<std::size_t>(length) + 1);
            continue;
        }
        messages.emplace_back(text.data(), static_cast<std::size_t>(length));
    }
}

// True means only that the simulator was asked: `*served` may still be -1. On false it is not
// written.
bool LoadFolder(const std::wstring& folder, int* served) {
    auto loadFolder = Bind(&SimCam_LoadFolderW, "SimCam_LoadFolderW");
    if (loadFolder == nullptr) return false;
    *served = loadFolder(folder.c_str());
    return true;
}

}  // namespace simulator
