#include "screens/ui_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/haptics.h"
#include "platform/pointer.h"
#include "platform/ui.h"
#include "services/haptic_center.h"
#include "support/sound_fixture.h"

namespace procession {
namespace {

using Calls = std::vector<std::string>;

// A button in the middle of a canvas with an input router; every event and haptic call goes to one
// journal so their order shows.
class UIButtonTest : public testing::SoundFixture {
 protected:
  UIButtonTest() : previous_(SetHapticsPlugin(haptics_)) {
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<LayoutRect>();
    router = &canvas.AddComponent<InputRouter>();
    buttonObject = &engine.CreateObject("Button", &canvas);
    buttonObject->AddComponent<LayoutRect>().SetSizeDelta({200, 100});
    HapticCenter::Instance();  // made and prepared before the journal starts
    haptics_->calls.clear();
  }
  ~UIButtonTest() override { SetHapticsPlugin(previous_); }

  template <class T>
  T& Make() {
    T& b = buttonObject->AddComponent<T>();
    Watch(b.PointerEnter, "enter");
    Watch(b.PointerExit, "exit");
    Watch(b.PointerDown, "down");
    Watch(b.PointerUp, "up");
    Watch(b.PointerClick, "click");
    Watch(b.PointerClickDouble, "double");
    Watch(b.PointerMove, "move");
    return b;
  }
  void Watch(InspectorEvent& e, std::string name) {
    e.AddListener([this, name] { Note(name); });
  }
  void Note(const std::string& what) {
    FlushHaptics();
    journal.push_back(what);
  }
  void FlushHaptics() {
    for (const auto& call : haptics_->calls) journal.push_back("haptic " + call);
    haptics_->calls.clear();
  }
  void Post(InputEvent::Kind kind, double time, Vec2 at = {0, 0}) {
    InputEvent e;
    e.kind = kind;
    e.time = time;
    e.position = at;
    e.pointerId = 1;
    router->Route(e);
  }
  void Click(double time) {
    Post(InputEvent::Kind::PointerDown, time);
    Post(InputEvent::Kind::PointerUp, time + 0.02);
  }
  size_t SoundsTaken() const { return center->AudioUnits().size(); }

  std::shared_ptr<RecordingHaptics> haptics_ = std::make_shared<RecordingHaptics>();
  std::shared_ptr<HapticsPlugin> previous_;
  InputRouter* router = nullptr;
  SceneObject* buttonObject = nullptr;
  Calls journal;
};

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
    for (int i = 0; i < c.clicks; ++i) Click(start + 0.1 * i);
    EXPECT_EQ(clicks, c.expectedClick) << c.clicks << " clicks";
    EXPECT_EQ(doubles, c.expectedDouble) << c.clicks << " clicks";
    engine.Destroy(button);
    engine.Step();
  }
}

TEST_F(UIButtonTest, PointerDownPulsesThenPlaysTheClickThenRaisesItsEvent) {
  UIButton& button = Make<UIButton>();
  button.hapticType = HapticType::Medium;
  button.audioClick = Definition(0.5f);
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
  EXPECT_EQ(journal, (Calls{"enter", "haptic TriggerImpactLight", "down"}));
  EXPECT_EQ(SoundsTaken(), 0u);
}

TEST_F(UIButtonTest, NavigationMoveWhileSelectedRaisesPointerMove) {
  Make<UIButton>();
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

TEST_F(UIButtonTest, SwitchFlipsOnEveryDownAndRaisesTheNewSide) {
  UIButtonSwitch& sw = Make<UIButtonSwitch>();
  Watch(sw.On, "on");
  Watch(sw.Off, "off");
  engine.Step();
  EXPECT_TRUE(journal.empty()) << "without StartValue a switch raises nothing";
  for (double t : {0.1, 1.1, 2.1}) {
    Post(InputEvent::Kind::PointerDown, t);
    Post(InputEvent::Kind::PointerUp, t + 0.01);
  }
  EXPECT_EQ(journal,
            (Calls{"enter", "down", "on", "up", "click", "down", "off", "up", "click", "down", "on", "up", "click"}));
  EXPECT_TRUE(sw.State());
}

TEST_F(UIButtonTest, SwitchTakesStartValueWhenEnabledAndOnItsFirstFrameAndOnEveryReEnable) {
  SceneObject& holder = engine.CreateObject("Holder");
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
  EXPECT_EQ(journal, (Calls{"on", "on", "off"}));
  EXPECT_FALSE(sw.State());
}

}  // namespace
}  // namespace procession
