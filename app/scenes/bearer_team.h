#pragma once
// The bearer team as the scenes show it: a leader with a lantern and a cane, a line-up of six
// bearers named after a level, carrying the coffin with the body lying in it, on a ground of its
// own, and the coffin finale. Every character is an articulated figure on the bearer rig with a
// ragdoll ready to fall.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/motion/animation.h"
#include "team/fx_coffin_team.h"
#include "team/fx_success.h"

namespace procession {

// The two rigs the procession is made of: the bearers' (the leader's too) and the body's in the coffin.
struct BearerRigs {
  std::shared_ptr<const AnimationStateMachine> bearer, body;
};
// Loads both from the assets; false with `error` set to one line when either cannot be loaded.
bool LoadBearerRigs(BearerRigs& rigs, std::string& error);

struct BearerTeam {
  FXCoffinTeam* team = nullptr;  // null when the rigs could not be loaded (the log says why)
  FXCharacter* leader = nullptr;
  FXCoffin* coffin = nullptr;
  FXSuccess* finale = nullptr;
};

// Builds the team with its ground's top at `groundY`, centred on x = `centreX`. The line-up is named
// `lineUpName` (a level's name); a second, empty line-up for another level shows the look-up at work.
BearerTeam BuildBearerTeam(Engine& e, const std::string& lineUpName, float centreX, float groundY);
// The same team with a full line-up for each of `lineUpNames` (the levels' names), and no empty one.
BearerTeam BuildBearerTeam(Engine& e, const std::vector<std::string>& lineUpNames, float centreX, float groundY);

namespace detail {
BearerTeam BuildBearerTeam(Engine& e, const std::vector<std::string>& lineUpNames, bool withEmptyLineUp, float centreX,
                           float groundY);
}  // namespace detail

}  // namespace procession
