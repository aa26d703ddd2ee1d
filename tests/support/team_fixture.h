#pragma once
// Controllers and a bearer team in miniature for the team's tests.
//
// The test machine shows which trigger fired last: layer 0 has a state named after every trigger,
// reached from any state by that trigger, and layer 1 toggles between two states on every "Dance_3",
// so a trigger fired again for the state already playing still shows. Layers 2 and up are empty.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dance/dance_data.h"
#include "dance/fx_manager.h"
#include "platform/core/engine.h"
#include "platform/motion/animation.h"
#include "team/fx_character.h"

namespace procession::testing {

inline std::shared_ptr<const AnimationStateMachine> TestMachine(int layerCount = 7) {
  auto skeleton = std::make_shared<Skeleton>();
  skeleton->joints.push_back({.name = "hips"});
  auto m = std::make_shared<AnimationStateMachine>();
  m->name = "test";
  m->skeleton = skeleton;
  using Kind = AnimationStateMachine::ParameterKind;
  std::vector<std::string> triggers = {"SitUp"};
  for (const char* prefix : {"Dance_", "Walk_", "Idle_", "Running_"})
    for (int n = -1; n <= 3; ++n) triggers.push_back(prefix + std::to_string(n));
  for (const std::string& t : triggers) m->parameters.push_back({t, Kind::Trigger, 0});
  m->parameters.push_back({"CycleOffset", Kind::Float, 0});
  m->parameters.push_back({"IsClapping", Kind::Bool, 0});
  for (int i = 0; i < layerCount; ++i) {
    AnimationStateMachine::Layer layer;
    layer.name = "layer " + std::to_string(i);
    layer.weight = i == 0 ? 1 : 0;
    layer.states.push_back({.name = "Start"});
    if (i == 0) {
      for (const std::string& t : triggers) {
        layer.transitions.push_back(
            {.from = -1, .to = static_cast<int>(layer.states.size()), .parameter = m->ParameterIndex(t), .fade = 0});
        layer.states.push_back({.name = t});
      }
    } else if (i == 1) {
      layer.states.push_back({.name = "Toggled"});
      const int dance3 = m->ParameterIndex("Dance_3");
      layer.transitions.push_back({.from = 0, .to = 1, .parameter = dance3, .fade = 0});
      layer.transitions.push_back({.from = 1, .to = 0, .parameter = dance3, .fade = 0});
    }
    m->layers.push_back(std::move(layer));
  }
  return m;
}

// A character on its own object with a controller playing the test machine.
inline FXCharacter& AddCharacter(SceneObject& object, int layerCount = 7) {
  AnimationController& animator = object.AddComponent<AnimationController>();
  animator.SetStateMachine(TestMachine(layerCount));
  FXCharacter& character = object.AddComponent<FXCharacter>();
  character.animator = &animator;
  return character;
}

// The last trigger a character's controller took ("Start" before any), as of its last update.
inline std::string LastTrigger(const FXCharacter& c) { return std::string(c.animator->CurrentStateName(0)); }
// How many times "Dance_3" has been taken, as of the last update.
inline uint64_t Dance3Count(const FXCharacter& c) { return c.animator->StateChangeCount(1); }

// An engine with a dance run driver holding a level named "Level A".
class TeamFixture : public ::testing::Test {
 protected:
  TeamFixture() {
    level = std::make_shared<DanceData>();
    level->name = "Level A";
    level->beatTime = 0.5f;
    driver = &engine.CreateObject("Driver").AddComponent<FxManager>();
    driver->danceData = level;
  }
  void Frames(int n, double dt = 0.25) {
    for (int i = 0; i < n; ++i) engine.Step(dt);
  }

  Engine engine;
  std::shared_ptr<DanceData> level;
  FxManager* driver = nullptr;
};

}  // namespace procession::testing
