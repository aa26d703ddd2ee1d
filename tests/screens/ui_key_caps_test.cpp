/*
 * Checks the on-screen key caps, which show the key bound to each action and stretch to fit its
 * name. What a cap shows depends on the stored bindings, on whether the last press came from the
 * keyboard or a pad, and on the current language. A change to any of these reaches the caps at an
 * engine step, so each test makes its change, steps, and then reads the names and sizes.
 */
#include "screens/ui_key_caps.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/canvas/pointer.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/io/localisation.h"
#include "platform/io/settings.h"

namespace procession {
namespace {

// A tap cap and a LEFT cap on their own settings, kept in memory.
class UIKeyCapsTest : public ::testing::Test {
 protected:
  UIKeyCapsTest() : store_("") {
    // Settings are reached through a global pointer, so a fresh store per test means every test
    // begins with the default bindings.
    Settings::SetCurrent(&store_);
    Engine::BuildScope build(engine);
    SceneObject& row = engine.CreateObject("Row");
    row.AddComponent<LayoutRect>();
    caps = &row.AddComponent<UIKeyCaps>();
    for (GameAction action : {GameAction::Tap, GameAction::Left}) {
      UIKeyCaps::Cap cap;
      cap.action = action;
      SceneObject& box = Child(row, {64, 60});
      cap.box = box.GetComponent<LayoutRect>();
      // The wide and tall pieces form a cross: 60 - 36 and 64 - 40 both leave 24, which is two
      // corners of 12. The 24 by 24 corner pieces fill those gaps with their rounded quarters.
      cap.wide = Child(box, {64, 36}).GetComponent<LayoutRect>();
      cap.tall = Child(box, {40, 60}).GetComponent<LayoutRect>();
      for (auto& corner : cap.corner) corner = Child(box, {24, 24}).GetComponent<LayoutRect>();
      cap.name = &Child(box, {64, 60}).AddComponent<TextLabel>();
      caps->caps.push_back(cap);
    }
  }
  // The destructor body runs before members are destroyed, so the global pointer is cleared while
  // store_ still exists.
  ~UIKeyCapsTest() override { Settings::SetCurrent(nullptr); }
  SceneObject& Child(SceneObject& parent, Vec2 size) {
    SceneObject& o = engine.CreateObject("Part", &parent);
    o.AddComponent<LayoutRect>().SetSizeDelta(size);
    return o;
  }
  std::string Name(int cap) { return caps->caps[cap].name->Text(); }
  float Width(int cap) { return caps->caps[cap].box->SizeDelta().x; }

  SettingsStore store_;
  Engine engine;
  UIKeyCaps* caps = nullptr;
};

TEST_F(UIKeyCapsTest, CapsNameTheBoundKeysAndFollowARemap) {
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(Name(0), "Space");
  EXPECT_EQ(Name(1), "F");
  EXPECT_GT(Width(0), Width(1)) << "a longer name makes a wider cap";

  // Binding K to the tap action's first slot replaces Space there; the cap picks it up at the next
  // step without being told.
  ASSERT_EQ(BindKey(*GameActionMap::FindSlot("KeyTap1"), 'k').outcome, BindOutcome::Bound);
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(Name(0), "K");
  // Single-letter names get equal widths, so a cap with K matches the one with F.
  EXPECT_FLOAT_EQ(Width(0), Width(1));
}

TEST_F(UIKeyCapsTest, APadButtonShowsThePadsButtonsAndAKeyBringsTheKeysBack) {
  // Pad B is not the button shown on either cap. The press matters only for the device it came
  // from, and Return switches back in the same way.
  caps->OnKeyDown(keys::kPadB);
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(Name(0), "Pad A");
  EXPECT_EQ(Name(1), "Pad LB");
  caps->OnKeyDown(keys::kReturn);
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(Name(0), "Space");
}

TEST_F(UIKeyCapsTest, CapsFollowALanguageChosenMeanwhile) {
  engine.Step(Engine::kFixedStep);
  ASSERT_EQ(Name(0), "Space");
  Localisation loc;
  ASSERT_EQ(loc.LoadFolder(std::filesystem::path(PROCESSION_ASSET_DIR) / "localisation"), 3);
  Localisation::SetCurrent(&loc);
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(Name(0), "Space") << "English again: nothing to change";
  ASSERT_TRUE(loc.SetLanguage("he"));
  engine.Step(Engine::kFixedStep);
  // The expected text comes from the same lookup the game uses, so the translation itself is not
  // repeated here; the next check makes sure it really differs from English.
  const std::string hebrew = GameActionMap::ShownKeyName(keys::kSpace);
  EXPECT_NE(hebrew, "Space");
  EXPECT_EQ(Name(0), hebrew);
  EXPECT_EQ(Name(1), "F") << "a letter reads the same in every language";
  // Clears the global pointer before the local table goes out of scope, and also shows that the
  // caps fall back to English names without one.
  Localisation::SetCurrent(nullptr);
  engine.Step(Engine::kFixedStep);
  EXPECT_EQ(Name(0), "Space");
}

TEST_F(UIKeyCapsTest, TheRoundedPartsSpanTheCapsWidth) {
  engine.Step(Engine::kFixedStep);
  const UIKeyCaps::Cap& cap = caps->caps[0];
  const float w = Width(0), r = caps->radius;
  EXPECT_FLOAT_EQ(cap.wide->SizeDelta().x, w);
  EXPECT_FLOAT_EQ(cap.tall->SizeDelta().x, w - 2 * r);
  EXPECT_FLOAT_EQ(cap.tall->SizeDelta().y, 60);
  // Corner centres sit one radius inside the edges. For a cap 100 wide and 60 high with a radius
  // of 12, the last corner would be at (38, -18).
  EXPECT_FLOAT_EQ(cap.corner[3]->AnchoredPosition().x, w / 2 - r);
  EXPECT_FLOAT_EQ(cap.corner[3]->AnchoredPosition().y, -(30 - r));
}

}  // namespace
}  // namespace procession
