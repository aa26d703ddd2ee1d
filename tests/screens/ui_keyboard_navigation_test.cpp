#include "screens/ui_keyboard_navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace procession {
namespace {

using Calls = std::vector<std::string>;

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
    for (const char* name : {"a", "b", "c"}) {
      SceneObject& o = engine.CreateObject(name, &canvas);
      o.AddComponent<LayoutRect>().SetSizeDelta({100, 50});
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
  Press(keys::kReturn);
  EXPECT_TRUE(calls.empty()) << "nothing selected, nothing pressed";
  EXPECT_FALSE(nav->highlight->Owner().ActiveSelf());
  Press(keys::kTab);
  Press(keys::kReturn);
  Press(keys::kReturn);
  EXPECT_EQ(calls, (Calls{"a down", "a up", "a click 1", "a down", "a up", "a click 2"}));
}

TEST_F(UIKeyboardNavigationTest, GamepadAPressesTheSelectedElement) {
  Press(keys::kPadDown);
  Press(keys::kPadA);
  EXPECT_EQ(calls, (Calls{"a down", "a up", "a click 1"}));
}

}  // namespace
}  // namespace procession
