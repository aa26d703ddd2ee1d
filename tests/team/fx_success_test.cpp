/*
 * Plays the finale on a scene with a coffin rotator and a clapping body, and follows its timing
 * step by step. Opening starts the scale tween at once and a coroutine that turns the coffin,
 * triggers the sit-up and finally sets the clapping flag. A second opening during the first adds
 * another coroutine instead of replacing it.
 */
#include "team/fx_success.h"

#include <gtest/gtest.h>

#include "support/team_fixture.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

constexpr double kDt = 0.125;  // exact in binary, so the waits end on steps

class FXSuccessTest : public ::testing::Test {
 protected:
  FXSuccessTest() {
    Engine::BuildScope scope(engine);
    SceneObject& finale = engine.CreateObject("Finale");
    scale = &finale.AddComponent<TweenScale>();
    success = &finale.AddComponent<FXSuccess>();
    rotator = &engine.CreateObject("Coffin").AddComponent<TweenRotation>();
    // Starts in the out state, so a true state later can only come from the finale.
    rotator->startState = false;
    success->coffinRotator = rotator;
    zombie = &testing::AddCharacter(engine.CreateObject("Body"));
    success->zombieAnimator = zombie->animator;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kDt);
  }

  Engine engine;
  TweenScale* scale = nullptr;
  FXSuccess* success = nullptr;
  TweenRotation* rotator = nullptr;
  FXCharacter* zombie = nullptr;
};

TEST_F(FXSuccessTest, FinaleScalesInTurnsTheCoffinThenTheBodySitsUpAndClaps) {
  Frames(1);
  success->Open();
  EXPECT_TRUE(scale->State());
  EXPECT_FALSE(rotator->State());
  // Three steps are 0.375 s, just short of the turn at 0.5 s.
  Frames(3);
  EXPECT_FALSE(rotator->State());
  Frames(1);  // 0.5 s
  EXPECT_TRUE(rotator->State());
  Frames(4);  // 1 s: the trigger is taken at the controller's next update
  EXPECT_NE(testing::LastTrigger(*zombie), "SitUp");
  Frames(1);
  EXPECT_EQ(testing::LastTrigger(*zombie), "SitUp");
  EXPECT_FALSE(zombie->animator->GetBool("IsClapping"));
  Frames(1);  // past 1.325 s, the end of the last wait
  EXPECT_TRUE(zombie->animator->GetBool("IsClapping"));
  EXPECT_EQ(success->RunningRoutineCount(), 0);
}

TEST_F(FXSuccessTest, EveryOpenRunsItsOwnFinale) {
  Frames(1);
  success->Open();
  Frames(2);
  // Comes 0.25 s into the first run, before that run has turned the coffin.
  success->Open();
  EXPECT_EQ(success->RunningRoutineCount("Open_Coroutine"), 2);
  // Twelve steps are 1.5 s, enough for the later run to finish too.
  Frames(12);
  EXPECT_EQ(success->RunningRoutineCount(), 0);
  EXPECT_TRUE(zombie->animator->GetBool("IsClapping"));
}

}  // namespace
}  // namespace procession
