/*
 * Checks how writes to a character reach the animation controller and the ragdoll switch on its
 * object. Fired triggers show once the engine has stepped, so those tests write, step and then
 * read the state name of layer 0; weights, floats and speed are read straight after the write.
 * Table tests make a new character for each case on one shared engine, so no case inherits
 * another's values.
 */
#include "team/fx_character.h"

#include <gtest/gtest.h>

#include "support/team_fixture.h"
#include "team/fx_ragdoll_utils.h"

namespace procession {
namespace {

using testing::AddCharacter;
using testing::LastTrigger;

class FXCharacterTest : public ::testing::Test {
 protected:
  FXCharacter& Character(int layers = 7) { return AddCharacter(engine.CreateObject("Character"), layers); }
  Engine engine;
};

TEST_F(FXCharacterTest, NumberWritesFireTheirTriggersWrittenInDecimal) {
  struct Case {
    bool walk;
    int number;
    const char* trigger;
  };
  // The test machine has triggers for -1 to 3 alone, so the numbers stay in that range. A negative
  // number keeps its sign in the name, as in "Dance_-1".
  for (Case c : {Case{false, 0, "Dance_0"}, Case{false, 3, "Dance_3"}, Case{false, -1, "Dance_-1"},
                 Case{true, 2, "Walk_2"}, Case{true, -1, "Walk_-1"}}) {
    SCOPED_TRACE(c.trigger);
    FXCharacter& character = Character();
    c.walk ? character.SetWalk(c.number) : character.SetDance(c.number);
    engine.Step(0.25);
    EXPECT_EQ(LastTrigger(character), c.trigger);
    EXPECT_EQ(c.walk ? character.Walk() : character.Dance(), c.number);
  }
}

// Layer 0 would show "Dance_3" after either write, so the test counts the toggles of layer 1
// instead: 1 after the first step, 2 after the second.
TEST_F(FXCharacterTest, WritingTheSameDanceAgainFiresItsTriggerAgain) {
  FXCharacter& character = Character();
  for (int i = 1; i <= 2; ++i) {
    character.SetDance(3);
    engine.Step(0.25);
    EXPECT_EQ(testing::Dance3Count(character), static_cast<uint64_t>(i));
  }
}

TEST_F(FXCharacterTest, DancePercentIsClampedAndSetsTheSlumpLayer) {
  struct Case {
    float written, stored, slump;
  };
  // The slump weight is one minus the clamped value: 1.4 is stored as 1 and gives 0, while 0.25 is
  // stored as it is and gives 0.75. No step runs, so the setter itself must write the weight.
  for (Case c : {Case{1.4f, 1, 0}, Case{-0.2f, 0, 1}, Case{0.25f, 0.25f, 0.75f}}) {
    SCOPED_TRACE(c.written);
    FXCharacter& character = Character();
    character.SetDancePercent(c.written);
    EXPECT_EQ(character.DancePercent(), c.stored);
    EXPECT_FLOAT_EQ(character.animator->GetLayerWeight(FXCharacter::kSlumpLayer), c.slump);
  }
}

TEST_F(FXCharacterTest, CycleOffsetAndSpeedReachTheController) {
  FXCharacter& character = Character();
  // A negative offset has to arrive unchanged, with no clamping to zero.
  character.SetCycleOffset(-0.3f);
  character.SetDanceSpeed(1.5f);
  EXPECT_EQ(character.animator->GetFloat("CycleOffset"), -0.3f);
  EXPECT_EQ(character.animator->Speed(), 1.5f);
  EXPECT_EQ(character.CycleOffset(), -0.3f);
  EXPECT_EQ(character.DanceSpeed(), 1.5f);
}

TEST_F(FXCharacterTest, FirstFrameSetsTheSideAndOverrideLayersThatExist) {
  struct Case {
    const char* name;
    int layers;
    bool leader, left, idle, running;
    float weights[4];  // layers 2 to 5, authored at 0.5; -1 where the controller has no such layer
    const char* trigger;
  };
  // A leader gets neither side layer, even with the left flag set. Otherwise left turns on layer 3
  // and right layer 2. The idle override raises layer 4 and the running override layer 5, each
  // firing its numbered trigger; without an override those two layers keep their weight.
  const Case cases[] = {
      {"leader", 7, true, true, false, false, {0, 0, 0.5f, 0.5f}, "Start"},
      {"left", 7, false, true, false, false, {0, 1, 0.5f, 0.5f}, "Start"},
      {"right", 7, false, false, false, false, {1, 0, 0.5f, 0.5f}, "Start"},
      {"idle", 7, false, false, true, false, {1, 0, 1, 0.5f}, "Idle_2"},
      {"running", 7, true, false, false, true, {0, 0, 0.5f, 1}, "Running_1"},
      {"three layers, idle", 3, true, false, true, false, {0, -1, -1, -1}, "Idle_2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FXCharacter& character = Character(c.layers);
    // One half is neither of the weights the first frame writes, so an untouched layer can be told
    // from one set to 0 or 1.
    for (int layer = 2; layer < c.layers; ++layer) character.animator->SetLayerWeight(layer, 0.5f);
    character.isLeader = c.leader;
    character.isLeftSide = c.left;
    character.idleOverride = c.idle;
    character.idleAnimation = 2;
    character.runningOverride = c.running;
    character.runningAnimation = 1;
    // The flags are read on the first frame, so they must all be set before this step.
    engine.Step(0.25);
    for (int layer = 2; layer <= 5; ++layer) {
      const float expected = c.weights[layer - 2];
      if (expected < 0) continue;
      EXPECT_EQ(character.animator->GetLayerWeight(layer), expected) << "layer " << layer;
    }
    EXPECT_EQ(LastTrigger(character), c.trigger);
  }
}

TEST_F(FXCharacterTest, EnableRagdollPassesToTheRagdollSwitchBeside) {
  FXCharacter& character = Character();
  FXRagdollUtils& ragdoll = character.Owner().AddComponent<FXRagdollUtils>();
  ragdoll.animator = character.animator;
  character.SetEnableRagdoll(true);
  EXPECT_TRUE(character.EnableRagdoll());
  EXPECT_TRUE(ragdoll.EnableRagdoll());
  // The controller is off while the ragdoll is on, so that animation does not drive the body as
  // well.
  EXPECT_FALSE(character.animator->Enabled());
  character.SetEnableRagdoll(false);
  EXPECT_FALSE(ragdoll.EnableRagdoll());
}

}  // namespace
}  // namespace procession
