#include "plugin_under_test.h"

namespace {
template <typename Fn>
void BindExport(HMODULE module, const char* name, Fn* slot) {
    *slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
}  // namespace

std::string PluginUnderTest::BesideTestProgram(const char* fileName) {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, length);
    return self.substr(0, self.find_last_of("\\/") + 1) + fileName;
}

bool PluginUnderTest::Load() {
    module = LoadLibraryA(BesideTestProgram("Tessaly.tpx").c_str());
    if (module == nullptr) return false;
    BindExport(module, "DCP_Connect", &Connect);
    BindExport(module, "DCP_DeleteFile", &DeleteFile);
    BindExport(module, "DCP_Disconnect", &Disconnect);
    BindExport(module, "DCP_FreeDirInfo", &FreeDirInfo);
    BindExport(module, "DCP_FreeFileInfo", &FreeFileInfo);
    BindExport(module, "DCP_GetDirInfo", &GetDirInfo);
    BindExport(module, "DCP_GetError", &GetError);
    BindExport(module, "DCP_GetFile", &GetFile);
    BindExport(module, "DCP_GetFileInfo", &GetFileInfo);
    BindExport(module, "DCP_GetPlugInInfo", &GetPlugInInfo);
    BindExport(module, "DCP_Init", &Init);
    BindExport(module, "DCP_ShowPlugInDialog", &ShowPlugInDialog);
    BindExport(module, "DCP_TakePicture", &TakePicture);
    return true;
}

void PluginUnderTest::Unload() {
    if (module != nullptr) FreeLibrary(module);
    *this = PluginUnderTest{};
}
