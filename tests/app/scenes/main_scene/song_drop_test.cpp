// A song file dropped on the window: imported beside the game on a worker thread with its progress
// shown, then offered on the level select; a refused file is one tip and writes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/scenes/main_scene/main_scene.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "platform/io/assets.h"
#include "platform/io/localisation.h"
#include "screens/ui_pop_tip.h"
#include "screens/ui_pop_tip_item.h"
#include "support/scene_fixture.h"
#include "support/song_fixtures.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

class MainSceneSongDropTest : public testing::SceneFixture {
 protected:
  MainSceneSongDropTest() : SceneFixture("procession-song-drop") {}

  fs::path Folder() const { return SettingsFile().parent_path(); }
  fs::path Songs() const { return Folder() / "songs"; }
  void Drop(const fs::path& file) {
    InputEvent event;
    event.kind = InputEvent::Kind::FileDrop;
    event.time = engine.RealNow();
    event.path = file.string();
    engine.PostInput(event);
    engine.Step();
  }
  SceneObject* Panel() const { return Canvas() ? Canvas()->FindChild(main_scene::kImportPanel) : nullptr; }
  // Frames go on, a real moment apart, until the import is over: the panel is looked at on the way.
  void RunUntilImported() {
    for (int i = 0; i < 6000 && main_scene::IsImportingSong(); ++i) {
      engine.Run(0.05);
      if (SceneObject* panel = Panel(); panel && panel->ActiveSelf()) {
        panelSeen = true;
        const LayoutRect* fill = panel->FindChild("Bar/Fill")->GetComponent<LayoutRect>();
        EXPECT_GE(fill->SizeDelta().x, lastFill) << "the bar only grows";
        lastFill = fill->SizeDelta().x;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(main_scene::IsImportingSong()) << "the import never ended";
    engine.Run(0.1);
  }
  std::string Tip() const {
    const UIPopTip* tips = Canvas()->FindChild("Pop Tips")->GetComponent<UIPopTip>();
    return tips->activeItems.empty() ? "" : tips->activeItems.back()->text->Text();
  }

  bool panelSeen = false;
  float lastFill = 0;
};

TEST_F(MainSceneSongDropTest, ADroppedSongIsImportedWhileTheGameRunsAndShowsOnTheLevelSelect) {
  const fs::path song = Folder() / "Night Walk.wav";
  std::string error;
  ASSERT_TRUE(testing::WriteBeatSong(song.string(), {}, error)) << error;
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  engine.Run(1.0);
  Drop(song);
  ASSERT_TRUE(main_scene::IsImportingSong()) << "the frame that took the drop did not wait for the import";
  Drop(song);  // a second while the first goes on waits for nothing: it is refused with a tip
  engine.Run(0.5);
  EXPECT_EQ(Tip(), "One song at a time: wait for this one");
  RunUntilImported();
  EXPECT_TRUE(panelSeen);
  EXPECT_GT(lastFill, 0.f);
  for (const char* file : {"night_walk.json", "night_walk_beats.json", "night_walk.ogg"})
    EXPECT_TRUE(fs::exists(Songs() / file)) << file;
  engine.Run(1.5);
  const UIGame* ui = UIGame::instance.Get();
  ASSERT_TRUE(ui && ui->pageLevel && ui->pageLevel->State()) << "the level select is shown";
  const SceneObject* entry = ui->pageLevel->Owner().FindChild(main_scene::EntryName(4));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->GetComponent<UILevelItem>()->DanceData()->song, "night_walk");
  EXPECT_FALSE(Panel()->ActiveSelf());
}

// A song imported during a run leaves the run alone: a tip says it is ready, and it is on the level
// select the next time the scene loads.
TEST_F(MainSceneSongDropTest, ASongImportedDuringARunWaitsForTheRunToEnd) {
  const fs::path song = Folder() / "tune.wav";
  std::string error;
  ASSERT_TRUE(testing::WriteBeatSong(song.string(), {}, error)) << error;
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  ASSERT_TRUE(StartMainSceneAutoplay(engine, 1, 0, error)) << error;
  engine.Run(4.0);
  ASSERT_TRUE(FxManager::instance && FxManager::instance->IsRunning());
  const UIGame* ui = UIGame::instance.Get();
  Drop(song);
  RunUntilImported();
  engine.Run(0.5);
  EXPECT_EQ(UIGame::instance.Get(), ui) << "the scene was not loaded again";
  EXPECT_TRUE(FxManager::instance->IsRunning());
  EXPECT_EQ(Tip(), "Your song is ready");
  EXPECT_TRUE(fs::exists(Songs() / "tune.json"));
}

TEST_F(MainSceneSongDropTest, ARefusedFileIsOneTipNamingTheReasonAndWritesNothing) {
  struct Case {
    const char* file;
    std::string contents;  // empty: not written
    const char* tip;
  };
  testing::BeatSong silent;
  silent.level = 0;
  const Case cases[] = {
      {"notes.mp3", "not a song at all", "notes.mp3: is not audio that can be decoded"},
      {"missing.ogg", "", "missing.ogg: cannot be read: no such file"},
      {"short.wav", "short", "short.wav: lasts"},
      {"silent.wav", "silent", "silent.wav: is silent"},
  };
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  engine.Run(1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = Folder() / c.file;
    std::string error;
    if (c.contents == "short") {
      testing::BeatSong song;
      song.seconds = 10;
      ASSERT_TRUE(testing::WriteBeatSong(file.string(), song, error)) << error;
    } else if (c.contents == "silent") {
      ASSERT_TRUE(testing::WriteBeatSong(file.string(), silent, error)) << error;
    } else if (!c.contents.empty()) {
      std::ofstream(file) << c.contents;
    }
    Drop(file);
    RunUntilImported();
    engine.Run(0.5);
    EXPECT_EQ(Tip().rfind(c.tip, 0), 0u) << Tip();
    EXPECT_EQ(Tip().find(Folder().string()), std::string::npos) << "named by the file's own name";
    EXPECT_FALSE(fs::exists(Songs()) && !fs::is_empty(Songs())) << "nothing written";
    engine.Run(3.0);  // the tip fades
  }
}

// A refusal is told in the player's language, through the tables, the file named by its own name; the
// game's English says a song of the name is already there without the command line's option.
TEST_F(MainSceneSongDropTest, ARefusalIsToldInThePlayersLanguage) {
  Localisation loc;
  ASSERT_GT(loc.LoadFolder(AssetPath("localisation")), 0);
  Localisation::SetCurrent(&loc);
  struct Restore {
    ~Restore() { Localisation::SetCurrent(nullptr); }
  } restore;
  std::string error;
  ASSERT_TRUE(testing::WriteBeatSong((Folder() / "short.wav").string(), {.seconds = 10}, error)) << error;
  ASSERT_TRUE(testing::WriteBeatSong((Folder() / "tune.wav").string(), {}, error)) << error;
  std::ofstream(Folder() / "notes.mp3") << "not a song at all";
  fs::create_directories(Songs());
  std::ofstream(Songs() / "tune.json") << "{}";
  struct Case {
    const char* language;
    const char* file;
    const char* term;
    std::string tip;  // empty: the term in the language with the file's name
  };
  const std::string lasts = "{file}: lasts {length} s; a song should last {shortest} s to {longest} s";
  const std::string exists = "{file}: a song named \"{name}\" exists; give --replace to replace it";
  const Case cases[] = {
      {"he", "notes.mp3", "{file}: is not audio that can be decoded (WAV, FLAC, Ogg Vorbis, Opus or MP3)", ""},
      {"ar", "missing.ogg", "{file}: cannot be read: no such file", ""},
      {"en", "tune.wav", exists.c_str(), "A song named \"tune\" is already in your songs"},
  };
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  engine.Run(1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(loc.SetLanguage(c.language));
    Drop(Folder() / c.file);
    RunUntilImported();
    engine.Run(0.5);
    const std::string expected = c.tip.empty() ? loc.Translate(c.term, {{"file", c.file}}) : c.tip;
    EXPECT_EQ(Tip(), expected);
    if (std::string(c.language) != "en") {
      EXPECT_NE(loc.TranslateLogical(c.term), c.term) << "in the table";
    }
    engine.Run(3.0);  // the tip fades
  }
  // The values a term is filled with: the length and the limits, as numbers the table puts its unit by.
  ASSERT_TRUE(loc.SetLanguage("ar"));
  Drop(Folder() / "short.wav");
  RunUntilImported();
  engine.Run(0.5);
  EXPECT_EQ(Tip(), loc.Translate(
                       lasts, {{"file", "short.wav"}, {"length", "10.0"}, {"shortest", "30.0"}, {"longest", "600.0"}}));
  EXPECT_NE(Tip().find("600.0"), std::string::npos) << Tip();
  EXPECT_FALSE(fs::exists(Songs() / "short.json")) << "nothing written";
}

}  // namespace
}  // namespace procession
