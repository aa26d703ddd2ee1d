#pragma once
#include "platform/core/engine.h"

namespace procession {
// "platform-gallery": cells showing the platform pieces the dance run builds on: a particle burst
// in the canvas, a marker that travels a trail coloured by a gradient and sized by a curve (both
// read from authored data) and sparks when it arrives, a button driven by a scripted pointer
// through the input router (enter, press, click counts, the press's local point), and particles in
// the world seen through the camera.
void RegisterPlatformGallery(Engine& engine);
}  // namespace procession
