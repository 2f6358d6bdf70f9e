#include "dialog/registry_calls.h"

namespace tessaly {

const RegistryCalls& SystemRegistryCalls() noexcept {
    static const RegistryCalls calls{&::RegCreateKeyExA, &::RegOpenKeyExA, &::RegQueryValueExA, &::RegCloseKey};
    return calls;
}

}  // namespace tessaly
