#pragma once
// Desktop haptics: each impact and notification becomes a short rumble of the first connected game
// controller that can rumble (light, medium and heavy of rising strength); without one, nothing.
#include <memory>

#include "platform/services/haptics.h"

namespace procession {

std::shared_ptr<HapticsPlugin> MakeControllerRumbleHaptics();

}  // namespace procession
