/*
 * Checks how a bearer team picks its members and passes its settings on. The team looks among its
 * child objects for the line-up named after the driver's current level, switches the others off,
 * and writes to the leader and the members found. Tests build line-ups with LineUp, act on the
 * team, and read the outcome from the characters and their controllers. The choice is made when
 * members are read or written, so the active flags are checked after such a call, and triggers
 * show after a frame.
 */
#include "team/fx_coffin_team.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/random.h"
#include "support/team_fixture.h"
#include "team/fx_ragdoll_utils.h"

namespace procession {
namespace {

using testing::AddCharacter;
using testing::LastTrigger;

// A team whose object holds line-ups named after levels, each with two members.
class FXCoffinTeamTest : public testing::TeamFixture {
 protected:
  // The leader is an object of its own outside the team's root, so it does not count as a line-up
  // or as a member.
  FXCoffinTeamTest() {
    Engine::BuildScope scope(engine);
    root = &engine.CreateObject("Team");
    team = &root->AddComponent<FXCoffinTeam>();
    leader = &AddCharacter(engine.CreateObject("Leader"));
    leader->isLeader = true;
    team->leader = leader;
  }
  // Returns the members in the order they are made, which is the order the tests expect from the
  // team. Line-ups become children of the root in call order, so Children()[0] is the first one
  // built.
  std::vector<FXCharacter*> LineUp(const std::string& name, int members = 2) {
    Engine::BuildScope scope(engine);
    SceneObject& lineUp = engine.CreateObject(name, root);
    std::vector<FXCharacter*> out;
    for (int i = 0; i < members; ++i) {
      SceneObject& member = engine.CreateObject("Bearer " + std::to_string(i), &lineUp);
      FXCharacter& c = AddCharacter(member);
      member.AddComponent<FXRagdollUtils>().animator = c.animator;
      out.push_back(&c);
    }
    return out;
  }

