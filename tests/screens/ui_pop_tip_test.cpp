/*
 * Drives a UIPopTip area with a real Engine at a fixed step and checks what becomes of queued
 * tips. A tip leaves the pending queue one addTime after the last, enters activeItems at key 1 of
 * stepInfos and pushes the tips before it on by a key. Reaching the last key, or outlasting the
 * stay of the key it stands on, moves it to idleItems, where a later tip picks it up again. The
 * tests read those lists directly, so the length of a Run has to be worked out from addTime and
 * the stays.
 */
#include "screens/ui_pop_tip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/canvas/ui.h"
#include "platform/io/localisation.h"
#include "screens/ui_pop_tip_item.h"
#include "tween/tween_alpha.h"
#include "tween/tween_position.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

constexpr double kStep = Engine::kFixedStep;

// A pop tip area on a canvas, its items made from a registered template.
class UIPopTipTest : public ::testing::Test {
 protected:
  // The item's text pointer is wired to the label here because the tests read what a tip shows
  // through item->text. The ten-second stays keep tips from timing out, so by default a tip moves
  // on only when a newer one arrives.
  UIPopTipTest() {
    engine.RegisterTemplate("Pop Tip Item", [](SceneObject& root) {
      root.AddComponent<LayoutRect>();
      root.AddComponent<CanvasGroup>();
      TextLabel& label = root.AddComponent<TextLabel>();
      root.AddComponent<UIPopTipItem>().text = &label;
      root.AddComponent<TweenAlpha>();
      root.AddComponent<TweenScale>();
      root.AddComponent<TweenPosition>();
    });
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<LayoutRect>();
    SceneObject& areaObject = engine.CreateObject("Pop tips", &canvas);
    areaObject.AddComponent<LayoutRect>();
    area = &areaObject.AddComponent<UIPopTip>();
    area->popTipItemPrefab = engine.LoadTemplate("Pop Tip Item");
    area->addTime = 0.5f;
    area->timeStep = 0.25f;
    Keys({10, 10, 10, 10});
  }
  // Replaces the path with one key per stay, the other values following from the index: key 2 gets
  // 0.6, 3 and {0, 200}. Since neighbouring keys differ in all three, a tip at the wrong key can
  // be told apart. It may be called while tips are on screen.
  void Keys(const std::vector<float>& stays) {
    area->stepInfos.clear();
    for (size_t i = 0; i < stays.size(); ++i) {
      const float k = static_cast<float>(i);
      area->stepInfos.push_back({1.f - 0.2f * k, 1.f + k, {0, 100 * k}, stays[i]});
    }
  }
  void Run(double seconds) { engine.Run(seconds, kStep); }
  // Gives null past the end, so a tip that never came up fails an expectation instead of reading
  // outside the list.
  UIPopTipItem* Active(size_t i) const { return i < area->activeItems.size() ? area->activeItems[i].Get() : nullptr; }
  size_t Items() const { return area->Owner().ChildCount(); }
  static std::string Text(const UIPopTipItem* item) { return item ? item->text->Text() : "(none)"; }

  Engine engine;
  UIPopTip* area = nullptr;
};

TEST_F(UIPopTipTest, TipsAddedTogetherComeUpOneByOneAddTimeApartStartingAddTimeLater) {
  // Five keys are needed to see three tips at once. With four, the third arrival would push the
  // first tip to the last key and retire it, leaving two.
  Keys({10, 10, 10, 10, 10});
  for (const char* t : {"a", "b", "c"}) area->AddPureText(t);
  Run(2);  // the queue was filled long before; an empty queue gathers no time
  EXPECT_EQ(area->activeItems.size(), 3u);
  area->Clear();
  Run(2);
  for (const char* t : {"d", "e", "f"}) area->AddPureText(t);
  for (size_t expected : {1u, 2u, 3u}) {
    // Stops one step short of the half second, then takes that step, which pins the arrival to the
    // exact step. The two idle seconds before must not count, or "d" would be up already.
    Run(0.5 - kStep);
    EXPECT_EQ(area->activeItems.size(), expected - 1);
    Run(kStep);
    EXPECT_EQ(area->activeItems.size(), expected);
  }
  EXPECT_EQ(Text(Active(0)), "d");
  EXPECT_EQ(Text(Active(2)), "f");
}

TEST_F(UIPopTipTest, WithFourKeysATipIsSteppedToTheLastKeyAndRetiredThere) {
  area->AddPureText("first");
  Run(0.5);
  UIPopTipItem* first = Active(0);
  ASSERT_TRUE(first);
  // A tip is already at key 1 when it comes up, so two further arrivals bring it to key 3, the
  // last of four.
  std::vector<int> steps{first->step};
  for (const char* t : {"second", "third"}) {
    area->AddPureText(t);
    Run(0.5);
    steps.push_back(first->step);
  }
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(first->isActive);
  ASSERT_EQ(area->idleItems.size(), 1u);
  EXPECT_EQ(area->idleItems.front().Get(), first);
  EXPECT_EQ(area->activeItems.size(), 2u);
}

