// The pages walked with the keyboard, as a player without a mouse would, and with the mouse joining in.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>
#include <filesystem>

#include "app/replay_store.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "platform/canvas/pointer.h"
#include "platform/core/input_event.h"
#include "platform/io/settings.h"
#include "screens/ui_level_item_area.h"
#include "screens/ui_pause_overlay.h"
#include "screens/ui_pop_tip.h"
#include "screens/ui_pop_tip_item.h"
#include "support/input_steps.h"
#include "support/scene_fixture.h"

namespace procession {
namespace {

class MainSceneMenuPageTest : public testing::SceneFixture {
 protected:
  void Load(int progress) {
    Settings::SetInt(GameManager::kLevelKey, progress);
    ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  }
  void Post(InputEvent::Kind kind, int key = 0, Vec2 at = {}) { testing::PostAndStep(engine, kind, key, at); }
  void Key(int key) { testing::PressKey(engine, key); }
  // The mouse moved, without a button, onto the element named `name` of the page shown.
  void Hover(const std::string& page, const std::string& name) {
    const UIGame& ui = *UIGame::instance;
    const SceneObject* p = ui.Owner().FindChild(page);
    const SceneObject* target = p ? p->FindChild(name) : nullptr;
    ASSERT_TRUE(target) << page << "/" << name;
    Post(InputEvent::Kind::PointerMove, 0, main_scene::CanvasPosition(*target));
  }
  // The selected element as "page/element", or "none".
  std::string Selected() const {
    const InputRouter* router = UIGame::instance->GetComponent<InputRouter>();
    const SceneObject* s = router ? router->Selected() : nullptr;
    if (!s) return "none";
    return (s->Parent() ? s->Parent()->Name() + "/" : "") + s->Name();
  }
};

// Every page opens with the button it leads with selected, so Return presses it at once.
TEST_F(MainSceneMenuPageTest, EachPageOpensWithItsLeadingButtonSelectedForReturn) {
  struct Case {
    int progress;       // the levels won so far
    const char* entry;  // the level select's default: the newest unlocked entry
  };
  for (const Case c : {Case{0, "Entry 1"}, Case{2, "Entry 3"}}) {
    SCOPED_TRACE(c.entry);
    Load(c.progress);
    engine.Run(1.0);
    EXPECT_EQ(Selected(), "Page Menu/Play");
    Key(keys::kReturn);
    engine.Run(1.0);
    const UIGame* ui = UIGame::instance.Get();
    EXPECT_FALSE(ui->pageMenu->State());
    ASSERT_TRUE(ui->pageLevel->State());
    EXPECT_EQ(Selected(), std::string("Page Level/") + c.entry);

    Key(keys::kPadA);
    engine.Run(1.0);
    ASSERT_TRUE(ui->pageGame->State());
    ASSERT_TRUE(FxManager::instance->IsRunning());
    EXPECT_EQ(FxManager::instance->danceData->level, c.progress);

    Key(keys::kEscape);
    ASSERT_TRUE(UIPauseOverlay::instance->Paused());
    EXPECT_EQ(UIPauseOverlay::instance->highlight->AnchoredPosition(),
              UIPauseOverlay::instance->resumeButton->Owner().GetComponent<LayoutRect>()->AnchoredPosition());
    Key(keys::kReturn);
    EXPECT_FALSE(UIPauseOverlay::instance->Paused()) << "Return resumes";
    ASSERT_TRUE(UIPauseOverlay::instance->CountingIn()) << "after the count-in on the level's beat";
    EXPECT_FLOAT_EQ(UIPauseOverlay::instance->countInBeat, FxManager::instance->danceData->beatTime);
    engine.Run(3 * FxManager::instance->danceData->beatTime + 0.01);
    EXPECT_FALSE(UIPauseOverlay::instance->CountingIn());

    FxManager::instance->Success(true);
    engine.Run(1.5);
    ASSERT_TRUE(ui->pageSuccess->State());
    EXPECT_EQ(Selected(), "Page Success/Retry");
    // Compared by life, not address: the new scene's UIGame may be built where the old one was.
    const Ref<UIGame> before = UIGame::instance;
    Key(keys::kReturn);
    engine.Run(1.0);
    ASSERT_FALSE(before.Get()) << "Retry loads the scene afresh";
    ASSERT_NE(UIGame::instance.Get(), nullptr);
    EXPECT_TRUE(UIGame::instance->pageGame->State()) << "and goes straight into the run";
    EXPECT_EQ(FxManager::instance->danceData->level, c.progress);
  }
}

// Escape, Backspace and gamepad B each take the level select back to the menu.
TEST_F(MainSceneMenuPageTest, BackKeysLeaveTheLevelSelectForTheMenu) {
  Load(0);
  engine.Run(1.0);
  const UIGame* ui = UIGame::instance.Get();
  for (int key : {keys::kEscape, keys::kBackspace, keys::kPadB}) {
    SCOPED_TRACE(key);
    Key(keys::kReturn);
    engine.Run(1.0);
    ASSERT_TRUE(ui->pageLevel->State());
    Key(key);
    engine.Run(1.0);
    EXPECT_FALSE(ui->pageLevel->State());
    EXPECT_TRUE(ui->pageMenu->State());
    EXPECT_EQ(Selected(), "Page Menu/Play");
  }
}

// A press on a locked entry starts nothing: the entry shakes, back to its place, and a tip says how
// to unlock it, once however often it is pressed while the tip is up.
TEST_F(MainSceneMenuPageTest, ALockedEntryShakesAndTellsHowToUnlockIt) {
  Load(0);
  engine.Run(1.0);
  Key(keys::kReturn);
  engine.Run(1.0);
  const UIGame* ui = UIGame::instance.Get();
  SceneObject* entry = ui->pageLevel->Owner().FindChild("Entry 2");
  ASSERT_TRUE(entry);
  const Vec3 rest = entry->LocalPosition();
  const Vec2 at = main_scene::CanvasPosition(*entry);
  for (int i = 0; i < 2; ++i) {
    Post(InputEvent::Kind::PointerDown, 0, at);
    Post(InputEvent::Kind::PointerUp, 0, at);
  }
  engine.Run(0.05);
  EXPECT_NE(entry->LocalPosition().x, rest.x) << "shaking";
  const UIPopTip* tips = ui->pageLevel->Owner().FindChild("Pop Tips")->GetComponent<UIPopTip>();
  ASSERT_TRUE(tips);
  engine.Run(0.5);
  ASSERT_EQ(tips->activeItems.size(), 1u);
  EXPECT_EQ(tips->activeItems.front()->text->Text(), "Win the level before it to unlock this one");
  EXPECT_EQ(entry->LocalPosition(), rest) << "back in its place";
  EXPECT_TRUE(ui->pageLevel->State());
  EXPECT_FALSE(FxManager::instance->IsRunning());
}

TEST_F(MainSceneMenuPageTest, TheMouseAndTheKeysShareOneSelection) {
  Load(3);
  engine.Run(1.0);
  Key(keys::kReturn);
  engine.Run(1.0);
  ASSERT_EQ(Selected(), "Page Level/Entry 4");
  Hover("Page Level", "Entry 2");
  EXPECT_EQ(Selected(), "Page Level/Entry 2") << "the mouse moving onto an entry selects it";
  Key(keys::kTab);
  EXPECT_EQ(Selected(), "Page Level/Entry 3") << "a key moves on from where the mouse left it";
  Hover("Page Level", "Title");  // off every entry
  EXPECT_EQ(Selected(), "Page Level/Entry 3") << "leaving an entry keeps the selection";
  Post(InputEvent::Kind::PointerDown, 0, {0, 640});
  Post(InputEvent::Kind::PointerUp, 0, {0, 640});
  EXPECT_EQ(Selected(), "Page Level/Entry 4") << "a press on nothing brings back the page's default";
  Hover("Page Level", "Entry 1");
  Key(keys::kReturn);
  engine.Run(1.0);
  ASSERT_TRUE(FxManager::instance->IsRunning());
  EXPECT_EQ(FxManager::instance->danceData->level, 0);
}

// The mouse over an entry brightens it as over a panel button, unlocked (black) or locked (grey), and
// leaving gives it back its colour.
TEST_F(MainSceneMenuPageTest, TheMouseOverAnEntryBrightensIt) {
  Load(0);
  engine.Run(1.0);
  Key(keys::kReturn);
  engine.Run(1.0);
  const SceneObject& page = UIGame::instance->pageLevel->Owner();
  for (const char* entry : {"Entry 1", "Entry 2"}) {
    SCOPED_TRACE(entry);
    const UIImage* background = page.FindChild(entry)->GetComponent<UIImage>();
    ASSERT_TRUE(background);
    const Color rest = background->Color();
    Hover("Page Level", entry);
    const Color lit = background->Color();
    EXPECT_GT(lit.r + lit.g + lit.b, rest.r + rest.g + rest.b + 0.3f);
    EXPECT_EQ(lit.a, rest.a);
    Hover("Page Level", "Title");
    EXPECT_EQ(background->Color(), rest);
  }
}

// The level select decodes no music ahead, and the run it starts streams its music rather than
// decoding it whole: no entry's clip holds its samples before or after, so nothing abandoned keeps
// its memory.
TEST_F(MainSceneMenuPageTest, TheLevelSelectDecodesNoMusicAheadAndTheRunStreamsIt) {
  Load(1);
  engine.Run(1.0);
  Key(keys::kReturn);
  engine.Run(1.0);
  const auto* area = UIGame::instance->pageLevel->GetComponent<UILevelItemArea>();
  ASSERT_TRUE(area && area->levelItems.size() >= 2u);
  auto music = [&](int entry) -> const AudioClip& {
    return *area->levelItems[static_cast<size_t>(entry)]->DanceData()->music->clips.front();
  };
  for (int entry : {0, 1}) {
    EXPECT_TRUE(music(entry).Streaming()) << entry;
    EXPECT_FALSE(music(entry).IsLoadingInBackground()) << entry;
  }
  Key(keys::kReturn);
  ASSERT_TRUE(FxManager::instance->IsRunning());
  engine.Run(0.5);
  EXPECT_TRUE(FxManager::instance->AuMusic() && FxManager::instance->AuMusic()->IsPlaying());
  for (int entry : {0, 1}) {
    EXPECT_FALSE(music(entry).IsLoaded()) << entry;
    EXPECT_FALSE(music(entry).IsLoadingInBackground()) << entry;
  }
}

// A level with a kept run offers its best one to watch; one without shows no Watch at all, so the
// page looks as it always has until a run is kept.
TEST_F(MainSceneMenuPageTest, TheLevelSelectOffersWatchOnlyOnALevelWithAKeptRun) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("procession-level-watch-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  SettingsStore* before = Settings::ChosenCurrent();
  SettingsStore store(folder / "settings.json");
  Settings::SetCurrent(&store);
  Replay kept;
  kept.levelPlace = 1;
  kept.step = Engine::kFixedStep;
  std::string error;
  ASSERT_TRUE(ReplayStore(ReplayStore::DefaultFolder()).Save(kept, error)) << error;
  Load(3);
  const SceneObject* page = UIGame::instance->Owner().FindChild("Page Level");
  ASSERT_TRUE(page);
  for (int entry = 0; entry < 4; ++entry) {
    const SceneObject* watch = page->FindChild(main_scene::EntryName(entry) + "/" + main_scene::kWatchButton);
    EXPECT_EQ(watch != nullptr, entry == 1) << "entry " << entry + 1;
  }
  Settings::SetCurrent(before);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace procession
