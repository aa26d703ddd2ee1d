/*
 * Tests the score keeper that counts hits and misses during a run, turns them into rank, combo and
 * percentage texts at its end, and stores level progress. Counts go in either by setting the
 * fields directly or through the calls made for presses, misses, strays and taps; SetRankData then
 * writes the labels the tests read back. Classic ranks by hit percentage, Precise by the accuracy
 * of a separate tally. Both fixtures make their own settings store current before creating the
 * manager and clear it in the destructor, because the current store is shared static state. The
 * second fixture adds a sound centre to check the answering sounds, and the last test covers the
 * number formatting.
 */
#include "dance/game_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "dance/fx_manager.h"
#include "dance/ui_combo.h"
#include "platform/io/localisation.h"
#include "platform/io/settings.h"
#include "screens/ui_game.h"
#include "screens/ui_page.h"
#include "support/sound_fixture.h"

namespace procession {
namespace {

class GameManagerTest : public ::testing::Test {
 protected:
  GameManagerTest() : store("") {
    Settings::SetCurrent(&store);
    // Stays open until the constructor returns, so the labels are wired before the scope closes.
    // The creation test expects the starting texts in them without running a frame.
    std::optional<Engine::BuildScope> scope(engine);
    SceneObject& root = engine.CreateObject("game");
    gm = &root.AddComponent<GameManager>();
    // Loops over pointers to the manager's own references, so each assignment wires a field and
    // not a copy.
    for (Ref<TextLabel>* label : {&gm->Title, &gm->Desc, &gm->RankLevelText, &gm->ComboText, &gm->HitNumText})
      *label = &engine.CreateObject("label", &root).AddComponent<TextLabel>();
    // Stand for authored texts: a win must leave the title as it is, and a failure must replace
    // both.
    gm->Title->SetText("well done");
    gm->Desc->SetText("a fine funeral");
  }
  // Runs before the store member is destroyed, so the current pointer is cleared while the store
  // still exists.
  ~GameManagerTest() override { Settings::SetCurrent(nullptr); }

  // Sets the two counters behind the hit percentage and bypasses GetHit and GetMissed, so combos
  // and the tally stay as they were.
  void Score(int hits, int misses) {
    gm->BeatsHit = hits;
    gm->BeatsMiss = misses;
  }
  std::string Rank() const { return gm->RankLevelText->Text(); }
  std::string HitText() const { return gm->HitNumText->Text(); }

