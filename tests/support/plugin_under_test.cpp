#include "plugin_under_test.h"

#include <cstdio>

std::string PluginUnderTest::BesideTestProgram(const char* fileName) {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string self(path, length);
    return self.substr(0, self.find_last_of("\\/") + 1) + fileName;
}

bool PluginUnderTest::Load() {
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring self(path, length);
    std::string why;
    if (LoadDcpModule(self.substr(0, self.find_last_of(L"\\/") + 1) + L"Tessaly.tpx", &module, this, &why)) return true;
    std::fprintf(stderr, "%s\n", why.c_str());
    return false;
}

void PluginUnderTest::Unload() {
    module.Reset();
    *this = PluginUnderTest{};
}
