#pragma once
// Every scene the executables know, registered on an engine by name.
#include "platform/engine.h"

namespace procession {
void RegisterScenes(Engine& engine);
}  // namespace procession
