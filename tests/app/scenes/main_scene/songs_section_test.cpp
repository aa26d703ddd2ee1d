// "Your songs" on the level select: imported songs listed under the game's levels, played like a
// level with bests of their own, scrolled when more than fit, and deleted after a confirm.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/scenes/main_scene/main_scene.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "dance/personal_bests.h"
#include "platform/canvas/pointer.h"
#include "platform/core/input_event.h"
#include "platform/io/settings.h"
#include "screens/ui_level_item_area.h"
#include "support/input_steps.h"
#include "support/scene_fixture.h"
#include "support/song_fixtures.h"

namespace procession {
namespace {

namespace fs = std::filesystem;
using main_scene::EntryName;

// Songs are written as files into a "songs" folder beside the settings file, so a test calls Song
// before it loads the scene. Entries count from 0: the game's own levels hold 0 to 3 and the songs
// follow from 4.
class MainSceneSongsTest : public testing::SceneFixture {
 protected:
  MainSceneSongsTest() : SceneFixture("procession-songs-section") {}

  fs::path Songs() const { return SettingsFile().parent_path() / "songs"; }
  void Song(const std::string& name, const std::string& title) {
    std::string error;
    ASSERT_TRUE(testing::WriteSongFiles(Songs(), name, title, error)) << error;
  }
  // The scene loaded with no level won yet, and the level select brought in.
  void OpenLevelSelect() {
    // One second is run after the load and another after the press on Play, and the page's State
    // is asserted last, so a test goes on only with the level select in. Songs and bests must be
    // in place before this call.
    ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
    engine.Run(1.0);
    Click("Page Menu/" + std::string(main_scene::kPlayButton));
    engine.Run(1.0);
    ASSERT_TRUE(UIGame::instance->pageLevel->State());
  }
  SceneObject* Level(const std::string& path) const { return UIGame::instance->pageLevel->Owner().FindChild(path); }
  // Being there is not enough: a row scrolled out of view still exists but is inactive. In the
  // scroll test Entry(7) is found while Shown(EntryName(7)) is still false.
  bool Shown(const std::string& path) const {
    const SceneObject* o = Level(path);
    return o && o->ActiveInHierarchy();
  }
  // Null when the level select has no such row, which is how the tests tell that a song is not
  // listed. A row that is only scrolled away still comes back.
  const UILevelItem* Entry(int index) const {
    const SceneObject* o = Level(EntryName(index));
    return o ? o->GetComponent<UILevelItem>() : nullptr;
  }
  // Gives "none" both without a router and without a selection, so a comparison with a button's
  // name fails readably instead of reading a null.
  std::string Selected() const {
    const InputRouter* router = UIGame::instance->GetComponent<InputRouter>();
    const SceneObject* s = router ? router->Selected() : nullptr;
    return s ? s->Name() : "none";
  }
};

TEST_F(MainSceneSongsTest, SongsFollowTheLevelsUnlockedWithTheirOwnBestsAndScrollWhenMoreThanFit) {
  Song("anthem", "Anthem");
  Song("ballad", "The Last Parade");  // a level's title: the bests are still the song's own
  Song("chant", "Chant");
  Song("dirge", "Dirge");
  // A song's best is kept under "songs/" and its file name, a level's under its title. Ballad
  // bears the title of level entry 3, so the two records must part: the A shows on entry 5 and the
  // C on entry 3.
  PersonalBests::Record("songs/ballad", Judging::Classic, {"A", 9512, 3});
  PersonalBests::Record("The Last Parade", Judging::Classic, {"C", 7100, 1});
  OpenLevelSelect();
  ASSERT_TRUE(Shown(main_scene::kSongsHeading));
  ASSERT_TRUE(Entry(1) && Entry(4) && Entry(7));
  EXPECT_TRUE(Entry(1)->IsLocked()) << "the game's levels keep their progress";
  for (int i = 4; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(Entry(i)->IsLocked()) << "a song is always open";
    EXPECT_TRUE(Level(EntryName(i) + "/" + main_scene::kDeleteSongButton));
  }
  EXPECT_EQ(Entry(4)->textName->Text(), "Anthem");
  EXPECT_EQ(Entry(5)->textBestRank->Text(), "A");
  EXPECT_EQ(Entry(3)->textBestRank->Text(), "C");
  EXPECT_EQ(Entry(4)->textBestRank->Text(), "");

  // Three rows of songs fit; the arrows move through the rest.
  EXPECT_TRUE(Shown(EntryName(6)));
  // Four songs fill entries 4 to 7 and three rows fit, so 4, 5 and 6 show first. One press on the
  // down arrow moves by one row to 5, 6 and 7, which is already the end.
  EXPECT_FALSE(Shown(EntryName(7)));
  EXPECT_FALSE(Shown(main_scene::kSongsUpButton));
  ASSERT_TRUE(Shown(main_scene::kSongsDownButton));
  // Taken before the scroll, while entry 4 is in the first row; afterwards entry 5 must stand at
  // exactly this place.
  const Vec2 firstRow = main_scene::CanvasPosition(*Level(EntryName(4)));
  Click("Page Level/" + std::string(main_scene::kSongsDownButton));
  engine.Run(0.1);
  EXPECT_FALSE(Shown(EntryName(4)));
  EXPECT_TRUE(Shown(EntryName(7)));
  EXPECT_EQ(main_scene::CanvasPosition(*Level(EntryName(5))), firstRow);
  EXPECT_FALSE(Shown(main_scene::kSongsDownButton)) << "at the end";
  Click("Page Level/" + std::string(main_scene::kSongsUpButton));
  engine.Run(0.1);
  EXPECT_TRUE(Shown(EntryName(4)));
}

TEST_F(MainSceneSongsTest, ASongPlaysLikeALevelWithoutTouchingTheProgressAndRetryPlaysItAgain) {
  Song("anthem", "Anthem");
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  std::string error;
  // The accuracy comes before the entry here, but MainSceneAutoplaySeconds takes the entry first:
  // both calls mean entry 4, the first song, at accuracy 1.
  ASSERT_TRUE(StartMainSceneAutoplay(engine, 1, 4, error)) << error;
  engine.Run(MainSceneAutoplaySeconds(4, 1));
  ASSERT_TRUE(UIGame::instance->pageSuccess->State());
  // The key must be absent altogether, so even a win that stored an unchanged level number would
  // fail here.
  EXPECT_FALSE(Settings::HasInt(GameManager::kLevelKey)) << "winning a song unlocks no level";
  const auto best = PersonalBests::Get("songs/anthem", Judging::Classic);
  ASSERT_TRUE(best);
  EXPECT_EQ(best->rank, "S");
  // Nothing is stored under the title, where it could mix with a level of the same name.
  EXPECT_FALSE(PersonalBests::Get("Anthem", Judging::Classic));
  EXPECT_FALSE(UIGame::instance->pageSuccess->Owner().FindChild(main_scene::kNextLevelButton)->ActiveSelf())
      << "a song has no next level";
  EXPECT_FALSE(UIGame::instance->pageSuccess->Owner().FindChild(main_scene::kWatchButton)->ActiveSelf())
      << "nor a replay to watch";

  Click("Page Success/" + std::string(main_scene::kRetryButton));
  engine.Run(1.0);
  // The instance is read only after the retry has had its second to run, and danceData names the
  // song by its file name, not by its title "Anthem".
  ASSERT_TRUE(FxManager::instance && FxManager::instance->danceData);
  EXPECT_EQ(FxManager::instance->danceData->song, "anthem");
  EXPECT_TRUE(FxManager::instance->IsRunning());
}

TEST_F(MainSceneSongsTest, DeletingAsksFirstThenTakesTheSongAndItsBestsWhole) {
  Song("anthem", "Anthem");
  Song("ballad", "Ballad");
  PersonalBests::Record("songs/anthem", Judging::Classic, {"S", 10000, 4});
  OpenLevelSelect();
  // Kept as a path, which each Click looks up anew. Anthem is the first song and so entry 4; once
  // it is deleted the same path would lead to ballad.
  const std::string del = "Page Level/" + EntryName(4) + "/" + main_scene::kDeleteSongButton;
  // Used only up to the deletion. The checks after it read UIGame::instance again, because the
  // level select they look at is a fresh one.
  const UIGame& ui = *UIGame::instance;
  SceneObject* confirm = Canvas()->FindChild(main_scene::kDeleteSongPage);
  ASSERT_TRUE(confirm);

  // Back, then Keep with the keys (it leads, so Return keeps): nothing is deleted.
  Click(del);
  engine.Run(1.0);
  ASSERT_TRUE(confirm->GetComponent<UIPage>()->State());
  EXPECT_FALSE(ui.pageLevel->State());
  EXPECT_FALSE(FxManager::instance->IsRunning()) << "the press on Delete is not one on the entry under it";
  EXPECT_EQ(confirm->FindChild("Song")->GetComponent<TextLabel>()->Text(), "Anthem");
  testing::PressKey(engine, keys::kEscape);
  engine.Run(1.0);
  EXPECT_TRUE(ui.pageLevel->State());
  Click(del);
  engine.Run(1.0);
  EXPECT_EQ(Selected(), main_scene::kKeepSongButton);
  testing::PressKey(engine, keys::kReturn);
  engine.Run(1.0);
  EXPECT_TRUE(ui.pageLevel->State());
  EXPECT_TRUE(fs::exists(Songs() / "anthem.json"));

  // Delete: the files and the bests go, and the level select comes back without the song.
  Click(del);
  engine.Run(1.0);
  Click(std::string(main_scene::kDeleteSongPage) + "/" + main_scene::kConfirmDeleteButton);
  engine.Run(2.0);
  // A song is three files, and all of them must go; one left behind would keep part of the song on
  // disk. Ballad's file shows that the deletion stops at the chosen name.
  for (const char* file : {"anthem.json", "anthem_beats.json", "anthem.ogg"}) EXPECT_FALSE(fs::exists(Songs() / file));
  EXPECT_TRUE(fs::exists(Songs() / "ballad.json"));
  EXPECT_FALSE(PersonalBests::Get("songs/anthem", Judging::Classic));
  ASSERT_TRUE(UIGame::instance && UIGame::instance->pageLevel->State()) << "back on a fresh level select";
  ASSERT_TRUE(Entry(4));
  // The list closes up: ballad moves from entry 5 to entry 4, and entry 5 is no longer made.
  EXPECT_EQ(Entry(4)->DanceData()->song, "ballad");
  EXPECT_FALSE(Entry(5));
}

TEST_F(MainSceneSongsTest, WithoutSongsTheLevelSelectHasNoSongsSection) {
  OpenLevelSelect();
  // Level finds hidden objects too, so a null means the heading was never made, not just that it
  // is switched off.
  EXPECT_FALSE(Level(main_scene::kSongsHeading));
  EXPECT_FALSE(Entry(4));
}

}  // namespace
}  // namespace procession
