/*
 * Plays the dance run demo scene in fixed engine steps and checks the score, texts, sounds and
 * stored progress that come out. The autoplay tests go through Play, which seeds the engine, loads
 * the scene and steps through the whole run, copying the score into `ended` when the run ends. The
 * two key tests press for themselves, each time waiting until a marker is best placed. The sound
 * test works outside the fixture and compares two recordings of one seeded run. Score, markers and
 * effects are reached through static `instance` pointers, so a scene must be loaded before they
 * are read.
 */
#include "app/scenes/dance_run_demo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/player_settings.h"
#include "app/scenes.h"
#include "app/scenes/dance_autoplay.h"
#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "dance/ui_dance_button_area.h"
#include "dance/ui_grade.h"
#include "platform/canvas/pointer.h"
#include "platform/io/settings.h"
#include "screens/ui_game.h"
#include "support/audio_fixtures.h"
#include "support/input_steps.h"
#include "support/scene_fixture.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

// The demo scene with its progress kept in a fresh settings file.
class DanceRunDemoTest : public testing::SceneFixture {
 protected:
  DanceRunDemoTest() : SceneFixture("procession-demo") {}

  // Plays the whole run by itself; returns the printed result texts. Each step, `watch` sees the
  // grade word shown.
  std::string Play(float accuracy, uint64_t seed, std::set<std::string>* words = nullptr) {
    engine.RandomGen().Seed(seed);
    // EXPECT and not ASSERT, because a fatal gtest assertion returns without a value and so cannot
    // stand in a function that returns a string.
    EXPECT_TRUE(engine.LoadScene(kDanceRunDemoScene));
    std::string error;
    EXPECT_TRUE(StartDanceAutoplay(engine, accuracy, error)) << error;
    const double seconds = DanceRunSeconds(1);
    // Cleared for each run, or a second Play in the same test would keep the first run's counters.
    ended = {};
    for (double t = 0; t < seconds; t += Engine::kFixedStep) {
      engine.Step();
      const FxManager* fx = FxManager::instance.Get();
      // Timer() > 0 is needed beside !IsRunning(), so that a run that has not begun is not taken
      // for one that has ended. `seen` lets only the first such step through; later steps would
      // overwrite the counters with later counts.
      if (!ended.seen && fx && !fx->IsRunning() && fx->Timer() > 0) {
        const GameManager& score = *GameManager::instance;
        ended = {true, score.BeatsHit, score.BeatsMiss, score.MaxCombo};
      }
      if (words && UIGame::instance && UIGame::instance->grade && UIGame::instance->grade->textGrade)
        words->insert(UIGame::instance->grade->textGrade->Text());
    }
    std::ostringstream out;
    EXPECT_TRUE(WriteDanceRunResult(out));
    return out.str();
  }
  // The score keeper's counters on the step the run ended, which the result texts show; taps in
  // a window still open after the end are counted later.
  struct Counters {
    bool seen = false;
    int hit = 0, miss = 0, maxCombo = 0;
  } ended;

  // Counts over the whole run after it is over: markers that have gone by stay in trailBeats, as
  // the full-accuracy test's 32 entries at the end show.
  static int MarkersHit() {
    int hit = 0;
    for (const auto& beat : UIGame::instance->areaDanceButton->trailBeats) hit += beat->Hitted() ? 1 : 0;
    return hit;
  }
  // Opens the settings file anew, so it sees what was really written and not what the running game
  // holds in memory. -1 means that no progress was stored.
  int StoredProgress() const { return SettingsStore(SettingsFile()).GetInt(GameManager::kLevelKey, -1); }
};

// A recorded run of the demo at full accuracy with a hit-sound volume, and the moments of its hits.
struct RecordedRun {
  std::vector<int16_t> samples;  // interleaved stereo at `rate`
  int rate = 0;
  std::vector<double> hits;  // seconds from the start of the recording
  std::string result;
};

