/*
 * Checks three small helpers that scene pages are built from: the colours a button's panel takes
 * under the pointer, the mirroring of a row for right-to-left reading, and the sideways shake of a
 * refused element. Each test builds its objects in a bare engine, without loading a scene. The
 * pointer handlers are called directly, while the shake moves only as the engine steps.
 */
#include "app/scenes/scene_elements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dance/comfort_options.h"
#include "platform/canvas/pointer.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/io/settings.h"
#include "screens/ui_button.h"

namespace procession {
namespace {

TEST(PressFeedback, HoverLightsThePanelAPressDarkensItLiftingRelightsItAndLeavingRestoresIt) {
  Engine engine;
  SceneObject& o = engine.CreateObject("Button");
  UIImage& panel = detail::Image(o, {0.5f, 0.25f, 0.125f, 0.75f});
  UIButton& button = o.AddComponent<UIButton>();
  detail::PressFeedback(button, panel, 1.5f, 0.5f);
  const PointerEvent event;
  // The factors 1.5 and 0.5 scale red, green and blue and leave alpha alone: 0.5 becomes 0.75 when
  // lit and 0.25 when dark. These fractions are exact in binary, so the colours can be compared
  // for equality.
  const Color rest{0.5f, 0.25f, 0.125f, 0.75f};
  const Color lit{0.75f, 0.375f, 0.1875f, 0.75f};
  const Color dark{0.25f, 0.125f, 0.0625f, 0.75f};
  button.OnPointerEnter(event);
  EXPECT_EQ(panel.Color(), lit);
  button.OnPointerDown(event);
  EXPECT_EQ(panel.Color(), dark);
  button.OnPointerUp(event);
  EXPECT_EQ(panel.Color(), lit) << "lifted with the pointer still over it";
  button.OnPointerExit(event);
  EXPECT_EQ(panel.Color(), rest) << "left";
  button.OnPointerEnter(event);
  button.OnPointerDown(event);
  // Here the exit comes before the lift, so the lift must not light the panel again as it does
  // when the pointer is still over it.
  button.OnPointerExit(event);
  button.OnPointerUp(event);
  EXPECT_EQ(panel.Color(), rest) << "dragged off, then lifted";
}

TEST(MirrorRow, ChildrenSwapSidesAboutTheCentreAndSideAlignedLabelsTurnToTheOtherSide) {
  Engine engine;
  SceneObject& row = engine.CreateObject("Row");
  SceneObject& number = detail::Element(engine, row, "Number", {-370, 5}, {90, 100});
  TextLabel& name = detail::Element(engine, row, "Name", {-60, 0}, {520, 80}).AddComponent<TextLabel>();
  name.alignment = TextLabel::Alignment::Left;
  TextLabel& time = detail::Element(engine, row, "Time", {270, 0}, {180, 80}).AddComponent<TextLabel>();
  // Only x changes sign, so -370, 5 becomes 370, 5. Time keeps its default centred alignment,
  // since a centred label has no side to turn from.
  detail::MirrorRow(row);
  EXPECT_EQ(number.GetComponent<LayoutRect>()->AnchoredPosition(), (Vec2{370, 5}));
  EXPECT_EQ(name.Owner().GetComponent<LayoutRect>()->AnchoredPosition(), (Vec2{60, 0}));
  EXPECT_EQ(name.alignment, TextLabel::Alignment::Right);
  EXPECT_EQ(time.alignment, TextLabel::Alignment::Center);
  detail::MirrorRow(row);
  EXPECT_EQ(name.alignment, TextLabel::Alignment::Left) << "mirrored twice: as built";
}

// A refused press shakes the element about its place and puts it back exactly, even when pressed
// again mid-shake.
TEST(Shake, MovesSidewaysDyingAwayAndComesBackToWhereItStood) {
  Engine engine;
  SceneObject& o = engine.CreateObject("Entry");
  o.SetLocalPosition({100, 50, 0});
  detail::Shake& shake = o.AddComponent<detail::Shake>();
  shake.amplitude = 20;
  shake.seconds = 0.5f;
  shake.cycles = 2;
  engine.Step(Engine::kFixedStep);
  shake.Start();
  float widest = 0;
  // 256 steps are a quarter of a second, half of the 0.5 second shake, so the second Start falls
  // while the element is still away from its place.
  for (int i = 0; i < 256; ++i) {
    engine.Step(Engine::kFixedStep);
    widest = std::max(widest, std::abs(o.LocalPosition().x - 100));
    EXPECT_EQ(o.LocalPosition().y, 50);
  }
  EXPECT_GT(widest, 10) << "it moves visibly";
  EXPECT_LE(widest, 20) << "never beyond its amplitude";
  shake.Start();  // again, mid-shake: the place it returns to stays the first one
  // Slightly longer than a whole shake, counted from the second Start. Had that Start taken the
  // displaced position as its home, x would not end at 100.
  engine.Run(0.6, Engine::kFixedStep);
  EXPECT_FALSE(shake.Shaking());
  EXPECT_EQ(o.LocalPosition(), (Vec3{100, 50, 0}));
}

// With ReduceMotion on nothing moves, and turning it on mid-shake puts the element back at once.
TEST(Shake, StaysPutWithReduceMotion) {
  SettingsStore store("");
  // The current store is a plain pointer to this local, so it is set back to null before the test
  // returns.
  Settings::SetCurrent(&store);
  Engine engine;
  SceneObject& o = engine.CreateObject("Entry");
  o.SetLocalPosition({100, 50, 0});
  detail::Shake& shake = o.AddComponent<detail::Shake>();
  engine.Step(Engine::kFixedStep);
  Settings::SetInt(ComfortOptions::kReduceMotionKey, 1);
  shake.Start();
  // Checked after every step, as a shake that ran and came back would pass a single check at the
  // end.
  for (int i = 0; i < 200; ++i) {
    engine.Step(Engine::kFixedStep);
    EXPECT_EQ(o.LocalPosition(), (Vec3{100, 50, 0}));
  }
  Settings::SetInt(ComfortOptions::kReduceMotionKey, 0);
  shake.Start();
  engine.Run(0.05, Engine::kFixedStep);
  EXPECT_NE(o.LocalPosition().x, 100) << "off again, it shakes";
  Settings::SetInt(ComfortOptions::kReduceMotionKey, 1);
  // One step is enough, so the option has to be looked at while shaking and not only in Start.
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(o.LocalPosition(), (Vec3{100, 50, 0}));
  EXPECT_FALSE(shake.Shaking());
  Settings::SetCurrent(nullptr);
}

}  // namespace
}  // namespace procession
