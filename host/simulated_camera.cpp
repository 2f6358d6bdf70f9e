#include "simulated_camera.h"

#include <windows.h>

#include <vector>

#include "console_output.h"
#include "module_search.h"
#include "simcam_control.h"
#include "text_encoding.h"

namespace {

template <typename Fn>
Fn Bind(Fn, const char* name) {
    HMODULE camera = GetModuleHandleW(kCameraLibraryName);
    return camera ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(camera, name))) : nullptr;
}

}  // namespace

bool SimulatorSetUp() {
    auto setupError = Bind(&SimCam_SetupError, "SimCam_SetupError");
    if (setupError == nullptr) return true;
    const int32_t length = setupError(nullptr, 0);
    if (length <= 0) return true;
    std::vector<wchar_t> text(static_cast<std::size_t>(length) + 1);
    setupError(text.data(), static_cast<int32_t>(text.size()));
    Err("tessaly-host: %s\n", common::Utf8FromWide(text.data()).c_str());
    return false;
}

void PrintSimulatorMessages(const char* prefix) {
    auto takeMessage = Bind(&SimCam_TakeMessage, "SimCam_TakeMessage");
    if (takeMessage == nullptr) return;
    std::vector<wchar_t> text(1024);
    for (;;) {
        const int32_t length = takeMessage(text.data(), static_cast<int32_t>(text.size()));
        if (length <= 0) return;
        if (static_cast<std::size_t>(length) >= text.size()) {
            text.resize(static_cast<std::size_t>(length) + 1);
            continue;
        }
        Err("%s%s\n", prefix, common::Utf8FromWide(text.data(), length).c_str());
    }
}

bool LoadSimulatedCamera(const std::string& folder) {
    auto loadFolder = Bind(&SimCam_LoadFolderW, "SimCam_LoadFolderW");
    if (loadFolder == nullptr) {
        Err("tessaly-host: --camera-dir works only with the simulated camera library; the DIGITACAM.dll "
            "in use is another one\n");
        return false;
    }
    const int32_t loaded = loadFolder(common::WideFromUtf8(folder).c_str());
    PrintSimulatorMessages(loaded < 0 ? "tessaly-host: " : "tessaly-host: note: ");
    if (loaded < 0) return false;
    if (loaded == 0)
        Err("tessaly-host: note: %s holds no image files (.jpg, .png, .bmp, .tif); the camera is empty\n",
            folder.c_str());
    return true;
}
