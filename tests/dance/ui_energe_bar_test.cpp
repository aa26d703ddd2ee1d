#include "dance/ui_energe_bar.h"

#include <gtest/gtest.h>

#include <memory>

#include "dance/fx_manager.h"
#include "support/team_fixture.h"

namespace procession {
namespace {

constexpr double kDt = 1.0 / 64;

// An energy bar beside a bearer team whose leader shows the dance percent, under a driver whose
// level has a beat time of 0.5 s. The bar is enabled at time 0; its first frame is the first step.
class UIEnergeBarTest : public testing::TeamFixture {
 protected:
  UIEnergeBarTest() {
    Engine::BuildScope scope(engine);
    SceneObject& teamObject = engine.CreateObject("Team");
    team = &teamObject.AddComponent<FXCoffinTeam>();
    leader = &testing::AddCharacter(engine.CreateObject("Leader"));
    team->leader = leader;
    SceneObject& barObject = engine.CreateObject("Energy");
    slider = &barObject.AddComponent<Slider>();
    bar = &barObject.AddComponent<UIEnergeBar>();
    bar->slider = slider;
    bar->coffinTeam = team;
  }
  // Runs to just after the n-th tick of both drains (the first-frame one starts a step later).
  void RunToTick(int n) {
    while (engine.Now() < n * UIEnergeBar::kTickSeconds + 2.5 * kDt) engine.Step(kDt);
  }

  FXCoffinTeam* team = nullptr;
  FXCharacter* leader = nullptr;
  Slider* slider = nullptr;
  UIEnergeBar* bar = nullptr;
};

TEST_F(UIEnergeBarTest, StartsAtPointSevenAndLastsSixtyOneTicksAtHalfASecondBeat) {
  EXPECT_FLOAT_EQ(bar->Energe(), 0.7f);
  RunToTick(1);
  EXPECT_NEAR(bar->Energe(), 0.7f - 0.0115f, 1e-5);
  EXPECT_FLOAT_EQ(team->DancePercent(), bar->Energe() + UIEnergeBar::kDrainPerTick)
      << "the team was told the energy before the first-frame drain of that tick";
  RunToTick(60);
  EXPECT_GT(bar->Energe(), 0);
  EXPECT_FALSE(driver->Timer() >= FxManager::kFailTime);
  RunToTick(61);
  EXPECT_EQ(bar->Energe(), 0);
  RunToTick(62);
  EXPECT_EQ(driver->Timer(), FxManager::kFailTime) << "an empty bar fails the run";
  EXPECT_TRUE(driver->IsStopSwitchCamera());
}

TEST_F(UIEnergeBarTest, CameraSwitchingStopsAtPointThreeAndResumesAboveIt) {
  RunToTick(1);
  struct Case {
    float after;  // the energy the tempo drain leaves at the tick
    bool stopped;
  };
  const float tempo = 0.65f * UIEnergeBar::kDrainPerTick / 0.5f;
  int tick = 1;
  for (Case c : {Case{0.31f, false}, Case{0.2999f, true}, Case{0.3001f, false}}) {
    SCOPED_TRACE(c.after);
    slider->SetValue(c.after + tempo);
    RunToTick(++tick);
    EXPECT_EQ(driver->IsStopSwitchCamera(), c.stopped);
  }
}

TEST_F(UIEnergeBarTest, EnergyReachingExactlyZeroFailsTheRun) {
  RunToTick(1);
  slider->SetValue(0);
  RunToTick(2);
  EXPECT_EQ(driver->Timer(), FxManager::kFailTime);
}

TEST_F(UIEnergeBarTest, DisablingStopsOnlyTheTempoDrainAndReEnablingRefills) {
  RunToTick(10);
  bar->SetEnabled(false);
  EXPECT_EQ(bar->SubscriptionCount(), 0u);
  const float before = bar->Energe();
  const float percent = team->DancePercent();
  RunToTick(20);
  EXPECT_NEAR(bar->Energe(), before - 10 * UIEnergeBar::kDrainPerTick, 1e-5) << "the first-frame drain goes on";
  EXPECT_EQ(team->DancePercent(), percent);

  bar->SetEnabled(true);
  EXPECT_FLOAT_EQ(bar->Energe(), 0.7f);
  EXPECT_EQ(bar->SubscriptionCount(), 1u) << "one tempo drain, the old one gone";
  RunToTick(30);
  EXPECT_NEAR(bar->Energe(), 0.7f - 10 * 0.0115f, 1e-4);
}

TEST_F(UIEnergeBarTest, TheTempoDrainReadsTheBeatTimeAtEveryTick) {
  RunToTick(1);
  level->beatTime = 0.25f;
  slider->SetValue(0.5f);
  RunToTick(2);
  EXPECT_NEAR(bar->Energe(), 0.5f - 0.005f - 0.65f * 0.005f / 0.25f, 1e-5);
}

}  // namespace
}  // namespace procession
