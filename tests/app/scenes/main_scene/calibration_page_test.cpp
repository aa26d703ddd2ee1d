// The calibration page of "SC Main" played with taps at known moments from every device: what it
// finds and saves, Try again, and Back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/player_settings.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "dance/offset_calibration.h"
#include "platform/canvas/pointer.h"
#include "platform/core/input_event.h"
#include "platform/io/settings.h"
#include "screens/ui_options_page.h"
#include "screens/ui_pause_overlay.h"
#include "support/input_steps.h"
#include "support/scene_fixture.h"

namespace procession {
namespace {

using State = OffsetCalibration::State;

class MainSceneCalibrationPageTest : public testing::SceneFixture {
 protected:
  MainSceneCalibrationPageTest() : SceneFixture("procession-calibration") {}
  void Load() {
    ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
    Steps(1.0);
  }
  void Steps(double seconds) {
    for (double t = 0; t < seconds; t += Engine::kFixedStep) engine.Step();
  }
  SceneObject& Find(const std::string& path) const {
    SceneObject* o = Canvas()->FindChild(path);
    EXPECT_NE(o, nullptr) << path;
    return *o;
  }
  bool Shown() const { return Find(main_scene::kCalibrationPage).ActiveInHierarchy(); }
  OffsetCalibration& Calibration() const {
    return *Find(main_scene::kCalibrationPage).GetComponent<OffsetCalibration>();
  }
  void OpenFromMenu() {
    Click(std::string("Page Menu/") + main_scene::kCalibrateButton);
    Steps(0.5);
    ASSERT_TRUE(Shown());
  }
  void Post(InputEvent::Kind kind, double at, int key, Vec2 position = {}, int pointerId = 0) {
    InputEvent event;
    event.kind = kind;
    event.time = at;
    event.key = key;
    event.position = position;
    event.pointerId = pointerId;
    engine.PostInput(event);
  }
  // One tap `offsetMs` after each beat is due, by a key, the left arrow, pad A and the mouse in
  // turn (then a touch), until the step has its taps; `scatter` moves tap i by scatter(i) ms more.
  template <typename Scatter>
  void TapStep(double offsetMs, Scatter scatter) {
    OffsetCalibration& c = Calibration();
    ASSERT_EQ(c.GetState(), State::Listening);
    for (size_t beat = 0; c.GetState() == State::Listening && beat < 40; ++beat) {
      const double at = c.BeatDueAt(beat) + (offsetMs + scatter(beat)) / 1000;
      while (engine.Now() + Engine::kFixedStep < at) engine.Step();
      // Stamped at its own moment on the real clock, delivered by the step it falls in.
      const double real = engine.RealNow() + (at - engine.Now());
      switch (beat % 4) {
        case 0:
          Post(InputEvent::Kind::KeyDown, real, keys::kSpace);
          Post(InputEvent::Kind::KeyUp, real, keys::kSpace);
          break;
        case 1:
          Post(InputEvent::Kind::KeyDown, real, keys::kLeft);
          Post(InputEvent::Kind::KeyUp, real, keys::kLeft);
          break;
        case 2:
          Post(InputEvent::Kind::KeyDown, real, keys::kPadA);
          Post(InputEvent::Kind::KeyUp, real, keys::kPadA);
          break;
        default: {
          // The mouse, then a touch, anywhere off the buttons.
          const int id = beat % 8 == 3 ? 0 : kTouchPointerBase;
          Post(InputEvent::Kind::PointerDown, real, 0, {300, -700}, id);
          Post(InputEvent::Kind::PointerUp, real, 0, {300, -700}, id);
        }
      }
      engine.Step();
    }
    Steps(0.1);
  }
  // The result ignores keys for a moment after it comes up.
  void Settle() { Steps(0.7); }
  void TapStep(double offsetMs) {
    TapStep(offsetMs, [](size_t) { return 0.0; });
  }
  int Stored(const char* key) const { return Settings::GetInt(key, 9999); }
};

TEST_F(MainSceneCalibrationPageTest, TapsAtAKnownOffsetSaveItForEachStep) {
  struct Case {
    int audioMs, visualMs;
  };
  for (const Case c : {Case{45, -30}, Case{0, 120}, Case{-110, 0}}) {
    SCOPED_TRACE(std::to_string(c.audioMs) + " / " + std::to_string(c.visualMs));
    Settings::DeleteKey(PlayerSettings::kAudioOffsetKey);
    Settings::DeleteKey(PlayerSettings::kVisualOffsetKey);
    Load();
    OpenFromMenu();
    EXPECT_EQ(Calibration().GetKind(), OffsetCalibration::Kind::Audio);
    TapStep(c.audioMs, [](size_t i) { return i == 5 ? 200.0 : 0.0; });  // one far off, left out
    ASSERT_EQ(Calibration().GetState(), State::Found);
    EXPECT_EQ(Calibration().TapCount(), 16u);
    EXPECT_TRUE(
        Find(std::string(main_scene::kCalibrationPage) + "/" + main_scene::kCalibrationSave).ActiveInHierarchy());
    EXPECT_TRUE(Find(std::string(main_scene::kCalibrationPage) + "/Line/Dot 16").ActiveInHierarchy());
    EXPECT_EQ(Stored(PlayerSettings::kAudioOffsetKey), 9999) << "nothing is saved before Save";
    Click(std::string(main_scene::kCalibrationPage) + "/" + main_scene::kCalibrationSave);
    Steps(0.05);
    EXPECT_NEAR(Stored(PlayerSettings::kAudioOffsetKey), c.audioMs, 2);
    ASSERT_EQ(Calibration().GetKind(), OffsetCalibration::Kind::Visual);
    TapStep(c.visualMs);
    ASSERT_EQ(Calibration().GetState(), State::Found);
    testing::PressKey(engine, keys::kPadA);  // Tap and Confirm both
    EXPECT_EQ(Stored(PlayerSettings::kVisualOffsetKey), 9999) << "a tap after the last one chooses nothing";
    EXPECT_TRUE(Shown());
    Settle();
    testing::PressKey(engine, keys::kReturn);  // Save is the choice the result leads with
    Steps(0.5);
    // The markers lead by what the eye needs beyond the audio offset, which the run clock holds back.
    EXPECT_NEAR(Stored(PlayerSettings::kVisualOffsetKey), c.visualMs - Stored(PlayerSettings::kAudioOffsetKey), 2);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(Find("Page Menu").ActiveInHierarchy()) << "back where it was opened from";
  }
}

TEST_F(MainSceneCalibrationPageTest, TooUnevenTapsAskAgainAndTryAgainStartsOver) {
  Load();
  OpenFromMenu();
  // Seven taps on the beat, nine spread far around it: fewer than ten stay.
  TapStep(0, [](size_t i) { return i < 7 ? 0.0 : (i % 2 ? 1 : -1) * (140.0 + 10 * i); });
  ASSERT_EQ(Calibration().GetState(), State::AskAgain);
  EXPECT_FALSE(
      Find(std::string(main_scene::kCalibrationPage) + "/" + main_scene::kCalibrationSave).ActiveInHierarchy());
  Settle();
  testing::PressKey(engine, keys::kPadA);  // Try again, the one choice
  EXPECT_EQ(Calibration().GetState(), State::Listening);
  EXPECT_EQ(Calibration().TapCount(), 0u);
  TapStep(60);
  ASSERT_EQ(Calibration().GetState(), State::Found);
  Click(std::string(main_scene::kCalibrationPage) + "/" + main_scene::kCalibrationTryAgain);
  engine.Step();
  EXPECT_EQ(Calibration().GetState(), State::Listening);
  EXPECT_EQ(Calibration().GetKind(), OffsetCalibration::Kind::Audio);
  EXPECT_EQ(Calibration().TapCount(), 0u);
  EXPECT_EQ(Stored(PlayerSettings::kAudioOffsetKey), 9999);
}

TEST_F(MainSceneCalibrationPageTest, BackLeavesWithoutSavingToWhereItWasOpened) {
  for (int key : {keys::kEscape, keys::kBackspace, keys::kPadB}) {
    SCOPED_TRACE(key);
    Load();
    OpenFromMenu();
    TapStep(30, [](size_t) { return 0.0; });
    ASSERT_EQ(Calibration().GetState(), State::Found);
    testing::PressKey(engine, key);
    Steps(0.5);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Calibration().GetState(), State::Idle);
    EXPECT_TRUE(Find("Page Menu").ActiveInHierarchy());
    EXPECT_EQ(Stored(PlayerSettings::kAudioOffsetKey), 9999);
  }
  // From the options page's row, Back returns to the options.
  Load();
  Click("Page Menu/" + std::string(main_scene::kOptionsButton));
  Steps(0.5);
  UIOptionsPage& options = *Find("Page Options").GetComponent<UIOptionsPage>();
  int row = -1;
  for (size_t i = 0; i < options.rows.size(); ++i)
    if (options.rows[i].term == "Calibrate") row = static_cast<int>(i);
  ASSERT_GT(row, 0);
  EXPECT_EQ(options.rows[static_cast<size_t>(row - 1)].settingKey, PlayerSettings::kVisualOffsetKey);
  while (options.Selected() != row) testing::PressKey(engine, keys::kDown);
  testing::PressKey(engine, keys::kReturn);
  Steps(0.5);
  ASSERT_TRUE(Shown());
  EXPECT_EQ(Calibration().GetState(), State::Listening);
  Click(std::string(main_scene::kCalibrationPage) + "/Back");
  Steps(0.5);
  EXPECT_FALSE(Shown());
  EXPECT_TRUE(Find("Page Options").ActiveInHierarchy());
}

TEST_F(MainSceneCalibrationPageTest, TheOptionsOfAHeldRunSendThePlayerToTheMenuToCalibrate) {
  Load();
  Click("Page Menu/Play");
  Steps(1);
  Click("Page Level/Entry 1");
  Steps(2);
  testing::PressKey(engine, keys::kEscape);
  ASSERT_TRUE(UIPauseOverlay::instance->Paused());
  testing::PressKey(engine, keys::kDown);  // Resume, then Options
  testing::PressKey(engine, keys::kReturn);
  Steps(0.2);
  UIOptionsPage& options = *Find("Page Options").GetComponent<UIOptionsPage>();
  ASSERT_TRUE(Find("Page Options").ActiveInHierarchy());
  for (size_t i = 0; i < options.rows.size(); ++i)
    if (options.rows[i].term == "Calibrate") options.Press(static_cast<int>(i));
  Steps(0.2);
  // The held run's clock stands still: no beat would ever come.
  EXPECT_FALSE(Shown());
  EXPECT_EQ(options.message->Text(), "Calibrate from the menu, after the run");
  EXPECT_TRUE(UIPauseOverlay::instance->Paused());
}

}  // namespace
}  // namespace procession
