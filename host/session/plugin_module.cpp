#include "plugin_module.h"

#include "module_search.h"
#include "text_encoding.h"

PluginModule::PluginModule(const std::wstring& path) {
    // The altered search order looks beside the module only for a full path.
    wchar_t full[MAX_PATH * 4] = {};
    const DWORD length = GetFullPathNameW(path.c_str(), sizeof full / sizeof full[0], full, nullptr);
    const std::wstring name = length == 0 || length >= sizeof full / sizeof full[0] ? path : std::wstring(full, length);
    path_ = common::Utf8FromWide(name.c_str());
    if (module_.Load(name, &failure_)) return;
    // Windows refused the file: say which file is missing, the module or a
    // DLL it needs, rather than Windows' bare code.
    const DWORD code = GetLastError();
    if (code != ERROR_SUCCESS) failure_ = LoadFailureText(path_, code);
}

std::string PluginModule::Message(DCP_Status code) const {
    char text[256] = {};
    module_->GetError(code, text, sizeof text);
    return common::Utf8FromAnsi(text);
}
