/*
 * Puts a TweenAlpha on a scene object beside different targets and reads the result back from
 * those targets. The fixture adds the targets before the tween, because the tween looks for them
 * at its creation. The tests cover who receives the alpha, that the colour channels survive, and
 * how the start state treats a call made before the first frame.
 */
#include "tween/tween_alpha.h"

#include <gtest/gtest.h>

#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"

namespace procession {
namespace {

class TweenAlphaTest : public ::testing::Test {
 protected:
  // The targets first, so the member finds them at its creation.
  template <class... Targets>
  TweenAlpha& Make() {
    SceneObject& o = engine.CreateObject("faded");
    (o.AddComponent<Targets>(), ...);
    auto& alpha = o.AddComponent<TweenAlpha>();
    // Zero times let a commanded animation finish on the next step; a test that needs a longer one
    // sets timeIn again.
    alpha.timeIn = alpha.timeOut = 0;
    return alpha;
  }
  Engine engine;
};

TEST_F(TweenAlphaTest, CanvasGroupTakesTheOpacityAndTheImageKeepsItsAlpha) {
  auto& alpha = Make<CanvasGroup, UIImage>();
  alpha.GetComponent<UIImage>()->SetColor({1, 0, 0, 0.5f});
  alpha.ForceSetState(false);
  EXPECT_EQ(alpha.GetComponent<CanvasGroup>()->Opacity(), 0);
  EXPECT_EQ(alpha.GetComponent<UIImage>()->Color(), (Color{1, 0, 0, 0.5f}));
}

TEST_F(TweenAlphaTest, ImageAndSpriteBothTakeTheAlphaKeepingTheirColours) {
  auto& alpha = Make<UIImage, SpriteRenderer>();
  alpha.GetComponent<UIImage>()->SetColor({1, 0.5f, 0.25f, 1});
  alpha.GetComponent<SpriteRenderer>()->SetColor({0, 0.5f, 1, 1});
  alpha.SetValue(0.25f);
  EXPECT_EQ(alpha.GetComponent<UIImage>()->Color(), (Color{1, 0.5f, 0.25f, 0.25f}));
  EXPECT_EQ(alpha.GetComponent<SpriteRenderer>()->Color(), (Color{0, 0.5f, 1, 0.25f}));
}

TEST_F(TweenAlphaTest, TargetsAreFoundAtCreationOnly) {
  auto& alpha = Make<>();
  auto& late = alpha.Owner().AddComponent<CanvasGroup>();
  alpha.ForceSetState(false);
  EXPECT_EQ(late.Opacity(), 1) << "a group added after creation is not written";
  alpha.In();
  engine.Step(0.125);
  EXPECT_TRUE(alpha.State()) << "without a target the state and animations go on as usual";
}

TEST_F(TweenAlphaTest, StartStateOnTheFirstFrameOverwritesAnEarlierWrite) {
  auto& alpha = Make<CanvasGroup>();
  alpha.timeIn = 1;
  alpha.startState = false;
  alpha.In();  // issued between creation and the first frame
  engine.Step(0.125);
  EXPECT_FALSE(alpha.State());
  // One step of 0.125 s in a 1 s animation is progress 0.125, and OutCubic gives 1 - 0.875^3,
  // about 0.33. An animation that began at opacity 1 would still show 1 here.
  EXPECT_FLOAT_EQ(alpha.GetComponent<CanvasGroup>()->Opacity(), EaseValue(Ease::OutCubic, 0.125f))
      << "the step wrote 0, then the In animation read its start from it";
  engine.Run(1, 0.125);
  EXPECT_TRUE(alpha.State()) << "completion records the side it animated to";
  EXPECT_EQ(alpha.GetComponent<CanvasGroup>()->Opacity(), 1);
}

}  // namespace
}  // namespace procession
