/*
 * Checks which component receives the colour of a TweenColor: a text label comes first, an image
 * is written when there is no label, and with neither the state still changes while the scene does
 * not. The lookup happens once, when the tween is created, so targets have to be added before it.
 */
#include "tween/tween_color.h"

#include <gtest/gtest.h>

#include "platform/canvas/ui.h"

namespace procession {
namespace {

TEST(TweenColor, TextLabelTakesTheColourAndTheImageIsLeftAlone) {
  Engine engine;
  SceneObject& o = engine.CreateObject("label");
  auto& label = o.AddComponent<TextLabel>();
  auto& image = o.AddComponent<UIImage>();
  auto& color = o.AddComponent<TweenColor>();
  // valueOut was not set, so the member's default grey must arrive.
  color.ForceSetState(false);
  EXPECT_EQ(label.Color(), (Color{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(image.Color(), (Color{1, 1, 1, 1}));
}

TEST(TweenColor, ImageTakesTheColourWithoutALabel) {
  Engine engine;
  SceneObject& o = engine.CreateObject("image");
  auto& image = o.AddComponent<UIImage>();
  auto& color = o.AddComponent<TweenColor>();
  color.valueIn = {0, 1, 0, 0.5f};
  color.ForceSetState(true);
  EXPECT_EQ(image.Color(), (Color{0, 1, 0, 0.5f}));
}

TEST(TweenColor, WithNeitherTargetOnlyTheRawValueMoves) {
  Engine engine;
  SceneObject& o = engine.CreateObject("bare");
  auto& color = o.AddComponent<TweenColor>();
  color.timeOut = 0;
  engine.Step(0.125);
  color.Out();
  engine.Step(0.125);
  EXPECT_FALSE(color.State());
  auto& image = o.AddComponent<UIImage>();
  color.SetValue({0, 0, 0, 0});
  EXPECT_EQ(image.Color(), (Color{1, 1, 1, 1})) << "looked up at creation only";
}

}  // namespace
}  // namespace procession
