#include "app/scenes/scene_elements.h"

#include <gtest/gtest.h>

#include "platform/canvas/pointer.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "screens/ui_button.h"

namespace procession {
namespace {

TEST(PressFeedback, HoverLightsThePanelAPressDarkensItAndLiftingOrLeavingRestoresIt) {
  Engine engine;
  SceneObject& o = engine.CreateObject("Button");
  UIImage& panel = detail::Image(o, {0.5f, 0.25f, 0.125f, 0.75f});
  UIButton& button = o.AddComponent<UIButton>();
  detail::PressFeedback(button, panel, 1.5f, 0.5f);
  const PointerEvent event;
  const Color rest{0.5f, 0.25f, 0.125f, 0.75f};
  const Color lit{0.75f, 0.375f, 0.1875f, 0.75f};
  const Color dark{0.25f, 0.125f, 0.0625f, 0.75f};
  button.OnPointerEnter(event);
  EXPECT_EQ(panel.Color(), lit);
  button.OnPointerDown(event);
  EXPECT_EQ(panel.Color(), dark);
  button.OnPointerUp(event);
  EXPECT_EQ(panel.Color(), rest) << "lifted";
  button.OnPointerEnter(event);
  button.OnPointerExit(event);
  EXPECT_EQ(panel.Color(), rest) << "left";
}

}  // namespace
}  // namespace procession