RecordedRun RecordRun(int hitSoundVolume) {
  SettingsStore store{std::filesystem::path()};
  store.SetInt(PlayerSettings::kHitSoundVolumeKey, hitSoundVolume);
  // The current settings now point at a local variable, so they must be set back to null before
  // this function returns.
  Settings::SetCurrent(&store);
  // The process id and the volume keep apart the files of test processes running side by side and
  // of the two recordings of one test.
  const std::filesystem::path wav =
      std::filesystem::temp_directory_path() /
      ("procession-hits-" + std::to_string(::getpid()) + "-" + std::to_string(hitSoundVolume) + ".wav");
  RecordedRun run;
  {
    // The block ends the engine and the audio before the settings store is taken away from them
    // and the recording is read.
    Engine engine;
    RegisterScenes(engine);
    AudioSystem audio;
    EXPECT_TRUE(audio.OpenNullOutput(engine, wav.string()));
    // Taken right after the output opens, so that the hit moments count from the start of the
    // recording.
    const double start = engine.RealNow();
    engine.RandomGen().Seed(1);
    EXPECT_TRUE(engine.LoadScene(kDanceRunDemoScene));
    std::string error;
    EXPECT_TRUE(StartDanceAutoplay(engine, 1, error)) << error;
    const double seconds = DanceRunSeconds(1);
    size_t judged = 0;
    for (double t = 0; t < seconds; t += Engine::kFixedStep) {
      engine.Step();
      const GameManager* score = GameManager::instance.Get();
      // The tally growing marks a hit in this step. Several presses judged in one step give one
      // moment, not several.
      if (score && score->tally.presses.size() > judged) {
        judged = score->tally.presses.size();
        run.hits.push_back(engine.RealNow() - start);
      }
    }
    std::ostringstream out;
    EXPECT_TRUE(WriteDanceRunResult(out));
    run.result = out.str();
    EXPECT_TRUE(audio.FinishRecording(error)) << error;
  }
  Settings::SetCurrent(nullptr);
  const testing::WavContent content = testing::ReadWav16(wav.string());
  std::filesystem::remove(wav);
  run.samples = content.samples;
  run.rate = content.rate;
  return run;
}

// The loudest left-channel sample of `samples` in [from, to) seconds.
int PeakIn(const std::vector<int>& samples, int rate, double from, double to) {
  // Negative times are raised to 0 before the cast, since a negative double does not convert to
  // size_t. At 48000 samples a second, 0.5 to 0.75 s covers samples 24000 up to, but not
  // including, 36000. A range wholly outside the recording gives 0.
  const auto begin = static_cast<size_t>(std::max(0.0, from * rate));
  const auto end = std::min(samples.size(), static_cast<size_t>(std::max(0.0, to * rate)));
  int peak = 0;
  for (size_t i = begin; i < end; ++i) peak = std::max(peak, std::abs(samples[i]));
  return peak;
}

