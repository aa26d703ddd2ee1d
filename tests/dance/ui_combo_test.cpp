/*
 * Builds a UICombo widget by hand and checks how a new count drives its tweens. The count decides
 * whether the widget is shown (from 2) and whether the highlight comes in (from 10), and each
 * shown change pops both labels. Pops are recognised by scale, so they are checked right after
 * SetCount, before a step can move them.
 */
#include "dance/ui_combo.h"

#include <gtest/gtest.h>

#include <optional>

#include "tween/tween_alpha.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

constexpr float kOut = 0.25f;

// Adds a scale tween that rests at 1 and runs in from kOut in 0.25 s. Starting in the In state
// keeps a label that was never popped away from kOut.
TweenScale& Pop(SceneObject& o) {
  auto& pop = o.AddComponent<TweenScale>();
  pop.valueIn = {1, 1, 1};
  pop.valueOut = {kOut, kOut, 1};
  pop.timeIn = 0.25f;
  pop.startState = true;
  return pop;
}

class UIComboTest : public ::testing::Test {
 protected:
  UIComboTest() {
    // Optional so that it can be ended by hand: the reset has to come before the step, or the
    // components would not be started when the start states are due.
    std::optional<Engine::BuildScope> scope(engine);  // fields first, creation after
    SceneObject& root = engine.CreateObject("combo");
    root.AddComponent<TweenScale>();
    root.AddComponent<TweenAlpha>().startState = false;
    combo = &root.AddComponent<UICombo>();
    combo->minDisplayCount = 2;
    combo->fillDisplayCount = 10;
    SceneObject& count = engine.CreateObject("count", &root);
    combo->textCount = &count.AddComponent<TextLabel>();
    Pop(count);
    SceneObject& word = engine.CreateObject("word", &root);
    combo->textCombo = &word.AddComponent<TextLabel>();
    Pop(word);
    SceneObject& fill = engine.CreateObject("fill", &root);
    combo->fill = &fill.AddComponent<UIImage>();
    fill.AddComponent<TweenScale>();
    fill.AddComponent<TweenAlpha>().startState = false;
    scope.reset();
    engine.Step(1.0 / 64);  // the first frames apply the start states
  }
  bool Shown() const { return combo->GetComponent<TweenScale>()->State(); }
  bool ShownAlpha() const { return combo->GetComponent<TweenAlpha>()->State(); }
  // An exact comparison works because a restart puts the scale at kOut itself and no step has run
  // since.
  bool Popped() const {
    return combo->textCount->Owner().LocalScale().x == kOut && combo->textCombo->Owner().LocalScale().x == kOut;
  }
  bool FillIn() const {
    SceneObject& f = combo->fill->Owner();
    return f.GetComponent<TweenScale>()->State() && f.GetComponent<TweenAlpha>()->State();
  }
  // One second outlasts the 0.25 s pop, so a later Popped() can only come from a new restart.
  void Settle() { engine.Run(1, 1.0 / 64); }

  Engine engine;
  UICombo* combo = nullptr;
};

TEST_F(UIComboTest, HiddenBelowTheMinimumShownAndPoppedFromIt) {
  for (int n : {0, 1}) {
    combo->SetCount(n);
    EXPECT_FALSE(Shown()) << n;
    EXPECT_FALSE(Popped()) << n;
  }
  combo->SetCount(2);
  EXPECT_EQ(combo->Count(), 2);
  EXPECT_EQ(combo->textCount->Text(), "2");
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(ShownAlpha());
  EXPECT_TRUE(Popped());
  EXPECT_FALSE(FillIn());
  Settle();
  combo->SetCount(3);
  EXPECT_TRUE(Popped()) << "the number pops on every change";
}

TEST_F(UIComboTest, TheHighlightComesInAtItsCountAndStays) {
  combo->SetCount(9);
  EXPECT_FALSE(FillIn());
  combo->SetCount(10);
  EXPECT_TRUE(FillIn());
  Settle();
  combo->SetCount(0);
  EXPECT_FALSE(Shown()) << "a miss hides the widget";
  EXPECT_EQ(combo->textCount->Text(), "0");
  EXPECT_TRUE(FillIn());
  Settle();
  combo->SetCount(2);
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(FillIn()) << "the highlight is still in when the widget comes back";
}

}  // namespace
}  // namespace procession