  SceneObject* root = nullptr;
  FXCoffinTeam* team = nullptr;
  FXCharacter* leader = nullptr;
};

TEST_F(FXCoffinTeamTest, MembersComeFromTheLineUpNamedAfterTheCurrentLevel) {
  std::vector<FXCharacter*> a = LineUp("Level A");
  LineUp("Level B");
  engine.CreateObject("Rope", root->Children()[0].get());  // a child without a character is skipped
  // This read also switches the line-ups, so it has to come before the two checks of the active
  // flags.
  EXPECT_EQ(team->members(), a);
  EXPECT_TRUE(root->Children()[0]->ActiveSelf());
  EXPECT_FALSE(root->Children()[1]->ActiveSelf());

  // The fixture and the driver share this level object, so renaming it changes the driver's level
  // without touching the driver or the team.
  level->name = "Level B";  // the next read follows the driver's level
  EXPECT_EQ(team->members().size(), 2u);
  EXPECT_FALSE(root->Children()[0]->ActiveSelf());
  EXPECT_TRUE(root->Children()[1]->ActiveSelf());
}

TEST_F(FXCoffinTeamTest, WithoutAMatchingLineUpAllAreDeactivatedAndOnlyTheLeaderIsDriven) {
  std::vector<FXCharacter*> b = LineUp("Level B");
  EXPECT_TRUE(team->members().empty());
  EXPECT_FALSE(root->Children()[0]->ActiveSelf());
  team->SetDance(2);
  // A trigger is taken in the controller's update, so the state name changes after a frame and not
  // at the call.
  Frames(1);
  EXPECT_EQ(LastTrigger(*leader), "Dance_2");
  // 0 is the number of a character that was not written to, which shows the write passed the
  // inactive line-up by.
  EXPECT_EQ(b[0]->Dance(), 0);
}

TEST_F(FXCoffinTeamTest, WithTwoMatchingLineUpsBothAreActiveAndTheLaterOneCounts) {
  LineUp("Level A");
  // Three members against two, so a mix of both line-ups or the earlier one alone would differ in
  // length as well.
  std::vector<FXCharacter*> later = LineUp("Level A", 3);
  EXPECT_EQ(team->members(), later);
  EXPECT_TRUE(root->Children()[0]->ActiveSelf());
  EXPECT_TRUE(root->Children()[1]->ActiveSelf());
}

TEST_F(FXCoffinTeamTest, EveryWriteReachesTheLeaderAndEachMember) {
  std::vector<FXCharacter*> a = LineUp("Level A");
  Frames(1);
  team->SetDance(3);
  team->SetWalk(1);
  team->SetDanceSpeed(1.25f);
  team->SetDancePercent(0.4f);
  for (FXCharacter* c : {leader, a[0], a[1]}) {
    EXPECT_EQ(c->Dance(), 3);
    EXPECT_EQ(c->Walk(), 1);
    EXPECT_EQ(c->animator->Speed(), 1.25f);
    // The slump layer gets what the dance leaves over: 1 - 0.4 = 0.6, compared loosely because 0.4
    // is not exact in a float.
    EXPECT_FLOAT_EQ(c->animator->GetLayerWeight(FXCharacter::kSlumpLayer), 0.6f);
  }
  // The first trigger needs a frame of its own before the second is fired. Layer 1 of the test
  // machine flips to its other state and back, which brings the count to 2.
  Frames(1);
  team->SetDance(3);  // the same number again fires the trigger again
  Frames(1);
  for (FXCharacter* c : {leader, a[0], a[1]}) EXPECT_EQ(testing::Dance3Count(*c), 2u);
}

TEST_F(FXCoffinTeamTest, DancePercentIsStoredAsWrittenAndClampedByEachCharacter) {
  std::vector<FXCharacter*> a = LineUp("Level A");
  for (float written : {1.4f, -0.2f}) {
    team->SetDancePercent(written);
    EXPECT_EQ(team->DancePercent(), written);
    // 1.4 becomes 1 and leaves the slump layer at 0; -0.2 becomes 0 and gives it the full 1. The
    // team itself still reports the raw number.
    const float clamped = written > 1 ? 1.0f : 0.0f;
    for (FXCharacter* c : {leader, a[0], a[1]}) {
      EXPECT_EQ(c->DancePercent(), clamped);
      EXPECT_EQ(c->animator->GetLayerWeight(FXCharacter::kSlumpLayer), 1 - clamped);
    }
  }
}

TEST_F(FXCoffinTeamTest, FirstFrameSpreadsCycleOffsetsOverTheActiveLineUpOnly) {
  team->maxCycleOffset = 0.4f;
  std::vector<FXCharacter*> a = LineUp("Level A", 8);
  std::vector<FXCharacter*> b = LineUp("Level B");
  // Must come before the first frame, because the offsets are drawn in it. A change in how many
  // numbers are drawn, or in their order, may call for another seed.
  Random::Seed(7);  // eight draws of this seed fall on both sides of the middle
  Frames(1);
  bool spread = false, early = false, late = false;
  for (FXCharacter* c : a) {
    EXPECT_GE(c->CycleOffset(), -0.4f);
    EXPECT_LE(c->CycleOffset(), 0.4f);
    EXPECT_EQ(c->animator->GetFloat("CycleOffset"), c->CycleOffset());
    // Comparing with the first member is enough: if one offset differs from it, they are not all
    // the same.
    spread = spread || c->CycleOffset() != a[0]->CycleOffset();
    early = early || c->CycleOffset() < 0;
    late = late || c->CycleOffset() > 0;
  }
  EXPECT_TRUE(spread);
  EXPECT_TRUE(early && late) << "offsets are drawn on both sides of the leader's cycle";
  EXPECT_EQ(leader->CycleOffset(), 0);
  level->name = "Level B";
  // The write makes the team switch to the renamed level's line-up, which was inactive when the
  // offsets were drawn.
  team->SetDance(1);
  for (FXCharacter* c : b) EXPECT_EQ(c->CycleOffset(), 0) << "a line-up active later keeps offset 0";
}

TEST_F(FXCoffinTeamTest, FallenSwitchesEveryRagdollAndTheCoffin) {
  std::vector<FXCharacter*> a = LineUp("Level A");
  // AddCharacter gives the leader no ragdoll component, whereas LineUp adds one to each member,
  // and the loop below reads it from all three.
  leader->Owner().AddComponent<FXRagdollUtils>();
  FXCoffin& coffin = engine.CreateObject("Coffin").AddComponent<FXCoffin>();
  team->coffin = &coffin;
  // Falling comes first so that the second pass has something to undo; false on a new team could
  // pass without any switch.
  for (bool fallen : {true, false}) {
    SCOPED_TRACE(fallen);
    team->SetFallen(fallen);
    EXPECT_EQ(team->Fallen(), fallen);
    for (FXCharacter* c : {leader, a[0], a[1]}) {
      EXPECT_EQ(c->EnableRagdoll(), fallen);
      EXPECT_EQ(c->GetComponent<FXRagdollUtils>()->EnableRagdoll(), fallen);
    }
    // The flag runs the other way round: a standing team has a kinematic coffin, which physics
    // does not move, and a fall releases it.
    EXPECT_EQ(coffin.IsKinematic(), !fallen);
  }
}

}  // namespace
}  // namespace procession
