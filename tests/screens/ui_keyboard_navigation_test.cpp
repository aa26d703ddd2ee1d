/*
 * Checks moving a selection between elements by keys, gamepad and mouse, and pressing the selected
 * one. Three elements stand in a column, each with a recorder that writes its pointer events into
 * one shared list, so a test can see who was pressed and in what order. Input is posted as events
 * and each event is followed by an engine step, since the selection is brought up to date during a
 * step.
 */
#include "screens/ui_keyboard_navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace procession {
namespace {

using Calls = std::vector<std::string>;

// Turns pointer callbacks into readable text such as "a click 2". The list pointer has to be set
// before the first event, as the callbacks use it without a check.
class Recorder : public Component, public PointerHandler {
 public:
  Calls* calls = nullptr;
  void OnPointerDown(const PointerEvent&) override { calls->push_back(Owner().Name() + " down"); }
  void OnPointerUp(const PointerEvent&) override { calls->push_back(Owner().Name() + " up"); }
  void OnPointerClick(const PointerEvent& e) override {
    calls->push_back(Owner().Name() + " click " + std::to_string(e.clickCount));
  }
};

class UIKeyboardNavigationTest : public ::testing::Test {
 protected:
  UIKeyboardNavigationTest() {
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<LayoutRect>();
    router = &canvas.AddComponent<InputRouter>();
    nav = &canvas.AddComponent<UIKeyboardNavigation>();
    nav->router = router;
    // The centres come out at 200, 0 and -200 with a height of 50, so the elements do not overlap
    // and the point {0, 0} lies on b.
    float y = 200;
    for (const char* name : {"a", "b", "c"}) {
      SceneObject& o = engine.CreateObject(name, &canvas);
      LayoutRect& rect = o.AddComponent<LayoutRect>();
      rect.SetSizeDelta({100, 50});
      rect.SetAnchoredPosition({0, y});
      y -= 200;
      o.AddComponent<Recorder>().calls = &calls;
      nav->elements.emplace_back(&o);
    }
    SceneObject& frame = engine.CreateObject("Frame", &canvas);
    nav->highlight = &frame.AddComponent<LayoutRect>();
  }
  void Key(InputEvent::Kind kind, int key, double time = 0) {
    InputEvent e;
    e.kind = kind;
    e.key = key;
    e.time = time;
    engine.PostInput(e);
    engine.Step();
  }
  void MouseTo(Vec2 at) {
    InputEvent e;
    e.kind = InputEvent::Kind::PointerMove;
    e.position = at;
    engine.PostInput(e);
    engine.Step();
  }
  // Takes two steps, one for the key going down and one for it coming up. Both events keep time 0,
  // so repeated presses carry equal times and the second Return counts as click 2.
  void Press(int key) {
    Key(InputEvent::Kind::KeyDown, key);
    Key(InputEvent::Kind::KeyUp, key);
  }
  std::string Selected() const { return router->Selected() ? router->Selected()->Name() : "none"; }

  Engine engine;
  InputRouter* router = nullptr;
  UIKeyboardNavigation* nav = nullptr;
  Calls calls;
};

TEST_F(UIKeyboardNavigationTest, TabAndArrowsMoveTheSelectionWrappingAndSkippingInactiveElements) {
  nav->elements[1]->SetActive(false);
  struct Case {
    int key;
    const char* selected;
  };
  // With b hidden the ring is just a and c: Tab from a skips to c, Down wraps to a, and Up wraps
  // back to c. The key 'x' is not a navigation key and leaves c selected.
  for (const Case c : {Case{keys::kTab, "a"}, Case{keys::kTab, "c"}, Case{keys::kDown, "a"}, Case{keys::kUp, "c"},
                       Case{keys::kLeft, "a"}, Case{keys::kRight, "c"}, Case{'x', "c"}, Case{keys::kPadDown, "a"},
                       Case{keys::kPadUp, "c"}, Case{keys::kPadRight, "a"}, Case{keys::kPadLeft, "c"}}) {
    Press(c.key);
    EXPECT_EQ(Selected(), c.selected) << c.key;
  }
  EXPECT_TRUE(nav->highlight->Owner().ActiveSelf());
  EXPECT_EQ(nav->highlight->Owner().Position(), nav->elements[2]->Position());
}

TEST_F(UIKeyboardNavigationTest, ReturnPressesTheSelectedElementWithClickCounts) {
  // The key arrives in the very first step, when there is no selection yet. That same press leaves
  // a selected for the next one.
  Press(keys::kReturn);
  EXPECT_TRUE(calls.empty()) << "before the first update nothing is selected, nothing pressed";
  Press(keys::kReturn);
  Press(keys::kReturn);
  EXPECT_EQ(calls, (Calls{"a down", "a up", "a click 1", "a down", "a up", "a click 2"}));
  EXPECT_TRUE(nav->highlight->Owner().ActiveSelf());
}

// A selection lost to a press on nothing or to its element going inactive comes back to the element
// last given to Select while it is shown, else to the first one shown; with none shown, none.
TEST_F(UIKeyboardNavigationTest, ALostSelectionFallsBackToTheSelectedDefaultElseTheFirstShown) {
  nav->Select(nav->elements[2].Get());
  engine.Step();
  EXPECT_EQ(Selected(), "c");
  router->SetSelected(nullptr);
  engine.Step();
  EXPECT_EQ(Selected(), "c");
  // Hiding c takes away the preferred element, so the choice falls to a, the first one shown.
  nav->elements[2]->SetActive(false);
  engine.Step();
  EXPECT_EQ(Selected(), "a");
  for (auto& e : nav->elements) e->SetActive(false);
  engine.Step();
  EXPECT_FALSE(nav->highlight->Owner().ActiveSelf());
  // c is still hidden, so b is now the first one shown.
  nav->elements[1]->SetActive(true);
  engine.Step();
  EXPECT_EQ(Selected(), "b");
}

TEST_F(UIKeyboardNavigationTest, TheMouseMovingOntoAnElementSelectsItAndAKeyMovesOnFromThere) {
  engine.Step();
  MouseTo({0, 0});
  EXPECT_EQ(Selected(), "b");
  Press(keys::kTab);
  EXPECT_EQ(Selected(), "c");
  // The element is 100 wide, so x = 10 is within its half width of 50.
  MouseTo({10, 0});  // still over b: a mouse at rest on an element does not take the selection back
  EXPECT_EQ(Selected(), "c");
  MouseTo({0, 400});  // onto nothing
  EXPECT_EQ(Selected(), "c");
  Press(keys::kReturn);
  EXPECT_EQ(calls, (Calls{"c down", "c up", "c click 1"}));
}

TEST_F(UIKeyboardNavigationTest, GamepadAPressesTheSelectedElement) {
  Press(keys::kPadDown);
  Press(keys::kPadA);
  EXPECT_EQ(calls, (Calls{"a down", "a up", "a click 1"}));
}

}  // namespace
}  // namespace procession
