#include "module_imports.h"

#include <cstring>

namespace {

// Points the import slot `slot` at `replacement`; returns what it held.
void* Repoint(IMAGE_THUNK_DATA* slot, void* replacement) {
    DWORD protection = 0;
    VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, PAGE_READWRITE, &protection);
    void* previous = reinterpret_cast<void*>(slot->u1.Function);
    slot->u1.Function = reinterpret_cast<DWORD_PTR>(replacement);
    VirtualProtect(&slot->u1.Function, sizeof slot->u1.Function, protection, &protection);
    return previous;
}

// The first import slot of `dll` whose name-table entry `matches`, or null.
template <typename Matches>
IMAGE_THUNK_DATA* FindSlot(HMODULE module, const char* dll, Matches matches) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots)
            if (matches(base, *names)) return slots;
    }
    return nullptr;
}

}  // namespace

void* PatchImport(HMODULE module, const char* dll, const char* function, void* replacement) {
    IMAGE_THUNK_DATA* slot = FindSlot(module, dll, [function](const BYTE* base, const IMAGE_THUNK_DATA& name) {
        if (IMAGE_SNAP_BY_ORDINAL(name.u1.Ordinal)) return false;
        const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name.u1.AddressOfData);
        return std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0;
    });
    return slot != nullptr ? Repoint(slot, replacement) : nullptr;
}

void* PatchOrdinalImport(HMODULE module, const char* dll, WORD ordinal, void* replacement) {
    IMAGE_THUNK_DATA* slot = FindSlot(module, dll, [ordinal](const BYTE*, const IMAGE_THUNK_DATA& name) {
        return IMAGE_SNAP_BY_ORDINAL(name.u1.Ordinal) && IMAGE_ORDINAL(name.u1.Ordinal) == ordinal;
    });
    return slot != nullptr ? Repoint(slot, replacement) : nullptr;
}
