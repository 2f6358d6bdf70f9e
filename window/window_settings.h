// What the picture window remembers between runs, in the user's own part of
// the registry (HKEY_CURRENT_USER, never HKEY_LOCAL_MACHINE): its place and
// size, its view, and the import's destination folder and name pattern. A
// test points it at a key of its own.
#pragma once

#include <windows.h>

#include <string>

extern const wchar_t kDefaultSettingsKey[];  // Software\Tessaly\Import

struct ImportChoices {
    std::wstring destination;
    std::wstring pattern;  // the import's name pattern; empty: the camera's names
    bool datedFolders = false;
    bool deleteAfter = false;
};

class WindowSettings {
public:
    explicit WindowSettings(std::wstring key) : key_(std::move(key)) {}

    // The placement saved last, when there is one that still lies on a
    // screen of this computer.
    bool Placement(WINDOWPLACEMENT* placement) const;
    void SavePlacement(const WINDOWPLACEMENT& placement) const;

    bool DetailsView() const { return Number(L"DetailsView", 0) != 0; }
    void SaveDetailsView(bool details) const { SaveNumber(L"DetailsView", details ? 1 : 0); }

    // The choices of the last import; "delete from the camera" is never
    // remembered, so that it is always a choice made for this import.
    ImportChoices Choices() const;
    void SaveChoices(const ImportChoices& choices) const;

private:
    DWORD Number(const wchar_t* name, DWORD fallback) const;
    void SaveNumber(const wchar_t* name, DWORD value) const;
    std::wstring Text(const wchar_t* name) const;
    void SaveText(const wchar_t* name, const std::wstring& value) const;
    bool Read(const wchar_t* name, DWORD type, void* data, DWORD* size) const;
    void Write(const wchar_t* name, DWORD type, const void* data, DWORD size) const;

    std::wstring key_;
};
