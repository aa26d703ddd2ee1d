/*
 * Drives a UIButton with pointer, navigation and key events and compares the fixture's journal,
 * which notes haptics and raised events in the order they happen. A press by pointer or by the
 * alternative key runs the same course: haptic, down, up, click.
 */
#include "screens/ui_button.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ui_button_fixture.h"

namespace procession {
namespace {

using testing::Calls;
using UIButtonTest = testing::UIButtonFixture;

TEST_F(UIButtonTest, ClickCountsRaiseTheDoubleClickOnlyOnTheSecondClick) {
  struct Case {
    int clicks;
    int expectedClick;
    int expectedDouble;
  };
  for (const Case c : {Case{1, 1, 0}, Case{2, 2, 1}, Case{3, 3, 1}}) {
    UIButton& button = buttonObject->AddComponent<UIButton>();
    int clicks = 0, doubles = 0;
    button.PointerClick.AddListener([&] { ++clicks; });
    button.PointerClickDouble.AddListener([&] { ++doubles; });
    const double start = 10.0 * c.clicks;  // far apart from the previous case's clicks
    // Three clicks land at 30.0, 30.1 and 30.2, and only the second raises the double click, so
    // doubles ends at 1.
    for (int i = 0; i < c.clicks; ++i) Click(start + 0.1 * i);
    EXPECT_EQ(clicks, c.expectedClick) << c.clicks << " clicks";
    EXPECT_EQ(doubles, c.expectedDouble) << c.clicks << " clicks";
    // The old button goes before the next case adds another to the same object, so its listeners,
    // which hold this round's locals by reference, hear no more clicks.
    engine.Destroy(button);
    engine.Step();
  }
}

TEST_F(UIButtonTest, PointerDownPulsesThenPlaysTheClickThenRaisesItsEvent) {
  UIButton& button = Make<UIButton>();
  button.hapticType = HapticType::Medium;
  button.audioClick = Definition(0.5f);
  // Counts the sounds while the down event is being raised: "sounds 1" shows that the click was
  // played before the listeners ran.
  button.PointerDown.AddListener([this] { journal.push_back("sounds " + std::to_string(SoundsTaken())); });
  Post(InputEvent::Kind::PointerMove, 0.0);
  Post(InputEvent::Kind::PointerDown, 0.1);
  Post(InputEvent::Kind::PointerUp, 0.2);
  Post(InputEvent::Kind::PointerMove, 0.3, {900, 900});
  EXPECT_EQ(journal, (Calls{"enter", "haptic TriggerImpactMedium", "down", "sounds 1", "up", "click", "exit"}));
}

TEST_F(UIButtonTest, DownWithoutClickSoundStillTriggersTheHapticTypeAndRaisesDown) {
  UIButton& button = Make<UIButton>();
  button.hapticType = HapticType::Light;
  Post(InputEvent::Kind::PointerDown, 0.1);
  // No move was posted, so the press itself brings the pointer in, and "enter" comes first.
  EXPECT_EQ(journal, (Calls{"enter", "haptic TriggerImpactLight", "down"}));
  EXPECT_EQ(SoundsTaken(), 0u);
}

TEST_F(UIButtonTest, NavigationMoveWhileSelectedRaisesPointerMove) {
  Make<UIButton>();
  // The click selects the button, which is what lets the navigation move reach it.
  Click(0.1);
  journal.clear();
  router->Navigate(MoveDirection::Down);
  EXPECT_EQ(journal, Calls{"move"});
}

TEST_F(UIButtonTest, AltKeyPressesTheButtonLikeThePointer) {
  UIButton& button = Make<UIButton>();
  button.altKey = 'k';
  button.hapticType = HapticType::Heavy;
  InputEvent e;
  e.kind = InputEvent::Kind::KeyDown;
  e.key = 'j';
  router->Route(e);  // another key does nothing
  e.key = 'k';
  router->Route(e);
  e.kind = InputEvent::Kind::KeyUp;
  router->Route(e);
  EXPECT_EQ(journal, (Calls{"haptic TriggerImpactHeavy", "down", "up", "click"}));
}

TEST_F(UIButtonTest, AnAltKeyReleasedWhileDisabledLeavesTheNextPressWhole) {
  UIButton& button = Make<UIButton>();
  button.altKey = 'k';
  InputEvent e;
  e.key = 'k';
  const auto route = [&](InputEvent::Kind kind) {
    e.kind = kind;
    router->Route(e);
  };
  route(InputEvent::Kind::KeyDown);
  button.SetEnabled(false);
  route(InputEvent::Kind::KeyUp);  // not delivered
  button.SetEnabled(true);
  // Drops the "down" of the interrupted press. If the button still took the key as held, the next
  // KeyDown could not give a full down, up and click.
  journal.clear();
  route(InputEvent::Kind::KeyDown);
  route(InputEvent::Kind::KeyUp);
  EXPECT_EQ(journal, (Calls{"down", "up", "click"}));
}

}  // namespace
}  // namespace procession
