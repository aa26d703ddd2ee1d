/*
 * Checks which word the grade widget shows for a percent and which of its two flashes restarts
 * with it. Beat looks the percent up in the config's table and plays the hit flash, while Miss
 * writes its word without a percent and plays the miss flash. Whichever is called first also shows
 * the widget. The tests read the tweens right after a call, before any step moves them away from
 * their Out values.
 */
#include "dance/ui_grade.h"

#include <gtest/gtest.h>

#include <optional>

#include "dance/comfort_options.h"
#include "platform/io/settings.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

// A flash or pop that was restarted sits at its Out value; one left alone is still at its In value.
constexpr float kOut = 0.25f;

class UIGradeTest : public ::testing::Test {
 protected:
  UIGradeTest() {
    // Held in an optional so that the scope can be closed inside the constructor, ahead of the
    // first step.
    std::optional<Engine::BuildScope> scope(engine);  // fields first, creation after
    SceneObject& root = engine.CreateObject("grade");
    auto& showScale = root.AddComponent<TweenScale>();
    auto& showAlpha = root.AddComponent<TweenAlpha>();
    // Starts the widget hidden: Shown needs both root tweens in the In state, so it is false until
    // the first call.
    showAlpha.startState = false;
    grade = &root.AddComponent<UIGrade>();
    SceneObject& word = engine.CreateObject("word", &root);
    grade->textGrade = &word.AddComponent<TextLabel>();
    Pop(word);
    grade->fill = Flash(engine.CreateObject("fill", &root));
    grade->fillMiss = Flash(engine.CreateObject("fillMiss", &root));
    grade->gradeConfig = std::make_shared<GradeConfig>();
    (void)showScale;
    scope.reset();
    engine.Step(1.0 / 64);  // the first frames apply the start states
  }
  static TweenScale& Pop(SceneObject& o) {
    auto& pop = o.AddComponent<TweenScale>();
    pop.valueIn = {1, 1, 1};
    pop.valueOut = {kOut, kOut, 1};
    pop.timeIn = 0.5f;
    pop.startState = true;
    return pop;
  }
  // A flash is an alpha tween and a scale pop on one object, both going from kOut to 1 in half a
  // second.
  static TweenAlpha* Flash(SceneObject& o) {
    o.AddComponent<UIImage>();
    auto& alpha = o.AddComponent<TweenAlpha>();
    alpha.valueOut = kOut;
    alpha.timeIn = 0.5f;
    Pop(o);
    return &alpha;
  }
  // Exact comparison works because 0.25 has an exact float value, and it holds only until the next
  // step moves the tweens on.
  static bool Restarted(const TweenAlpha* flash) {
    return flash->GetComponent<UIImage>()->Color().a == kOut && flash->Owner().LocalScale().x == kOut;
  }
  std::string Word() const { return grade->textGrade->Text(); }
  bool WordPopped() const { return grade->textGrade->Owner().LocalScale().x == kOut; }
  bool Shown() const {
    return grade->GetComponent<TweenScale>()->State() && grade->GetComponent<TweenAlpha>()->State();
  }

  Engine engine;
  UIGrade* grade = nullptr;
};

TEST_F(UIGradeTest, TheLastEntryWhoseClosedRangeHoldsThePercentWins) {
  // The ranges overlap on purpose: 1.0 lies in both and goes to the later entry, 0.5 lies only in
  // the first, and 2.5 lies in neither and falls back to OK. 0.8, 1.2 and 2.0 test that the ends
  // belong to their range.
  grade->gradeConfig->infos = {{Grade::Pass, {0, 2}}, {Grade::Perfect, {0.8f, 1.2f}}};
  const std::pair<float, const char*> cases[] = {
      {1.0f, "PERFECT"}, {0.5f, "PASS"}, {1.2f, "PERFECT"}, {0.8f, "PERFECT"}, {2.0f, "PASS"}, {2.5f, "OK"},
  };
  for (auto [percent, word] : cases) {
    grade->Beat(percent);
    EXPECT_EQ(Word(), word) << percent;
  }
  grade->gradeConfig->infos.clear();
  grade->Beat(1);
  EXPECT_EQ(Word(), "OK") << "an empty table";
}

TEST_F(UIGradeTest, BeatShowsTheWidgetOnceThenPopsTheWordAndTheHitFlash) {
  EXPECT_FALSE(Shown());
  grade->Beat(1);
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(WordPopped());
  EXPECT_TRUE(Restarted(grade->fill.Get()));
  EXPECT_FALSE(Restarted(grade->fillMiss.Get()));

  // One second is twice the time the flash needs to run in.
  engine.Run(1, 1.0 / 64);
  EXPECT_FALSE(Restarted(grade->fill.Get())) << "the flash has run in";
  // Hides the scale tween by hand, so that a second showing by Beat would be noticed.
  grade->GetComponent<TweenScale>()->ForceSetState(false);
  grade->Beat(1);
  EXPECT_FALSE(grade->GetComponent<TweenScale>()->State()) << "only the first call shows the widget";
  EXPECT_TRUE(Restarted(grade->fill.Get()));
}

TEST_F(UIGradeTest, AMissEntryShowsTheWordMissWithTheHitFlash) {
  // The flash depends on the method called, not on the grade found: a Miss entry reached through
  // Beat still plays the hit flash.
  grade->gradeConfig->infos = {{Grade::Miss, {0, 0.3f}}};
  grade->Beat(0.1f);
  EXPECT_EQ(Word(), "MISS");
  EXPECT_TRUE(Restarted(grade->fill.Get()));
  EXPECT_FALSE(Restarted(grade->fillMiss.Get()));
}

TEST_F(UIGradeTest, MissBeforeAnyBeatShowsTheWidgetAndTheMissFlash) {
  grade->Miss();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(Word(), "MISS");
  EXPECT_TRUE(WordPopped());
  EXPECT_TRUE(Restarted(grade->fillMiss.Get()));
  EXPECT_FALSE(Restarted(grade->fill.Get()));
}

TEST_F(UIGradeTest, ReducedFlashingPopsTheWordWithoutEitherFlash) {
  SettingsStore store("");
  Settings::SetCurrent(&store);
  Settings::SetInt(ComfortOptions::kReduceFlashingKey, 1);
  grade->Beat(1);
  EXPECT_TRUE(WordPopped());
  EXPECT_FALSE(Restarted(grade->fill.Get()));
  engine.Step(1);
  grade->Miss();
  EXPECT_EQ(Word(), "MISS");
  EXPECT_FALSE(Restarted(grade->fillMiss.Get()));
  // Changed on a live widget, so the setting has to be read at each call.
  Settings::SetInt(ComfortOptions::kReduceFlashingKey, 0);
  grade->Miss();
  EXPECT_TRUE(Restarted(grade->fillMiss.Get())) << "turned off again, the next miss flashes";
  // The store is local to this test, so the global pointer to it is cleared before it goes out of
  // scope.
  Settings::SetCurrent(nullptr);
}

TEST_F(UIGradeTest, MissingPartsAreSkipped) {
  grade->textGrade.Reset();
  grade->fill.Reset();
  grade->fillMiss.Reset();
  grade->gradeConfig.reset();
  grade->Beat(1);
  grade->Miss();
  EXPECT_TRUE(Shown());
}

}  // namespace
}  // namespace procession