// The hit sound is what a hit adds to the recording: the same seeded run with the sounds off and on
// differs only from each hit on, it does not change the run, and the mix does not clip.
TEST(DanceRunDemoSound, ARecordedRunHasAHitSoundAtEveryHitAndDoesNotClip) {
  const RecordedRun quiet = RecordRun(0), loud = RecordRun(PlayerSettings::kDefaultHitSoundVolume);
  EXPECT_EQ(quiet.result, loud.result) << "the sounds do not change the run";
  // Fatal, like the size check below: the loops use one run's hit times and sample indices for
  // both recordings.
  ASSERT_EQ(quiet.hits, loud.hits);
  ASSERT_GT(loud.hits.size(), 10u);
  ASSERT_EQ(quiet.samples.size(), loud.samples.size());
  // Two samples make one stereo frame, and index 2 * i is the left one. The elements are int
  // because the difference of two 16-bit samples can reach 65535.
  std::vector<int> added(loud.samples.size() / 2);
  for (size_t i = 0; i < added.size(); ++i) added[i] = loud.samples[2 * i] - quiet.samples[2 * i];
  EXPECT_EQ(PeakIn(added, loud.rate, 0, loud.hits.front() - 0.005), 0) << "nothing before the first hit";
  for (size_t k = 0; k < loud.hits.size(); ++k) {
    const double t = loud.hits[k];
    const int at = PeakIn(added, loud.rate, t - 0.002, t + 0.04);
    const int before = PeakIn(added, loud.rate, t - 0.06, t - 0.01);
    EXPECT_GT(at, 300) << "hit " << k << " at " << t << " s";
    // The 300 above is the floor when nothing sounded before. Here the tail of an earlier hit
    // sound may still ring: a peak of 200 before the hit asks for more than 600 at it.
    EXPECT_GT(at, 3 * before) << "hit " << k << " at " << t << " s: its sound starts with it";
  }
  int peak = 0;
  for (int16_t s : loud.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_LT(peak, 32767) << "clipped";
}

TEST_F(DanceRunDemoTest, AutoplayHitsEveryMarkerPerfectlyWinsAndUnlocksTheNextLevel) {
  std::set<std::string> words;
  const std::string result = Play(1, 1, &words);
  const auto& markers = UIGame::instance->areaDanceButton->trailBeats;
  EXPECT_EQ(markers.size(), 32u) << "one marker a beat of the active range";
  EXPECT_EQ(MarkersHit(), 32);
  EXPECT_EQ(ended.hit, 32 + 35) << "and the 35 combo windows of the tap area up to the end";
  EXPECT_EQ(ended.miss, 0);
  EXPECT_EQ(ended.maxCombo, 35) << "the tap combo outgrew the buttons' 32";
  EXPECT_EQ(result,
            "title: laid to rest\n"
            "description: a funeral to remember\n"
            "rank: S\n"
            "combo: 35 COMBO\n"
            "hit: 100.00% Hit\n");
  EXPECT_EQ(words, (std::set<std::string>{"", "PERFECT"}));
  EXPECT_EQ(StoredProgress(), 1);
}

TEST_F(DanceRunDemoTest, AutoplayWithTimingErrorShowsWorseGradesAndMissesSomeMarkers) {
  std::set<std::string> words;
  const std::string result = Play(0.7f, 7, &words);
  EXPECT_GT(ended.miss, 0);
  EXPECT_GT(ended.hit, ended.miss);
  EXPECT_LT(MarkersHit(), 32);
  EXPECT_TRUE(words.count("MISS"));
  EXPECT_GE(words.size(), 4u) << "the empty start, MISS and at least two grade words";
  std::ostringstream hit;
  // Builds the expected line from the counters at the run's end: 45 hits and 15 misses would give
  // 4500 / 60, so "75.00% Hit".
  hit << "hit: " << detail::FormatTwoDecimals(ended.hit * 100.0f / (ended.hit + ended.miss)) << "% Hit\n";
  EXPECT_NE(result.find(hit.str()), std::string::npos) << result;
  EXPECT_NE(result.find("combo: " + std::to_string(ended.maxCombo) + " COMBO\n"), std::string::npos) << result;
  EXPECT_EQ(StoredProgress(), 1) << "a finished run is a win, whatever the score";

  // Runs in the same engine with progress already stored, and must still print the same texts. It
  // also overwrites `ended`, so the checks on the first run have to come before it.
  std::string again = Play(0.7f, 7);
  EXPECT_EQ(again, result) << "the seed makes the run reproducible";
}

TEST_F(DanceRunDemoTest, KeysAndButtonPressesJudgeTheirOwnSide) {
  ASSERT_TRUE(engine.LoadScene(kDanceRunDemoScene));
  // A reference, because markers are added while the run goes on; bestPlaced checks the size
  // before it looks at an index.
  const auto& beats = UIGame::instance->areaDanceButton->trailBeats;
  const GameManager& score = *GameManager::instance;
  // Steps until marker `index` sits at the centre of its window.
  auto bestPlaced = [&](size_t index) {
    while (beats.size() <= index || beats[index]->trailPercent < 1) engine.Step();
  };
  auto post = [&](InputEvent::Kind kind, int key, Vec2 at = {}) { testing::PostAndStep(engine, kind, key, at); };
  // The test level's sheet begins L, R, L, L, R.
  bestPlaced(0);
  // The marker must survive this press unjudged, since the next key has to hit the same one.
  post(InputEvent::Kind::KeyDown, 'j');  // the other side: nothing to judge
  EXPECT_EQ(score.BeatsHit, 0);
  post(InputEvent::Kind::KeyDown, 'f');
  EXPECT_EQ(score.BeatsHit, 1);
  EXPECT_TRUE(beats[0]->Hitted());

  bestPlaced(1);
  const Vec2 rightButton = UIGame::instance->areaDanceButton->buttonR->GetComponent<LayoutRect>()->AnchoredPosition();
  post(InputEvent::Kind::PointerDown, 0, rightButton);
  post(InputEvent::Kind::PointerUp, 0, rightButton);
  EXPECT_TRUE(beats[1]->Hitted()) << "a click on RIGHT";

  bestPlaced(2);
  post(InputEvent::Kind::KeyDown, keys::kLeft);
  EXPECT_TRUE(beats[2]->Hitted());
  // Waiting for marker 4 lets marker 3, an L, go by unpressed. The hits then come to four: markers
  // 0, 1, 2 and 4.
  bestPlaced(4);
  post(InputEvent::Kind::KeyDown, keys::kRight);
  EXPECT_TRUE(beats[4]->Hitted());
  EXPECT_FALSE(beats[3]->Hitted()) << "left alone, marker 3 is missed";
  EXPECT_EQ(score.BeatsHit, 4);
  EXPECT_TRUE(beats[3]->Missed()) << "the tap area counts its untapped windows as misses besides";
}

TEST_F(DanceRunDemoTest, RemappedKeysJudgeTheirSideAndTheOldKeysNoLonger) {
  Settings::SetInt("KeyLeft1", 'a');
  // With 0 in this slot the left arrow must stop pressing LEFT. KeyRight2 is not changed, so the
  // test makes no claim about the right arrow.
  Settings::SetInt("KeyLeft2", 0);
  Settings::SetInt("KeyRight1", 'l');
  ASSERT_TRUE(engine.LoadScene(kDanceRunDemoScene));
  const auto& beats = UIGame::instance->areaDanceButton->trailBeats;
  auto bestPlaced = [&](size_t index) {
    while (beats.size() <= index || beats[index]->trailPercent < 1) engine.Step();
  };
  auto press = [&](int key) { testing::PostAndStep(engine, InputEvent::Kind::KeyDown, key); };
  // The test level's sheet begins L, R, L, L, R.
  bestPlaced(0);
  // The old keys go first, on a marker still open to a hit: if one of them still worked, the
  // marker would be hit before A is pressed.
  press('f');
  press(keys::kLeft);
  EXPECT_FALSE(beats[0]->Hitted()) << "F and the left arrow no longer press LEFT";
  press('a');
  EXPECT_TRUE(beats[0]->Hitted());
  bestPlaced(1);
  press('j');
  EXPECT_FALSE(beats[1]->Hitted());
  press('l');
  EXPECT_TRUE(beats[1]->Hitted());
  // Five keys were pressed on the two markers, and only A and L counted.
  EXPECT_EQ(GameManager::instance->BeatsHit, 2);
}

TEST_F(DanceRunDemoTest, AutoplayThatLetsTheEnergyRunOutFailsTheRunAndPlaysTheFinale) {
  // Play goes on stepping for the full length after the run has failed, which gives the finale
  // time to reach its end.
  const std::string result = Play(0.3f, 3);
  FxManager& fx = *FxManager::instance;
  EXPECT_GE(fx.Timer(), FxManager::kFailTime) << "the empty energy bar failed the run";
  // Compared only up to the combo line, as the combo and hit figures depend on the seeded timing
  // errors.
  EXPECT_EQ(result.substr(0, result.find("combo:")),
            "title: failed\n"
            "description: you ruined the funeral\n"
            "rank: None\n");
  EXPECT_EQ(fx.ActiveCameraName(), "Failed");
  // Fatal, because the checks below dereference both.
  ASSERT_TRUE(fx.fxSuccess && fx.coffinTeam);
  EXPECT_EQ(fx.fxSuccess->GetComponent<TweenScale>()->State(), true) << "the finale came in";
  EXPECT_TRUE(fx.fxSuccess->zombieAnimator->GetBool("IsClapping")) << "and ran to its end";
  EXPECT_EQ(fx.coffinTeam->DancePercent(), 0) << "the team was told the energy ran out";
  EXPECT_EQ(StoredProgress(), -1) << "a failed run unlocks nothing";
}

}  // namespace
}  // namespace procession
