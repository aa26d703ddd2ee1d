/*
 * Follows the team demo along its own timetable: four dances, the fall, then the finale. A single
 * test moves the clock forward from one moment to the next and looks at the leader, the coffin and
 * the dropped props at each. The moments must come in rising order, since the clock cannot go
 * back.
 */
#include "app/scenes/team_demo.h"

#include <gtest/gtest.h>

#include <string>

#include "app/scenes.h"
#include "platform/motion/animation.h"
#include "team/fx_coffin_team.h"
#include "team/fx_success.h"

namespace procession {
namespace {

class TeamDemoTest : public ::testing::Test {
 protected:
  TeamDemoTest() {
    RegisterScenes(engine);
    EXPECT_TRUE(engine.LoadScene(kTeamDemoScene));
    team = engine.FindObject("Bearer Team")->GetComponent<FXCoffinTeam>();
  }
  void RunTo(double t) {
    while (engine.Now() < t) engine.Step(1.0 / 128);
  }
  // Counts scene roots only, so a prop still attached to a bearer is left out and a dropped one is
  // found.
  int LooseCopies(const std::string& name) const {
    int n = 0;
    for (const auto& root : engine.Roots()) n += root->Name() == name ? 1 : 0;
    return n;
  }

  Engine engine;
  FXCoffinTeam* team = nullptr;
};

TEST_F(TeamDemoTest, TeamDancesEachNumberThenFallsDroppingItsPropsThenStandsForTheFinale) {
  ASSERT_TRUE(team);
  ASSERT_EQ(team->members().size(), 6u) << "the line-up named after the test level";
  FXCharacter& leader = *team->leader;
  for (int dance = 0; dance < 4; ++dance) {
    RunTo(dance * kTeamDemoDanceSeconds + 1);
    EXPECT_EQ(leader.animator->CurrentStateName(0), "Dance_" + std::to_string(dance));
  }
  EXPECT_LT(leader.DancePercent(), 1) << "tired";

  SceneObject& head = *leader.Owner().FindChild("hips/spine/neck/head");
  // Measured after the last dance and before the fall, as the height the fallen head is compared
  // with.
  const float standing = head.Position().y;
  RunTo(kTeamDemoFallAt + 2);
  EXPECT_TRUE(team->Fallen());
  EXPECT_FALSE(leader.animator->Enabled());
  EXPECT_LT(head.Position().y, standing - 0.4f) << "the leader has come down";
  EXPECT_EQ(LooseCopies("Lantern"), 1);
  EXPECT_EQ(LooseCopies("Cane"), 1);
  EXPECT_FALSE(team->coffin->IsKinematic());

  RunTo(kTeamDemoFinaleAt + 2);
  EXPECT_FALSE(team->Fallen());
  EXPECT_TRUE(leader.animator->Enabled());
  EXPECT_TRUE(team->coffin->IsKinematic());
  EXPECT_TRUE(team->coffin->body->animator->GetBool("IsClapping"));
  EXPECT_EQ(LooseCopies("Lantern"), 1) << "the dropped lantern stays where it fell";
}

}  // namespace
}  // namespace procession
