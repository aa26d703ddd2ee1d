#pragma once
// "team-demo": the bearer team of the test level dancing each dance number in turn, tiring (the
// slump) and recovering, then falling as ragdolls and dropping their props, standing again, and the
// coffin finale. `procession-headless --scene team-demo --png DIR` shows it frame by frame.
#include "platform/core/engine.h"

namespace procession {

inline constexpr const char* kTeamDemoScene = "team-demo";
inline constexpr float kTeamDemoDanceSeconds = 3;  // each dance number plays this long
inline constexpr float kTeamDemoFallAt = 12;       // seconds after the load
inline constexpr float kTeamDemoStandAt = 15;
inline constexpr float kTeamDemoFinaleAt = 15.5f;

void RegisterTeamDemo(Engine& engine);

}  // namespace procession
