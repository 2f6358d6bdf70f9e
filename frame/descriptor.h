// The plug-in descriptor and its one model entry.
#pragma once

namespace tessaly {

// Releases the model entry at process detach; nothing when DCP_Init never ran.
void ReleaseDescriptor() noexcept;

}  // namespace tessaly
