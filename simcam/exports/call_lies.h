// The lies of the failure plan's actions (SIM_ACTION_*), told about what a
// call that succeeded hands over. Each answers the call's result: 0, or a
// library code when the lie cannot be told (no memory for its block).
#pragma once

#include <cstdint>

#include "digitacam.h"
#include "failure_plan.h"

namespace simcam {

class Simulator;

// ListPictures: *count and *handles as the real listing left them.
[[nodiscard]] int32_t LieAboutListing(const ArmedCall& armed, int32_t* count, PictureHandle** handles);

// Every array ListPictures hands over, lie or not, so that "array-again"
// has one to hand over again. The simulator does not own it.
void RememberListing(PictureHandle* handles);

// ReadPictureData: *data and *size as the real read left them; the
// picture's GetPictureInfo size is the base of "block-larger/smaller".
[[nodiscard]] int32_t LieAboutRead(Simulator& simulator, const ArmedCall& armed, CameraHandle camera,
                                   PictureHandle picture, void** data, uint32_t* size);

}  // namespace simcam
