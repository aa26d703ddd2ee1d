#include "tween/tween_outline_width.h"

#include <gtest/gtest.h>

#include "platform/canvas/outline.h"

namespace procession {
namespace {

class TweenOutlineWidthTest : public ::testing::Test {
 protected:
  TweenOutlineWidthTest() {
    SceneObject& o = engine.CreateObject("outlined");
    outline = &o.AddComponent<OutlineEffect>();
    // Starts disabled so that a later enabled flag can be credited to In.
    outline->SetEnabled(false);
    width = &o.AddComponent<TweenOutlineWidth>();
    width->timeIn = width->timeOut = 0.5f;
    width->easeIn = width->easeOut = Ease::Linear;
    engine.Step(0.125);
  }
  Engine engine;
  OutlineEffect* outline;
  TweenOutlineWidth* width;
};

TEST_F(TweenOutlineWidthTest, InEnablesTheOutlineAndCompletedOutDisablesIt) {
  EXPECT_EQ(outline->Width(), 0);
  width->In();
  EXPECT_TRUE(outline->Enabled());
  engine.Run(0.5, 0.125);
  EXPECT_EQ(outline->Width(), 1);
  width->Out();
  // Three of the four steps: the width is still above 0, so the outline has to stay visible.
  engine.Run(0.375, 0.125);
  EXPECT_TRUE(outline->Enabled()) << "until the Out animation completes";
  engine.Step(0.125);
  EXPECT_EQ(outline->Width(), 0);
  EXPECT_FALSE(outline->Enabled());
}

TEST_F(TweenOutlineWidthTest, FlagsOffLeaveTheOutlineEffectsEnabledFlagAlone) {
  width->enableWhenIn = false;
  width->disableWhenOut = false;
  width->In();
  EXPECT_FALSE(outline->Enabled());
  outline->SetEnabled(true);
  width->Out();
  engine.Run(1, 0.125);
  EXPECT_TRUE(outline->Enabled());
}

TEST_F(TweenOutlineWidthTest, InCompleteListenersSeeTheChainedOutAlreadyStarted) {
  width->triggerOutWhenInComplete = true;
  // Starts as true so that the test also fails if the listener is not called.
  bool stateSeen = true;
  width->onInComplete.AddListener([&] { stateSeen = width->State(); });
  width->In();
  engine.Run(0.5, 0.125);
  EXPECT_FALSE(stateSeen);
  engine.Run(0.5, 0.125);
  EXPECT_EQ(outline->Width(), 0);
}

TEST_F(TweenOutlineWidthTest, RunsOnTheLibrarysDefaultClock) {
  engine.SetTimeScale(0);
  width->In();
  engine.Run(1, 0.125);
  EXPECT_EQ(outline->Width(), 0) << "scaled by default: paused";
  Tweening::For(engine).SetDefaultClock(TweenClock::Real);
  // Going Out and back In starts a new animation after the default clock was changed, so the test
  // does not depend on the one begun while scaled time stood still.
  width->Out();
  width->In();
  engine.Run(0.5, 0.125);
  EXPECT_EQ(outline->Width(), 1);
}

TEST(TweenOutlineWidth, OutlineAddedAfterCreationIsFoundAtFirstUse) {
  Engine engine;
  SceneObject& o = engine.CreateObject("late");
  auto& width = o.AddComponent<TweenOutlineWidth>();
  // Finds no outline and has nothing to write to; the missing result must not be remembered.
  width.SetValue(0.5f);
  auto& outline = o.AddComponent<OutlineEffect>();
  width.SetValue(2);
  EXPECT_EQ(outline.Width(), 2);
}

}  // namespace
}  // namespace procession
