#include "tween/tween_position.h"

#include <gtest/gtest.h>

#include "platform/canvas/ui.h"

namespace procession {
namespace {

class TweenPositionTest : public ::testing::Test {
 protected:
  // A UI element on a canvas, anchored at the canvas centre.
  SceneObject& MakeElement(Vec2 anchored) {
    SceneObject& canvas = engine.CreateObject("canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<LayoutRect>();
    SceneObject& e = engine.CreateObject("element", &canvas);
    e.AddComponent<LayoutRect>().SetAnchoredPosition(anchored);
    return e;
  }
  Engine engine;
};

TEST_F(TweenPositionTest, LayoutRectangleMovesOnlyItsAnchoredXAndY) {
  SceneObject& e = MakeElement({0, 0});
  auto& rect = *e.GetComponent<LayoutRect>();
  rect.SetAnchors({0, 0}, {0, 0});  // bottom-left corner: anchored and local positions differ
  e.SetLocalPosition({e.LocalPosition().x, e.LocalPosition().y, 7});
  auto& position = e.AddComponent<TweenPosition>();
  position.valueIn = {30, 40, 99};
  // Skips the animation, so the result can be read without a step.
  position.ForceSetState(true);
  EXPECT_EQ(rect.AnchoredPosition(), (Vec2{30, 40}));
  EXPECT_EQ(e.LocalPosition().z, 7) << "the raw z is ignored on a layout rectangle";
}

TEST_F(TweenPositionTest, WithoutLayoutRectangleMovesTheLocalPositionInThreeAxes) {
  SceneObject& o = engine.CreateObject("plain");
  auto& position = o.AddComponent<TweenPosition>();
  position.valueIn = {1, 2, 3};
  position.ForceSetState(true);
  EXPECT_EQ(o.LocalPosition(), (Vec3{1, 2, 3}));
}

TEST_F(TweenPositionTest, RelativeEndsInExactlyAtTheAuthoredPosition) {
  SceneObject& e = MakeElement({100, -50});
  auto& position = e.AddComponent<TweenPosition>();
  position.relative = true;
  // Out is an offset here: (100, -50) + (0, -200) gives (100, -250). In keeps its zero offset and
  // therefore lands on the origin.
  position.valueOut = {0, -200, 0};
  position.timeIn = 0.5f;
  engine.Step(0.125);  // start state Out: 200 below the authored place
  EXPECT_EQ(e.GetComponent<LayoutRect>()->AnchoredPosition(), (Vec2{100, -250}));
  EXPECT_EQ(position.OriginPos(), (Vec3{100, -50, 0}));
  position.In();
  engine.Run(0.5, 0.125);
  EXPECT_EQ(e.GetComponent<LayoutRect>()->AnchoredPosition(), (Vec2{100, -50}));
}

TEST_F(TweenPositionTest, AxisOffIsNeverWrittenEvenWhenMovedMeanwhile) {
  SceneObject& o = engine.CreateObject("plain");
  auto& position = o.AddComponent<TweenPosition>();
  position.x = false;
  position.valueIn = {50, 60, 70};
  position.timeIn = 1;
  engine.Step(0.125);
  position.In();
  engine.Step(0.125);
  // Passes y and z back as they are, so x alone is moved from outside while the animation runs.
  // Had the component written x, the end value would be 50 or a stale copy instead of -8.
  o.SetLocalPosition({-8, o.LocalPosition().y, o.LocalPosition().z});
  engine.Run(1, 0.125);
  EXPECT_EQ(o.LocalPosition(), (Vec3{-8, 60, 70}));
}

TEST_F(TweenPositionTest, OriginIsCapturedOnceAtTheFirstRelativeWrite) {
  SceneObject& o = engine.CreateObject("plain");
  o.SetLocalPosition({1, 1, 1});
  auto& position = o.AddComponent<TweenPosition>();
  // Moves the object away from (1, 1, 1), which shows that the origin is read at the first
  // relative write and not when the component is added.
  position.SetValue({5, 5, 5});  // not relative: no origin needed yet
  position.relative = true;
  position.SetValue({1, 2, 3});
  EXPECT_EQ(position.OriginPos(), (Vec3{5, 5, 5}));
  EXPECT_EQ(o.LocalPosition(), (Vec3{6, 7, 8}));
  // A zero offset returns to (5, 5, 5); an origin read again at this point would have left the
  // object at (6, 7, 8).
  position.SetValue({0, 0, 0});
  EXPECT_EQ(o.LocalPosition(), (Vec3{5, 5, 5}));
}

}  // namespace
}  // namespace procession