  Engine engine;
  SettingsStore store;
  GameManager* gm = nullptr;
};

TEST_F(GameManagerTest, CreationRegistersAndWritesTheStartingTexts) {
  EXPECT_EQ(GameManager::instance.Get(), gm);
  EXPECT_EQ(Rank(), "C");
  EXPECT_EQ(gm->ComboText->Text(), "0 COMBO");
  EXPECT_EQ(HitText(), "0 Hit");
}

TEST_F(GameManagerTest, HitTextAndRankFollowTheHitPercentage) {
  struct Case {
    int hits, misses;
    const char* hitText;
    const char* rank;
  };
  // The rows pin the rank edges: 70 % is still D and 71 % is C, 90 % is still B and 91 % is A, and
  // 99.90 % stays A because S is shown for 100 %. With nothing judged there is no ratio to take,
  // and the text is a bare "0%", unlike the "0.00%" of five misses.
  const Case cases[] =
      {
          {7, 3, "70.00% Hit", "D"},   {9, 1, "90.00% Hit", "B"},   {2, 1, "66.67% Hit", "D"},
          {8, 0, "100.00% Hit", "S"},  {7, 1, "87.50% Hit", "B"},   {91, 9, "91.00% Hit", "A"},
          {71, 29, "71.00% Hit", "C"}, {81, 19, "81.00% Hit", "B"}, {0, 0, "0% Hit", "D"},
          {0, 5, "0.00% Hit", "D"},    {1, 799, "0.13% Hit", "D"},  // 0.125 rounds half away from zero
          {999, 1, "99.90% Hit", "A"},
      };
  for (const Case& c : cases) {
    Score(c.hits, c.misses);
    gm->SetRankData(5, true);
    EXPECT_EQ(HitText(), c.hitText) << c.hits << "/" << c.misses;
    EXPECT_EQ(Rank(), c.rank) << c.hits << "/" << c.misses;
  }
  EXPECT_EQ(gm->Title->Text(), "well done") << "a win keeps the authored title";
}

TEST_F(GameManagerTest, FailureWritesTheFailureTextsAndKeepsTheProgress) {
  // Progress stands at the level about to be failed, the case in which a win would have moved it
  // on.
  store.SetInt("level", 1);
  Score(3, 1);
  gm->MaxCombo = 12;
  gm->SetRankData(1, false);
  EXPECT_EQ(gm->Title->Text(), "failed");
  EXPECT_EQ(gm->Desc->Text(), "you ruined the funeral");
  EXPECT_EQ(Rank(), "None");
  EXPECT_EQ(gm->ComboText->Text(), "12 COMBO");
  EXPECT_EQ(HitText(), "75.00% Hit");
  // The fallback of -9 differs from the stored 1, so a deleted key would show up as well as a
  // changed one.
  EXPECT_EQ(store.GetInt("level", -9), 1);
}

TEST_F(GameManagerTest, AWinUnlocksTheNextLevelUpToTheFourth) {
  struct Case {
    std::optional<int> stored;
    int won;
    int progress;  // read back through Level
    std::optional<int> storedAfter;
  };
  // A win moves progress on only when the level won is the one progress stands at: winning 2 at
  // progress 2 gives 3, but winning 2 at progress 1, or 0 at progress 1, changes nothing. Levels
  // count from 0, so 3 is the fourth and the last to be unlocked. A larger stored value such as 7
  // is not lowered.
  const Case cases[] = {
      {std::nullopt, 0, 1, 1},
      {0, 0, 1, 1},
      {1, 0, 1, 1},
      {2, 2, 3, 3},
      {3, 3, 3, 3},
      {1, 2, 1, 1},
      {-4, 0, 1, 1},  // a stored value below 0 reads as 0
      {7, 3, 7, 7},
  };
  for (const Case& c : cases) {
    store.DeleteKey("level");
    if (c.stored) store.SetInt("level", *c.stored);
    // Progress is cached after the first read, so each row needs a new manager to see its own
    // stored value. This one has no labels wired, so SetRankData also has to work with unset text
    // references.
    GameManager& fresh = engine.CreateObject("fresh").AddComponent<GameManager>();
    fresh.BeatsHit = 1;
    fresh.SetRankData(c.won, true);
    EXPECT_EQ(fresh.Level(), c.progress) << c.won;
    EXPECT_EQ(store.HasInt("level") ? std::optional<int>(store.GetInt("level", 0)) : std::nullopt, c.storedAfter)
        << c.won;
  }
}

TEST_F(GameManagerTest, ProgressBelowZeroReadsAsZeroWithoutTouchingTheStore) {
  store.SetInt("level", -2);
  EXPECT_EQ(gm->Level(), 0);
  gm->SetRankData(0, false);
  // The clamp applies to the value read; neither reading it nor a failed run writes the 0 back.
  EXPECT_EQ(store.GetInt("level", 0), -2);
}

TEST_F(GameManagerTest, ProgressIsReadOnceAndWrittenAtOnce) {
  store.SetInt("level", 2);
  EXPECT_EQ(gm->Level(), 2);
  // Changes the store behind the manager's back; a second read of the store would return 0 here.
  store.SetInt("level", 0);
  EXPECT_EQ(gm->Level(), 2) << "cached";
  gm->SetLevel(3);
  // No frame runs between SetLevel and this check, so the write cannot be put off to a later
  // update.
  EXPECT_EQ(store.GetInt("level", 0), 3);
}

TEST_F(GameManagerTest, CombosCountHitsSinceTheLastMissAndKeepTheBest) {
  // Nothing here is handed to gm: it has to reach the combo widget through the canvas component.
  SceneObject& comboObject = engine.CreateObject("combo");
  auto& combo = comboObject.AddComponent<UICombo>();
  combo.textCount = &comboObject.AddComponent<TextLabel>();
  auto& ui = engine.CreateObject("canvas").AddComponent<UIGame>();
  ui.combo = &combo;

  for (int i = 0; i < 3; ++i) gm->GetHit();
  EXPECT_EQ(combo.Count(), 3);
  gm->GetMissed();
  EXPECT_EQ(combo.Count(), 0);
  gm->GetHit();
  EXPECT_EQ(gm->CurrentCombo, 1);
  EXPECT_EQ(gm->MaxCombo, 3);
  EXPECT_EQ(gm->BeatsHit, 4);
  EXPECT_EQ(gm->BeatsMiss, 1);
  EXPECT_EQ(combo.textCount->Text(), "1");

  // The text takes the argument, not the best combo of 3 reached above.
  gm->Success(9);
  EXPECT_EQ(gm->ComboText->Text(), "9 COMBO");
  // Writes result texts first (4 hits of 5 read 80.00 %), so the reset below has something to
  // undo.
  gm->SetRankData(0, true);
  gm->ReSetRankData();
  EXPECT_EQ(gm->BeatsHit + gm->BeatsMiss + gm->CurrentCombo + gm->MaxCombo, 0);
  EXPECT_EQ(Rank(), "C");
  EXPECT_EQ(gm->ComboText->Text(), "0 COMBO");
  EXPECT_EQ(HitText(), "0 Hit");
}

TEST_F(GameManagerTest, PreciseRanksByAccuracyShowsItAndCountsTheMarkerComboAlone) {
  gm->judging = Judging::Precise;
  for (int i = 0; i < 59; ++i) {
    gm->GetHit();
    gm->RecordPress(Grade::Perfect, 0);
  }
  // The expected 97.42 % fits 60.4 points over 62 presses: 59 at 1, these two at 0.7 each, and the
  // stray below at 0.
  for (int i = 0; i < 2; ++i) {
    gm->GetHit();
    gm->RecordPress(Grade::Good, 0.05f);
  }
  gm->GetStray();
  gm->RecordTap(80);  // taps stay out of the accuracy and of the combo shown
  // Set apart from the marker combo of 61, so the text shows which of the two Precise reads.
  gm->MaxCombo = 80;
  Score(61, 40);  // the hit percentage would read 60.40 %
  gm->SetRankData(0, true);
  EXPECT_EQ(HitText(), "97.42% Acc");
  // Precise has rank limits of its own: in Classic even 99.90 % gives only an A.
  EXPECT_EQ(Rank(), "S");
  EXPECT_EQ(gm->ComboText->Text(), "61 COMBO");
  EXPECT_EQ(gm->CurrentCombo, 0) << "the stray broke the combo";
  EXPECT_EQ(store.GetInt("level", -1), 1) << "a win unlocks as in Classic";

  gm->SetRankData(1, false);
  EXPECT_EQ(Rank(), "None");
  EXPECT_EQ(HitText(), "97.42% Acc");

  // Clears the tally but not the judging mode, so the next texts still read "Acc".
  gm->ReSetRankData();
  gm->SetRankData(0, true);
  EXPECT_EQ(HitText(), "0% Acc");
  EXPECT_EQ(Rank(), "D");
}

TEST_F(GameManagerTest, PreciseTextsReadInTheCurrentLanguage) {
  Localisation loc;
  // This check and the next return from the test before the local table is made current, so a
  // failed load leaves no pointer to it behind.
  ASSERT_EQ(loc.LoadFolder(std::filesystem::path(PROCESSION_ASSET_DIR) / "localisation"), 3);
  ASSERT_TRUE(loc.SetLanguage("ar"));
  Localisation::SetCurrent(&loc);
  gm->judging = Judging::Precise;
  gm->GetHit();
  gm->RecordPress(Grade::Perfect, 0);
  gm->SetRankData(0, true);
  // The expected text is written in reading order and then reordered, as the label holds the order
  // in which it is drawn.
  EXPECT_EQ(HitText(), Localisation::ReorderRightToLeft("دقة 100.00%"));
  EXPECT_EQ(gm->ComboText->Text(), "1 " + loc.Translate("COMBO"));
  Localisation::SetCurrent(nullptr);
}

// The percentage stands left of the word in every table: in a right-to-left one the word, read
// first, is on the right.
TEST_F(GameManagerTest, ClassicHitTextReadsInTheCurrentLanguage) {
  Localisation loc;
  ASSERT_EQ(loc.LoadFolder(std::filesystem::path(PROCESSION_ASSET_DIR) / "localisation"), 3);
  Localisation::SetCurrent(&loc);
  struct Case {
    int hits, misses;
    const char* percent;
  };
  for (const char* language : {"en", "ar", "he"}) {
    ASSERT_TRUE(loc.SetLanguage(language));
    for (const Case& c : {Case{3, 1, "75.00"}, Case{8, 0, "100.00"}, Case{0, 0, "0"}}) {
      Score(c.hits, c.misses);
      gm->SetRankData(0, true);
      // Built from the table's own word, so a translation can change without breaking the test;
      // only the order and the number format are fixed.
      EXPECT_EQ(HitText(), std::string(c.percent) + "% " + loc.Translate("Hit")) << language << " " << c.percent;
    }
  }
  Localisation::SetCurrent(nullptr);
}

TEST_F(GameManagerTest, ClassicKeepsTheComboThroughAStrayAndTheTallyApart) {
  gm->GetHit();
  gm->RecordPress(Grade::OK, -0.03f);
  gm->GetStray();
  // A miss needs no RecordPress: this one call raises both BeatsMiss and the tally's Miss count,
  // while a hit gets its grade from RecordPress.
  gm->GetMissed();
  gm->RecordTap(4);
  EXPECT_EQ(gm->tally.strays, 1);
  EXPECT_EQ(gm->tally.Count(Grade::OK), 1);
  EXPECT_EQ(gm->tally.Count(Grade::Miss), 1);
  EXPECT_EQ(gm->tally.maxMarkerCombo, 1);
  EXPECT_EQ(gm->tally.maxTapCombo, 4);
  EXPECT_EQ(gm->BeatsHit, 1);
  EXPECT_EQ(gm->BeatsMiss, 1) << "only the marker's miss";
  gm->ReSetRankData();
  EXPECT_EQ(gm->tally.Markers() + gm->tally.strays + gm->tally.maxTapCombo, 0);
  EXPECT_TRUE(gm->tally.presses.empty());
}

TEST_F(GameManagerTest, StartGameHandsTheLevelToTheDriverAndSwapsThePages) {
  std::optional<Engine::BuildScope> scope(engine);
  auto& fx = engine.CreateObject("fx").AddComponent<FxManager>();
  auto& ui = engine.CreateObject("canvas").AddComponent<UIGame>();
  auto& menu = engine.CreateObject("menu").AddComponent<UIPage>();
  auto& page = engine.CreateObject("page").AddComponent<UIPage>();
  ui.pageMenu = &menu;
  page.activeWhenIn = true;  // the canvas deactivates it on its first frame
  ui.pageGame = &page;
  // Closes the scope only once the pages are wired to the canvas, so the first frame finds them in
  // place.
  scope.reset();
  engine.Run(0.01);  // the canvas brings the menu in
  ASSERT_TRUE(menu.State());

  auto level = std::make_shared<DanceData>();
  // The range ends at 10 s, far beyond the 0.01 s run below, so the driver is still running when
  // it is checked.
  level->timeRange = {1, 10};
  level->beatTime = 0.5f;
  level->danceSections = {{.time = 1, .timeRange = {0, 1}}};
  level->cameraSections = {{.name = "F", .time = 1, .timeRange = {0, 1}}};
  gm->StartGame(level);
  engine.Run(0.01);
  // Compares shared pointers, so the driver must hold this very level and not a copy.
  EXPECT_EQ(fx.danceData, level);
  EXPECT_TRUE(fx.IsRunning());
  EXPECT_FALSE(menu.State());
  EXPECT_TRUE(page.State());
}

TEST_F(GameManagerTest, GameReStartLoadsTheMainSceneAfresh) {
  engine.RegisterScene(GameManager::kMainScene, [](Engine& e) { e.CreateObject("fresh main"); });
  gm->GameReStart();
  // The scene is replaced by the end of this step and gm then points to a destroyed object, so the
  // checks below use only the engine and the static instance.
  engine.Step();
  EXPECT_EQ(engine.ActiveSceneName(), GameManager::kMainScene);
  EXPECT_TRUE(engine.FindObject("fresh main"));
  EXPECT_FALSE(GameManager::instance) << "the old scene's score keeper is gone";
}

class GameManagerSoundTest : public testing::SoundFixture {
 protected:
  GameManagerSoundTest() : store("") {
    Settings::SetCurrent(&store);
    gm = &engine.CreateObject("game").AddComponent<GameManager>();
    gm->audioHit = Definition(0.2f);
    gm->audioMiss = Definition(0.3f);
  }
  ~GameManagerSoundTest() override { Settings::SetCurrent(nullptr); }
  // The definitions now playing, each with its player's volume.
  std::vector<std::pair<const AudioData*, float>> Playing() const {
    std::vector<std::pair<const AudioData*, float>> playing;
    // Slots in the centre's list can be empty, hence the null test before each unit is asked
    // anything.
    for (const auto& unit : center->AudioUnits())
      if (unit && unit->IsPlaying()) playing.emplace_back(unit->AudioData().get(), unit->Volume());
    return playing;
  }
  SettingsStore store;
  GameManager* gm = nullptr;
};

TEST_F(GameManagerSoundTest, HitsAndMissesAnswerWithTheirSoundAtTheHitSoundVolume) {
  using Played = std::vector<std::pair<const AudioData*, float>>;
  // A percentage: 60 must reach the player as a volume of 0.6.
  gm->hitSoundVolume = 60;
  gm->RecordPress(Grade::Good, 0.01f);
  EXPECT_EQ(Playing(), (Played{{gm->audioHit.get(), 0.6f}}));
  gm->GetMissed();
  // No time has passed since the press, so the hit sound is still playing beside the miss sound.
  EXPECT_EQ(Playing(), (Played{{gm->audioHit.get(), 0.6f}, {gm->audioMiss.get(), 0.6f}}));
  gm->GetStray();
  EXPECT_EQ(Playing().size(), 2u) << "Classic ignores a stray press";
  gm->judging = Judging::Precise;
  gm->GetStray();
  EXPECT_EQ(Playing().size(), 3u) << "Precise counts it as a miss";
  // Longer than the 0.3 s miss sound, the longer of the two, so every player has finished.
  Run(0.5);
  EXPECT_TRUE(Playing().empty()) << "short sounds";
  gm->hitSoundVolume = 0;
  gm->RecordPress(Grade::Perfect, 0);
  gm->GetMissed();
  EXPECT_TRUE(Playing().empty()) << "0 is silent";
}

TEST_F(GameManagerSoundTest, TheSoundsTakeNothingFromTheEnginesRandomSequence) {
  // With no variation there might be nothing random to draw, and the test would prove nothing.
  gm->audioHit->volumeVariant = 0.2f;
  gm->audioHit->pitchVariant = 0.2f;
  engine.RandomGen().Seed(7);
  const float first = Random::Value();
  // The same seed must give the same first value; had the sound drawn from this generator, the
  // value read below would be a later one.
  engine.RandomGen().Seed(7);
  gm->RecordPress(Grade::Perfect, 0);
  EXPECT_EQ(Random::Value(), first);
  // Makes sure a sound did start, since silence would also leave the sequence untouched.
  EXPECT_EQ(Playing().size(), 1u);
}

// Rounding works on the shortest decimal that names the float, not on its exact binary value:
// 0.145f is stored slightly below 0.145 and would round to 0.14, but its digits "0.145" give 0.15.
// A carry can run into the whole part, as 9.999 becomes 10.00, and negative values round away from
// zero too.
TEST(FormatTwoDecimals, RoundsTheShortestDecimalHalfAwayFromZero) {
  const std::pair<float, const char*> cases[] = {
      {87.5f, "87.50"},  {66.666664f, "66.67"}, {0.125f, "0.13"},  {0.145f, "0.15"},   {99.995f, "100.00"},
      {100.f, "100.00"}, {0.f, "0.00"},         {9.999f, "10.00"}, {-0.125f, "-0.13"},
  };
  for (auto [value, text] : cases) EXPECT_EQ(detail::FormatTwoDecimals(value), text) << value;
}

}  // namespace
}  // namespace procession
