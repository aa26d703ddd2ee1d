#include "app/scenes.h"

#include "app/scenes/metronome.h"

namespace procession {

void RegisterScenes(Engine& engine) { RegisterMetronome(engine); }

}  // namespace procession
