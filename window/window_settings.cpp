/*
 * Each value goes through Read or Write, which open the key for that one call, so no registry
 * handle is kept between calls. Typed helpers for numbers and text sit on top, and the placement
 * and import choices are built on those or on Read and Write directly. A missing or mistyped value
 * reads as its fallback, and a failed write is passed over silently.
 */
#include "window_settings.h"

#include <vector>

#include "unique_owner.h"

const wchar_t kDefaultSettingsKey[] = L"Software\\Tessaly\\Import";

bool WindowSettings::Read(const wchar_t* name, DWORD type, void* data, DWORD* size) const {
    common::UniqueHKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return false;
    DWORD found = 0;
    return RegQueryValueExW(key.Get(), name, nullptr, &found, static_cast<BYTE*>(data), size) == ERROR_SUCCESS &&
           found == type;
}

void WindowSettings::Write(const wchar_t* name, DWORD type, const void* data, DWORD size) const {
    common::UniqueHKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(),
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size);
}

DWORD WindowSettings::Number(const wchar_t* name, DWORD fallback) const {
    DWORD value = 0, size = sizeof value;
    return Read(name, REG_DWORD, &value, &size) && size == sizeof value ? value : fallback;
}

void WindowSettings::SaveNumber(const wchar_t* name, DWORD value) const {
    Write(name, REG_DWORD, &value, sizeof value);
}

std::wstring WindowSettings::Text(const wchar_t* name) const {
    DWORD size = 0;
    if (!Read(name, REG_SZ, nullptr, &size) || size == 0) return std::wstring();
    // The extra zeroed character ends the text even if the stored value has no terminator. A saved
    // 7-letter text takes 16 bytes, so the buffer has 9 characters and the second read is offered
    // 16 bytes.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t));
    // A value that has grown since its size was read no longer fits, and gives empty text.
    if (!Read(name, REG_SZ, text.data(), &size)) return std::wstring();
    return std::wstring(text.data());
}

void WindowSettings::SaveText(const wchar_t* name, const std::wstring& value) const {
    Write(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool WindowSettings::Placement(WINDOWPLACEMENT* placement) const {
    WINDOWPLACEMENT saved = {};
    DWORD size = sizeof saved;
    // Both the stored size and the structure's own length must match before the bytes are used as
    // a placement. The caller's structure stays untouched unless every check passes.
    if (!Read(L"Placement", REG_BINARY, &saved, &size) || size != sizeof saved || saved.length != sizeof saved)
        return false;
    // A screen since taken away would leave the window out of sight.
    if (MonitorFromRect(&saved.rcNormalPosition, MONITOR_DEFAULTTONULL) == nullptr) return false;
    *placement = saved;
    return true;
}

void WindowSettings::SavePlacement(const WINDOWPLACEMENT& placement) const {
    Write(L"Placement", REG_BINARY, &placement, sizeof placement);
}

ImportChoices WindowSettings::Choices() const {
    // deleteAfter is not read here, so it keeps its default of false.
    ImportChoices choices;
    choices.destination = Text(L"Destination");
    choices.pattern = Text(L"NamePattern");
    choices.datedFolders = Number(L"DatedFolders", 0) != 0;
    return choices;
}

void WindowSettings::SaveChoices(const ImportChoices& choices) const {
    SaveText(L"Destination", choices.destination);
    SaveText(L"NamePattern", choices.pattern);
    SaveNumber(L"DatedFolders", choices.datedFolders ? 1 : 0);
}
