#pragma once
// Every scene the executables know, registered on an engine by name.
#include "platform/core/engine.h"

namespace procession {
void RegisterScenes(Engine& engine);
}  // namespace procession
