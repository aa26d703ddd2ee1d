#pragma once
#include "platform/core/engine.h"

namespace procession {
// "rig-gallery": the pose rig at work. Above, four figures, one for each dance number; below, a
// bearer who tires into the slump layer, falls as a ragdoll on the ground and drops the lantern
// held in his hand by a multi-parent constraint, and the body in a coffin sitting up to clap, with
// lights glowing.
void RegisterRigGallery(Engine& engine);
}  // namespace procession
