#pragma once
#include "platform/core/engine.h"

namespace procession {
// "tween-gallery": a grid of labelled cells, each showing one tween member animating a visible
// target back and forth forever. An example of building a scene and a picture test of the
// renderer. The two audio members are not shown: they have no visible target.
void RegisterTweenGallery(Engine& engine);
}  // namespace procession
