// The four registry entry points the plug-in uses, gathered in one table so
// that the access paths Wine never takes (it checks no registry rights when
// run as root) can be exercised by substituting calls that refuse.
#pragma once

#include <windows.h>

namespace tessaly {

struct RegistryCalls {
    decltype(&::RegCreateKeyExA) createKey;
    decltype(&::RegOpenKeyExA) openKey;
    decltype(&::RegQueryValueExA) queryValue;
    decltype(&::RegCloseKey) closeKey;
};

// The system's own entry points.
const RegistryCalls& SystemRegistryCalls() noexcept;

}  // namespace tessaly
