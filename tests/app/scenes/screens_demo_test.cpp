/*
 * Drives the screens demo as a player would, with posted pointer and key events, and reads the
 * outcome from the captions and tips on screen. The fixture loads the scene once for each test,
 * with settings held by its own store and audio sent to a null output. Post, Click and Key each
 * run the engine a little after an event, so it has been handled when they return.
 */
#include "app/scenes/screens_demo.h"

#include <gtest/gtest.h>

#include <string>

#include "app/scenes.h"
#include "platform/audio/audio.h"
#include "platform/canvas/pointer.h"
#include "platform/canvas/ui.h"
#include "platform/io/settings.h"
#include "screens/ui_button.h"
#include "screens/ui_hud_area.h"
#include "screens/ui_hud_item.h"
#include "screens/ui_level_item.h"
#include "screens/ui_level_item_area.h"
#include "screens/ui_pop_tip.h"
#include "screens/ui_pop_tip_item.h"

namespace procession {
namespace {

class ScreensDemoTest : public ::testing::Test {
 protected:
  // The store is made current before the scene loads, so whatever the scene reads or saves while
  // loading goes to it.
  ScreensDemoTest() {
    Settings::SetCurrent(&store);
    audio.OpenNullOutput(engine);
    RegisterScenes(engine);
    EXPECT_TRUE(engine.LoadScene(kScreensDemoScene));
    engine.Step();
  }
  ~ScreensDemoTest() override { Settings::SetCurrent(nullptr); }

  SceneObject& Find(const char* name) const {
    SceneObject* o = engine.FindObject(name);
    EXPECT_TRUE(o) << name;
    return *o;
  }
  // The position is relative to the parent, so a press on an entry has to add the page's own
  // position.
  Vec2 At(const char* name) const { return Find(name).GetComponent<LayoutRect>()->AnchoredPosition(); }
  void Post(InputEvent::Kind kind, Vec2 at, double delay = 0.02) {
    InputEvent e;
    e.kind = kind;
    e.position = at;
    e.pointerId = 1;
    // Stamped with the present moment, so the short run that follows delivers it.
    e.time = engine.RealNow();
    engine.PostInput(e);
    engine.Run(delay);
  }
  void Click(Vec2 at) {
    Post(InputEvent::Kind::PointerDown, at);
    Post(InputEvent::Kind::PointerUp, at);
  }
  void Key(int key) {
    for (auto kind : {InputEvent::Kind::KeyDown, InputEvent::Kind::KeyUp}) {
      InputEvent e;
      e.kind = kind;
      e.key = key;
      e.time = engine.RealNow();
      engine.PostInput(e);
      engine.Run(0.02);
    }
  }
  std::string Tips() const {
    std::string shown;
    for (const auto& item : engine.FindObject("Pop Tips")->GetComponent<UIPopTip>()->activeItems)
      shown += "[" + item->text->Text() + "]";
    return shown;
  }

  // Declared before the engine and so destroyed after it.
  SettingsStore store{""};
  Engine engine;
  AudioSystem audio;
};

TEST_F(ScreensDemoTest, TheLevelPageShowsFourEntriesWithTheFirstTwoUnlocked) {
  const auto& items = Find("Level Page").GetComponent<UILevelItemArea>()->levelItems;
  ASSERT_EQ(items.size(), 4u);
  std::string shown;
  // Each entry gives its length and then L if locked or a dash if open, so one string checks
  // order, lengths and locks together.
  for (const auto& item : items) shown += item->textTime->Text() + (item->IsLocked() ? " L " : " - ");
  EXPECT_EQ(shown, "00:16 - 02:05 - 00:59 L 03:32 L ");
  EXPECT_FALSE(store.HasInt("level")) << "the demo's progress stays in memory";
}

TEST_F(ScreensDemoTest, ButtonsTipsAndNumbersHaveTheirSounds) {
  EXPECT_TRUE(Find("Button").GetComponent<UIButton>()->audioClick);
  EXPECT_TRUE(Find("Entry 1").GetComponent<UIButton>()->audioClick);
  // The sounds are looked up on the prefabs, so no tip or number has to be on screen yet.
  const SceneObject* tip = Find("Pop Tips").GetComponent<UIPopTip>()->popTipItemPrefab.Get();
  ASSERT_TRUE(tip);
  EXPECT_TRUE(tip->GetComponent<UIPopTipItem>()->audioIn);
  const SceneObject* number = Find("Hud").GetComponent<UIHudArea>()->prefabInfos.at(0).prefab.Get();
  ASSERT_TRUE(number);
  EXPECT_TRUE(number->GetComponent<UIHudItem>()->audio);
}

TEST_F(ScreensDemoTest, MouseDoubleClickCountsAndPressesOnEntriesAnnounceOnlyUnlockedLevels) {
  const Vec2 button = At("Button");
  Click(button);
  // Each click takes 0.04 seconds, so the second follows soon enough to count as a double.
  Click(button);
  EXPECT_EQ(Find("Counts").GetComponent<TextLabel>()->Text(), "clicks 2   doubles 1");
  const Vec2 page = At("Level Page");
  Click(page + At("Entry 3"));  // locked
  Click(page + At("Entry 2"));
  engine.Run(0.5);
  // Four clicks and the wait make about 0.66 seconds, so the first timed tip, due at one second,
  // is not yet among them.
  EXPECT_EQ(Tips(), "[LEVEL 2 STARTS]");
}

TEST_F(ScreensDemoTest, TheKeyboardSelectsAndPresses) {
  const std::string before = Find("Switch").GetComponentInChildren<TextLabel>()->Text();
  EXPECT_EQ(before, "LIGHTS: ON");
  for (int i = 0; i < 4; ++i) Key(keys::kTab);  // on from the first element, selected from the start
  Key(keys::kReturn);
  EXPECT_EQ(Find("Switch").GetComponentInChildren<TextLabel>()->Text(), "LIGHTS: OFF");
  Key('d');  // the counting button's own key
  // Still one click, because Return went to the selected switch and not to this button.
  EXPECT_EQ(Find("Counts").GetComponent<TextLabel>()->Text(), "clicks 1   doubles 0");
}

TEST_F(ScreensDemoTest, TipsComeEverySecondAndNumbersFloatOverTheMovingPoint) {
  // Halfway between the second tip and the third, so a small shift in timing does not change the
  // count.
  engine.Run(2.5);
  EXPECT_EQ(Tips(), "[TIP 1][TIP 2]");
  EXPECT_GT(Find("Hud").ChildCount(), 0u);
}

}  // namespace
}  // namespace procession
