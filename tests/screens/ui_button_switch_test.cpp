/*
 * Drives a UIButtonSwitch with pointer events and by switching its object on and off, and compares
 * the journal of raised events with the expected order. The state flips on pointer down, and On or
 * Off reports the side it has reached.
 */
#include "screens/ui_button_switch.h"

#include <gtest/gtest.h>

#include "support/ui_button_fixture.h"

namespace procession {
namespace {

using testing::Calls;
using UIButtonSwitchTest = testing::UIButtonFixture;

TEST_F(UIButtonSwitchTest, SwitchFlipsOnEveryDownAndRaisesTheNewSide) {
  UIButtonSwitch& sw = Make<UIButtonSwitch>();
  Watch(sw.On, "on");
  Watch(sw.Off, "off");
  engine.Step();
  EXPECT_TRUE(journal.empty()) << "without StartValue a switch raises nothing";
  for (double t : {0.1, 1.1, 2.1}) {
    Post(InputEvent::Kind::PointerDown, t);
    Post(InputEvent::Kind::PointerUp, t + 0.01);
  }
  // The switch starts off, so three presses give on, off, on. The new side is raised between down
  // and up, and enter appears once because the pointer never leaves.
  EXPECT_EQ(journal,
            (Calls{"enter", "down", "on", "up", "click", "down", "off", "up", "click", "down", "on", "up", "click"}));
  EXPECT_TRUE(sw.State());
}

TEST_F(UIButtonSwitchTest, SwitchTakesStartValueWhenEnabledAndOnItsFirstFrameAndOnEveryReEnable) {
  SceneObject& holder = engine.CreateObject("Holder");
  // Inactive while the component is added, so StartValue and the listeners are in place before it
  // is first enabled.
  holder.SetActive(false);
  UIButtonSwitch& sw = holder.AddComponent<UIButtonSwitch>();
  bool start = true;
  sw.StartValue = [&] { return start; };
  Watch(sw.On, "on");
  Watch(sw.Off, "off");
  holder.SetActive(true);
  EXPECT_EQ(journal, Calls{"on"}) << "set when enabled";
  engine.Step();
  EXPECT_EQ(journal, (Calls{"on", "on"})) << "and again on the first frame";
  start = false;
  holder.SetActive(false);
  holder.SetActive(true);
  engine.Step();
  // Enabling it again raises the value once. The extra call belongs to the component's very first
  // frame, so this step adds nothing.
  EXPECT_EQ(journal, (Calls{"on", "on", "off"}));
  EXPECT_FALSE(sw.State());
}

}  // namespace
}  // namespace procession