TEST_F(UIPopTipTest, LevelTipsShowTheLevelAndReusedItemsShowTheirNewPayload) {
  Keys({10, 10});  // every tip retires as it comes up, so the next one reuses its item
  area->Add(PopTipType::Level, PopTipPayload{std::nullopt, 3});
  Run(0.5);
  ASSERT_EQ(area->idleItems.size(), 1u);
  const UIPopTipItem* item = area->idleItems.front().Get();
  EXPECT_EQ(Text(item), "LEVEL 3 STARTS");
  // A payload without the member its type needs, or no payload at all, must give an empty text.
  // "hello" comes right before such a case, so text left over from the item's last use would show.
  struct Case {
    PopTipType type;
    std::optional<PopTipPayload> value;
    const char* expected;
  };
  for (const Case& c : {Case{PopTipType::PureText, PopTipPayload{"hello", std::nullopt}, "hello"},
                        Case{PopTipType::Level, PopTipPayload{"ignored", std::nullopt}, ""},
                        Case{PopTipType::PureText, std::nullopt, ""},
                        Case{PopTipType::Level, PopTipPayload{std::nullopt, 12}, "LEVEL 12 STARTS"}}) {
    area->Add(c.type, c.value);
    Run(0.5);
    EXPECT_EQ(Text(item), c.expected);
  }
  Localisation loc;
  // Both assertions come before SetCurrent, so an early return cannot leave the global pointing at
  // this local object.
  ASSERT_EQ(loc.LoadFolder(std::filesystem::path(PROCESSION_ASSET_DIR) / "localisation"), 3);
  ASSERT_TRUE(loc.SetLanguage("he"));
  Localisation::SetCurrent(&loc);
  area->Add(PopTipType::Level, PopTipPayload{std::nullopt, 12});
  Run(0.5);
  EXPECT_EQ(Text(item), Localisation::ReorderRightToLeft("שלב 12 מתחיל")) << "the number in its place, right to left";
  Localisation::SetCurrent(nullptr);
  EXPECT_EQ(Items(), 1u) << "one item served every tip";
}

TEST_F(UIPopTipTest, ANewerTipWhoseStayRunsOutFirstGoesOutWhileTheOlderStays) {
  // The older tip reaches key 1 at 0.125 s and is pushed to key 2 at 0.25 s, before that key's 0.2
  // s are up. The newer one has nothing behind it to push it, so its stay ends at about 0.45 s,
  // inside the second Run.
  Keys({10, 0.2f, 10, 10});
  area->addTime = 0.125f;
  area->AddPureText("older");
  area->AddPureText("newer");
  Run(0.25);
  UIPopTipItem* older = Active(0);
  UIPopTipItem* newer = Active(1);
  ASSERT_TRUE(older && newer);
  EXPECT_EQ(older->step, 2);
  EXPECT_EQ(newer->step, 1);
  Run(0.25);
  EXPECT_TRUE(older->isActive);
  EXPECT_FALSE(newer->isActive);
  ASSERT_EQ(area->idleItems.size(), 1u);
  EXPECT_EQ(area->idleItems.front().Get(), newer);
  // It fades out and shrinks to half of its key's scale where it stands.
  const Vec2 where = newer->GetComponent<LayoutRect>()->AnchoredPosition();
  // 0.3 s is longer than the 0.25 s timeStep, so the fade has ended by the time the values are
  // read.
  Run(0.3);
  EXPECT_FLOAT_EQ(newer->GetComponent<CanvasGroup>()->Opacity(), 0.f);
  EXPECT_FLOAT_EQ(newer->Owner().LocalScale().x, area->stepInfos[1].scale / 2);
  EXPECT_EQ(newer->GetComponent<LayoutRect>()->AnchoredPosition(), where);
}

TEST_F(UIPopTipTest, ClearRemovesTheTipsOnScreenAndThePendingOnesButKeepsIdleItems) {
  area->AddPureText("goes idle");
  area->AddPureText("on screen");
  Run(1.0);
  // The older tip came to key 2 when that key's stay was 10 s, yet goes out after 0.1 s: the stay
  // is read from the present stepInfos, not remembered from the arrival.
  Keys({10, 10, 0.1f, 10});  // the older one, at key 2, goes out
  Run(0.2);
  ASSERT_EQ(area->idleItems.size(), 1u);
  ASSERT_EQ(area->activeItems.size(), 1u);
  area->AddPureText("pending");
  area->Clear();
  // The children are counted after a step, by which time the cleared tip's object is gone.
  engine.Step();
  EXPECT_TRUE(area->activeItems.empty());
  EXPECT_EQ(area->PendingCount(), 0u);
  EXPECT_EQ(Items(), 1u) << "only the idle item is left";
  Run(1.0);
  EXPECT_TRUE(area->activeItems.empty()) << "nothing was left to come up";
  area->AddPureText("reuses");
  Run(0.5);
  EXPECT_EQ(area->activeItems.size(), 1u);
  EXPECT_EQ(Items(), 1u) << "the idle item came back";
}

TEST_F(UIPopTipTest, APathOfFewerThanTwoKeysShowsNothingAndSaysSoOnce) {
  Keys({10});
  LogCapture log;
  area->AddPureText("a");
  area->AddPureText("b");
  // Two seconds give both tips time to come up, so a single error shows that the message is not
  // repeated per tip.
  Run(2);
  EXPECT_EQ(Items(), 0u);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(UIPopTipTest, ATemplateWithoutAPopTipItemDropsEachTipLeavingNoCopyAndSaysSoOnce) {
  engine.RegisterTemplate("Bare", [](SceneObject& root) { root.AddComponent<LayoutRect>(); });
  area->popTipItemPrefab = engine.LoadTemplate("Bare");
  LogCapture log;
  area->AddPureText("a");
  area->AddPureText("b");
  // The tips fall due at 0.5 s and 1.0 s, so this covers both being taken from the queue and
  // dropped.
  Run(1.0);
  EXPECT_EQ(Items(), 0u) << "no copy is left behind";
  EXPECT_EQ(area->PendingCount(), 0u) << "both tips were dropped";
  EXPECT_TRUE(area->activeItems.empty());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

}  // namespace
}  // namespace procession
