#include "dance/fx_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dance/comfort_options.h"
#include "dance/game_manager.h"
#include "dance/ui_combo.h"
#include "dance/ui_dance_button_area.h"
#include "dance/ui_grade.h"
#include "dance/ui_trail_beat.h"
#include "platform/canvas/postprocess.h"
#include "platform/canvas/vcam.h"
#include "platform/io/settings.h"
#include "screens/camera_manager.h"
#include "screens/ui_game.h"
#include "support/sound_fixture.h"
#include "support/team_fixture.h"
#include "tween/tween_alpha.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

constexpr float kDt = 0.25f;  // exact in binary, so run times land on section bounds exactly

// Counts activations of a camera's object.
class EnableCounter : public Component {
 public:
  // Tests compare this count before and after an action, since building the scene and starting a
  // run may already have raised it.
  int enables = 0;
  void OnEnable() override { ++enables; }
};

// A game scene in miniature: the canvas singleton with its pages and widgets, the score keeper,
// the chromatic pulse and the driver with a camera per name. The level's active range is (2, 10);
// its camera sections A, B span (0, 1) and (1, 3), its dance sections (0, 4) and (4, 6).
class FxManagerTest : public testing::SoundFixture {
 protected:
  FxManagerTest() {
    level = std::make_shared<DanceData>();
    level->name = "Test level";
    level->timeRange = {2, 10};
    level->beatTime = 0.5f;
    // The music outlasts a full run of 10.25 s, so when a test finds it silent at the end, the
    // driver must have stopped it.
    level->music = Definition(30.f);
    // Ranges are written by hand instead of through UpdateSectionRange, so a changed length needs
    // its range changed too: lengths 4 and 2 give (0, 4) and (4, 6).
    level->danceSections = {{1, 4, 1, {0, 4}}, {2, 2, 1.5f, {4, 6}}};
    level->cameraSections = {{"A", 1, {0, 1}}, {"B", 2, {1, 3}}};

    Engine::BuildScope scope(engine);
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<LayoutRect>();
    game = &canvas.AddComponent<UIGame>();
    Ref<UIPage>* pages[] = {&game->pageMenu, &game->pageLevel, &game->pageGame, &game->pageSuccess, &game->pageFailed};
    for (Ref<UIPage>* page : pages) {
      *page = Ref<UIPage>(&engine.CreateObject("Page", &canvas).AddComponent<UIPage>());
      (*page)->activeWhenIn = true;
    }

    SceneObject& gradeObject = Widget("Grade", canvas);
    UIGrade& grade = gradeObject.AddComponent<UIGrade>();
    SceneObject& word = Widget("Word", gradeObject);
    gradeText = &word.AddComponent<TextLabel>();
    grade.textGrade = Ref<TextLabel>(gradeText);
    grade.fill = Ref<TweenAlpha>(Widget("Flash", gradeObject).GetComponent<TweenAlpha>());
    grade.fillMiss = Ref<TweenAlpha>(Widget("Miss flash", gradeObject).GetComponent<TweenAlpha>());
    grade.gradeConfig = std::make_shared<GradeConfig>();
    game->grade = Ref<UIGrade>(&grade);

    SceneObject& comboObject = Widget("Combo", canvas);
    UICombo& combo = comboObject.AddComponent<UICombo>();
    combo.textCount = Ref<TextLabel>(&Widget("Count", comboObject).AddComponent<TextLabel>());
    combo.textCombo = Ref<TextLabel>(&Widget("Word", comboObject).AddComponent<TextLabel>());
    combo.fill = Ref<UIImage>(&Widget("Fill", comboObject).AddComponent<UIImage>());
    game->combo = Ref<UICombo>(&combo);

    SceneObject& areaObject = engine.CreateObject("Area", &canvas);
    areaObject.AddComponent<LayoutRect>();
    area = &areaObject.AddComponent<UIDanceButtonArea>();
    // Each pair holds pointers to the area's own fields, so that one loop body fills both the left
    // and the right side.
    for (auto [button, trail] : {std::pair{&area->buttonL, &area->trailL}, std::pair{&area->buttonR, &area->trailR}}) {
      SceneObject& buttonObject = Widget("Button", areaObject);
      UIDanceButton& b = buttonObject.AddComponent<UIDanceButton>();
      b.fill = Ref<UIImage>(&buttonObject.AddComponent<UIImage>());
      *button = Ref<UIDanceButton>(&b);
      *trail = Ref<LayoutRect>(engine.CreateObject("Trail", &areaObject).AddComponent<LayoutRect>());
    }
    game->areaDanceButton = Ref<UIDanceButtonArea>(area);

    SceneObject& score = engine.CreateObject("Score");
    manager = &score.AddComponent<GameManager>();
    for (Ref<TextLabel>* text :
         {&manager->Title, &manager->Desc, &manager->RankLevelText, &manager->ComboText, &manager->HitNumText}) {
      *text = Ref<TextLabel>(&engine.CreateObject("Text", &score).AddComponent<TextLabel>());
    }

    SceneObject& chromaticObject = engine.CreateObject("Chromatic");
    chromaticObject.AddComponent<PostProcessVolume>();
    chromatic = &chromaticObject.AddComponent<TweenPostProcessVolumeWeight>();
    chromatic->timeIn = 1000;  // never completes, so its side shows whether In ran

    driver = &engine.CreateObject("Driver").AddComponent<FxManager>();
    driver->danceData = level;
    driver->chromaticHit = Ref<TweenPostProcessVolumeWeight>(chromatic);
    // The order matters, because tests address cameras by index: 0 is M, 1 is F, 2 is A, 3 is B, 4
    // is Success and 5 is Failed. The second F at index 6 is there to show that a name selects
    // just its first camera.
    for (const char* name : {"M", "F", "A", "B", "Success", "Failed", "F"}) {
      SceneObject& object = engine.CreateObject(std::string("Camera ") + name);
      object.AddComponent<EnableCounter>();
      driver->cameraInfos.push_back({Ref<VirtualCamera>(&object.AddComponent<VirtualCamera>()), name});
    }
  }

  // A UI element with the show and pop tweens the widgets expect on their objects.
  SceneObject& Widget(const char* name, SceneObject& parent) {
    SceneObject& object = engine.CreateObject(name, &parent);
    object.AddComponent<LayoutRect>();
    object.AddComponent<TweenScale>();
    object.AddComponent<TweenAlpha>();
    return object;
  }
  // Runs the first frames, then starts the run.
  void Start() {
    // This idle frame lets the driver subscribe to the button delegates, and does not count
    // towards the run: the timer is still 0 when StartDance is called.
    engine.Step(kDt);
    driver->StartDance();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(kDt);
  }
  SceneObject& CameraObject(size_t index) { return driver->cameraInfos[index].camera->Owner(); }
  std::vector<bool> CamerasActive() {
    std::vector<bool> active;
    // Reads each object's own active flag, in the order of cameraInfos.
    for (auto& info : driver->cameraInfos) active.push_back(info.camera->Owner().ActiveSelf());
    return active;
  }

  // The driver holds this same object, so a test that edits beatTime or timeRange changes the
  // level being run, and section pointers from the driver can be compared with addresses in here.
  std::shared_ptr<DanceData> level;
  UIGame* game = nullptr;
  TextLabel* gradeText = nullptr;
  UIDanceButtonArea* area = nullptr;
  GameManager* manager = nullptr;
  TweenPostProcessVolumeWeight* chromatic = nullptr;
  FxManager* driver = nullptr;
};

TEST_F(FxManagerTest, FirstFrameSetsTheInstanceAndSubscribesToBothDanceButtonDelegates) {
  // The instance is already set before any frame has run; only the subscription waits for the
  // first step.
  EXPECT_EQ(FxManager::instance.Get(), driver);
  EXPECT_TRUE(game->OnDanceButtonL.Empty());
  engine.Step(kDt);
  EXPECT_EQ(game->OnDanceButtonL.Count(), 1u);
  EXPECT_EQ(game->OnDanceButtonR.Count(), 1u);
}

TEST_F(FxManagerTest, RunEndsOnTheFirstFrameStrictlyPastTheEndOfTheRangeAsASuccess) {
  Start();
  // 40 frames of 0.25 s make exactly 10 s, the end of the range. The 41st makes 10.25 s, the first
  // time past it.
  Frames(40);
  EXPECT_EQ(driver->Timer(), 10.f);
  EXPECT_TRUE(driver->IsRunning()) << "a run time equal to the end does not end the run";
  // Kept in a local because AuMusic is empty once the run has ended, while the player still has to
  // be asked whether it fell silent.
  AudioUnit* music = driver->AuMusic();
  ASSERT_TRUE(music);
  EXPECT_TRUE(music->IsPlaying());
  Frames(1);
  EXPECT_FALSE(driver->IsRunning());
  EXPECT_EQ(driver->ActiveCameraName(), "Success");
  EXPECT_FALSE(music->IsPlaying());
  EXPECT_FALSE(driver->AuMusic());
  EXPECT_NE(manager->Title->Text(), "failed");
  EXPECT_EQ(manager->RankLevelText->Text(), "D") << "ranked as a win, with no beats counted";
  // The page is checked one frame after the end of the run, not on the ending frame itself.
  Frames(1);
  EXPECT_TRUE(game->pageSuccess->State()) << "the result page comes in";
  const float ended = driver->Timer();
  Frames(8);
  EXPECT_EQ(driver->Timer(), ended) << "an ended run does not advance";
}

TEST_F(FxManagerTest, FailEndsTheRunOnTheNextFrameAsFailed) {
  Start();
  Frames(12);
  // Fail writes kFailTime into the run timer and leaves the run going; the next frame finds the
  // timer past the end and closes the run as failed.
  driver->Fail();
  EXPECT_TRUE(driver->IsRunning());
  AudioUnit* music = driver->AuMusic();
  Frames(1);
  EXPECT_FALSE(driver->IsRunning());
  EXPECT_EQ(driver->ActiveCameraName(), "Failed");
  EXPECT_EQ(manager->Title->Text(), "failed");
  EXPECT_EQ(manager->RankLevelText->Text(), "None");
  EXPECT_FALSE(music->IsPlaying());
  Frames(1);
  EXPECT_TRUE(game->pageSuccess->State()) << "the result page serves both outcomes";
}

TEST_F(FxManagerTest, FailWhileIdleEndsTheNextRunAtOnceUnlessStopSectionComesFirst) {
  // StartDance keeps the run timer, so the kFailTime left by an idle Fail ends the new run on its
  // first frame. With StopSection in between the timer is back at 0, and the run carries on with
  // its opening camera F.
  for (bool stopFirst : {false, true}) {
    SCOPED_TRACE(stopFirst ? "StopSection in between" : "straight to StartDance");
    engine.Step(kDt);
    driver->Fail();
    EXPECT_EQ(driver->Timer(), FxManager::kFailTime);
    if (stopFirst) driver->StopSection();
    driver->StartDance();
    Frames(1);
    EXPECT_EQ(driver->IsRunning(), stopFirst);
    EXPECT_EQ(driver->ActiveCameraName(), stopFirst ? "F" : "Failed");
    driver->StopSection();
  }
}

TEST_F(FxManagerTest, BeatKFiresOnTheFirstStepAtOrPastKIntervalsAndTheOvershootIsCarried) {
  struct Case {
    float beatTime;
    float dt;
    std::vector<int> beatFrames;  // frames of the run, from 1, that fire a beat (twice when two are due)
    float beatTimerAfter;         // after frame 12: the overshoot carried past the last beat
  };
  const Case cases[] = {
      {0.5f, 0.2f, {3, 5, 8, 10}, 0.4f},         // 0.6 passes 0.5 and the 0.1 over is kept: 1.0 at frame 5
      {0.5f, 0.25f, {2, 4, 6, 8, 10, 12}, 0.f},  // 0.5 is at 0.5
      {1.0f, 0.25f, {4, 8, 12}, 0.f},
      {0.75f, 0.5f, {2, 3, 5, 6, 8, 9, 11, 12}, 0.f},
      {0.375f, 0.5f, {1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 10, 11, 12, 12}, 0.f},  // two due in one frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("beat time " + std::to_string(c.beatTime) + ", frames of " + std::to_string(c.dt));
    driver->StopSection();
    level->beatTime = c.beatTime;
    level->timeRange = {2, 1000};
    engine.Step(c.dt);
    driver->StartDance();
    std::vector<int> beats;
    std::vector<int> pulses;
    for (int frame = 1; frame <= 12; ++frame) {
      chromatic->ForceSetState(false);
      const int64_t before = driver->BeatsFired();
      engine.Step(c.dt);
      for (int64_t b = before; b < driver->BeatsFired(); ++b) beats.push_back(frame);
      if (chromatic->State()) pulses.push_back(frame);
    }
    EXPECT_EQ(beats, c.beatFrames);
    std::vector<int> beatFramesOnce = c.beatFrames;
    beatFramesOnce.erase(std::unique(beatFramesOnce.begin(), beatFramesOnce.end()), beatFramesOnce.end());
    EXPECT_EQ(pulses, beatFramesOnce) << "each beat restarts the chromatic pulse";
    EXPECT_NEAR(driver->BeatTimer(), c.beatTimerAfter, 1e-6f);
  }
}

// At the game's step the beats of a whole level keep to k × the beat time: dropping each overshoot
// instead would leave the last beats of a level a fifth of a second behind the music.
TEST_F(FxManagerTest, OverAWholeLevelEveryBeatFiresOnTheFirstStepAtOrPastItsTime) {
  driver->StopSection();
  level->beatTime = 0.416667f;  // The Last Parade's, not exact in binary
  level->timeRange = {2, 124};
  engine.Step(Engine::kFixedStep);
  driver->StartDance();
  const double interval = static_cast<double>(level->beatTime);
  int64_t due = 0;
  for (int64_t step = 1; step <= 123 * 1024; ++step) {
    engine.Step(Engine::kFixedStep);
    const double t = static_cast<double>(step) * Engine::kFixedStep;
    while (static_cast<double>(due + 1) * interval <= t) ++due;
    ASSERT_EQ(driver->BeatsFired(), due) << "at run time " << t;
  }
  EXPECT_EQ(driver->BeatsFired(), 295);
}

TEST_F(FxManagerTest, ReducedFlashingKeepsTheBeatsWithoutTheChromaticPulse) {
  SettingsStore store("");
  Settings::SetCurrent(&store);
  Settings::SetInt(ComfortOptions::kReduceFlashingKey, 1);
  level->beatTime = 0.5f;
  level->timeRange = {2, 1000};
  driver->StartDance();
  const int64_t before = driver->BeatsFired();
  int pulses = 0;
  for (int frame = 1; frame <= 12; ++frame) {
    chromatic->ForceSetState(false);
    engine.Step(0.25f);
    pulses += chromatic->State() ? 1 : 0;
  }
  EXPECT_EQ(driver->BeatsFired() - before, 6);  // every half second, as without the setting
  EXPECT_EQ(pulses, 0);
  Settings::SetCurrent(nullptr);
}

TEST_F(FxManagerTest, SectionsFollowTheirBoundsAndRepeatAfterTheLastOne) {
  // Run time, then each sequence's timer and the section it stands in (-1: the one before the
  // active range, kept as it was).
  struct Row {
    float runTime;
    float cameraTimer;
    const char* camera;
    float danceTimer;
    int dance;
  };
  // Both section timers start on the first active frame, so at first they read run time minus
  // 1.75: run time 2.75 gives 1. The camera list is 3 s long and starts over at run time 5, where
  // 3.25 would be past its end; the dance list is 6 s long and starts over at 8. A restart sets
  // the timer to 0 and drops the 0.25 beyond the end.
  const Row rows[] = {
      {1.75f, 0, "F", 0, -1},       // before the active range
      {2.f, 0.25f, "A", 0.25f, 0},  // the first frame at or after its start
      {2.75f, 1.f, "B", 1.f, 0},    // a timer on a bound belongs to the later section
      {4.75f, 3.f, "B", 3.f, 0},    // the end of the last section matches nothing
      {5.f, 0, "A", 3.25f, 0},      // past it, the sequence starts over
      {5.75f, 0.75f, "A", 4.f, 1}, {7.75f, 2.75f, "B", 6.f, 1}, {8.f, 3.f, "B", 0, 0}, {8.25f, 0, "A", 0.25f, 0},
  };
  Start();
  // Sections are compared by address, so the level's list must not be changed while these pointers
  // are in use.
  const DanceData::DanceSection* dances[] = {&level->danceSections[0], &level->danceSections[1]};
  for (const Row& row : rows) {
    while (driver->Timer() < row.runTime) Frames(1);
    SCOPED_TRACE("run time " + std::to_string(row.runTime));
    EXPECT_EQ(driver->CameraSectionTimer(), row.cameraTimer);
    EXPECT_EQ(driver->ActiveCameraName(), row.camera);
    EXPECT_EQ(driver->DanceSectionTimer(), row.danceTimer);
    // Before the active range no dance section has been chosen yet, hence the null pointer.
    EXPECT_EQ(driver->CurDanceSection(), row.dance < 0 ? nullptr : dances[row.dance]);
  }
}

TEST_F(FxManagerTest, ACameraSectionChangeZeroesEveryPriorityAndIsAppliedOnce) {
  // A value other than 0 is needed first, otherwise the check after the section change would prove
  // nothing.
  for (auto& info : driver->cameraInfos) info.camera->SetPriority(10);
  Start();
  Frames(8);  // run time 2: section A
  for (auto& info : driver->cameraInfos) EXPECT_EQ(info.camera->Priority(), 0);
  EXPECT_EQ(driver->CurCameraSection(), &level->cameraSections[0]);
  auto enables = [&](size_t camera) { return CameraObject(camera).GetComponent<EnableCounter>()->enables; };
  const int enablesA = enables(2);
  const int enablesB = enables(3);
  // 11 is the most this check allows: the camera timer now stands at 3, and a twelfth frame would
  // start the sequence over and enable A once more.
  Frames(11);  // run time 4.75: through B's start to the end of the sequence
  EXPECT_EQ(driver->ActiveCameraName(), "B");
  EXPECT_EQ(enables(2), enablesA) << "A is not applied again, not even on the bound where B begins";
  EXPECT_EQ(enables(3), enablesB + 1);
}

TEST_F(FxManagerTest, AFrameLandingOnABoundAppliesOnlyTheSectionThatStartsThere) {
  engine.Step(1);
  driver->StartDance();
  // Taken after StartDance, which switches cameras itself, so that the comparison covers just the
  // two frames below.
  const int enablesA = CameraObject(2).GetComponent<EnableCounter>()->enables;
  // At 1 s a frame, this one reaches run time 1, still before the active range. The next one adds
  // a whole second to the camera timer, taking it from 0 to 1 without a frame inside A.
  engine.Step(1);
  engine.Step(1);  // run time 2, camera timer 1: the bound between A and B
  EXPECT_EQ(driver->ActiveCameraName(), "B");
  EXPECT_EQ(CameraObject(2).GetComponent<EnableCounter>()->enables, enablesA) << "A ends where B begins";
}

TEST_F(FxManagerTest, StoppedCameraSwitchingHoldsTheCameraSequenceWhileDancesGoOn) {
  Start();
  Frames(9);  // run time 2.25: camera timer 0.5 in A
  driver->StopSwitchCamera(true);
  Frames(8);  // run time 4.25
  EXPECT_EQ(driver->ActiveCameraName(), "A");
  EXPECT_EQ(driver->CameraSectionTimer(), 0.5f);
  // The dance timer went on through the 8 frames, from 0.5 to 2.5, while the camera timer stood
  // still.
  EXPECT_EQ(driver->DanceSectionTimer(), 2.5f);
  // Releasing the hold does not catch up on the 2 s missed: the next frames bring the camera timer
  // to 0.75 and then to 1, where B begins.
  driver->StopSwitchCamera(false);
  Frames(1);
  EXPECT_EQ(driver->CameraSectionTimer(), 0.75f) << "resumes where it stood";
  EXPECT_EQ(driver->ActiveCameraName(), "A");
  Frames(1);
  EXPECT_EQ(driver->ActiveCameraName(), "B") << "switches at its next section change";
}

TEST_F(FxManagerTest, ActiveCameraNameActivatesOnlyTheFirstCameraOfThatName) {
  struct Case {
    const char* name;
    std::vector<bool> active;
  };
  // A name that matches no camera still deactivates them all, and is still reported as the active
  // name.
  const Case cases[] = {
      {"F", {false, true, false, false, false, false, false}},
      {"Success", {false, false, false, false, true, false, false}},
      {"success", {false, false, false, false, false, false, false}},  // exact match only
      {"", {false, false, false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    driver->SetActiveCameraName(c.name);
    EXPECT_EQ(driver->ActiveCameraName(), c.name);
    EXPECT_EQ(CamerasActive(), c.active);
  }
  driver->SetActiveCameraName("M");
  const int enables = CameraObject(0).GetComponent<EnableCounter>()->enables;
  driver->SetActiveCameraName("M");
  EXPECT_EQ(CameraObject(0).GetComponent<EnableCounter>()->enables, enables + 1)
      << "writing the active name again deactivates and reactivates it";
  driver->ReturnToMenu();
  EXPECT_EQ(driver->ActiveCameraName(), "M");
}

TEST_F(FxManagerTest, ReducedMotionTurnsTheMainCamerasCutsIntoCrossFades) {
  SettingsStore store("");
  Settings::SetCurrent(&store);
  SceneObject& main = engine.CreateObject("Main Camera");
  CameraManager& cameras = engine.CreateObject("Camera Manager").AddComponent<CameraManager>();
  cameras.main = &main.AddComponent<Camera>();
  CameraBrain& brain = main.AddComponent<CameraBrain>();
  for (int reduce : {1, 0, 1}) {
    Settings::SetInt(ComfortOptions::kReduceMotionKey, reduce);
    driver->SetActiveCameraName("F");
    EXPECT_EQ(brain.cutFadeSeconds, reduce ? FxManager::kCutFadeSeconds : 0) << "the setting is read at each cut";
  }
  Settings::SetCurrent(nullptr);
}

TEST_F(FxManagerTest, StartDanceKeepsTheRunTimeAndStopSectionResetsIt) {
  Start();
  Frames(14);  // run time 3.5
  driver->StartDance();
  // A restart zeroes the beat and dance timers but keeps the run time and the camera sequence.
  // After 14 frames the camera timer is 3.5 - 1.75 = 1.75, inside B's range (1, 3).
  EXPECT_EQ(driver->Timer(), 3.5f);
  EXPECT_EQ(driver->BeatTimer(), 0.f);
  EXPECT_EQ(driver->DanceSectionTimer(), 0.f);
  EXPECT_EQ(driver->CameraSectionTimer(), 1.75f);
  EXPECT_EQ(driver->ActiveCameraName(), "F");
  driver->StopSection();
  EXPECT_FALSE(driver->IsRunning());
  EXPECT_EQ(driver->Timer(), 0.f);
  EXPECT_EQ(driver->CameraSectionTimer(), 1.75f) << "the camera sequence keeps its place";
  // Because the camera sequence outlives StopSection, a test that makes several runs has to
  // measure camera time as a difference.
  EXPECT_EQ(driver->CurCameraSection(), &level->cameraSections[1]);
  EXPECT_FALSE(driver->AuMusic());
}

TEST_F(FxManagerTest, StartDanceStopsTheMusicStillPlayingBeforeStartingItAgain) {
  Start();
  Frames(2);
  driver->StartDance();
  ASSERT_TRUE(driver->AuMusic());
  EXPECT_TRUE(driver->AuMusic()->IsPlaying());
  Frames(1);
  // Counts over the whole audio center instead of asking the driver's player, since an old player
  // left running would be invisible through AuMusic. Entries in the list may be null.
  int playing = 0;
  for (const auto& unit : center->AudioUnits()) playing += unit && unit->IsPlaying();
  EXPECT_EQ(playing, 1) << "the old player was stopped first";
}

TEST_F(FxManagerTest, TheEndOfARunStopsOnlyThePlayerThatStillCarriesTheMusic) {
  for (bool recycle : {true, false}) {
    SCOPED_TRACE(recycle ? "players recycled" : "players destroyed");
    center->enableRecycle = recycle;
    // The music lasts 1 s, so the 2 s of frames below outlive it while the run itself is still
    // going.
    level->music = Definition(1.f);
    // The previous round ended through Fail, whose time is still in the run timer; without this
    // reset the new run would end on its first frame.
    driver->StopSection();
    Start();
    // With recycling off, this player is destroyed once the music ends, so the pointer is then
    // neither followed nor compared.
    AudioUnit* music = driver->AuMusic();
    Frames(8);  // the music has ended and its player is free
    AudioUnit* click = center->Play(Definition(5.f));
    ASSERT_TRUE(click);
    if (recycle) {
      EXPECT_EQ(click, music) << "the music's player serves the click";
    }
    // A Ref turns empty when its player is destroyed, so the check after the run can tell a
    // destroyed player from a stopped one before the raw pointer is used.
    Ref<AudioUnit> clickRef(click);
    // The driver may still remember the player that now carries the click, so ending the run must
    // stop it only if it still plays the level's music.
    driver->Fail();
    Frames(1);
    EXPECT_FALSE(driver->IsRunning());
    ASSERT_TRUE(clickRef);
    EXPECT_TRUE(click->IsPlaying()) << "a later sound on the reused player plays on";
    clickRef->Stop();
    Frames(2);
  }
}

// Markers of a window (0.9, 1.1), placed by hand; the grade table tells a centred marker (PERFECT)
// from one off centre (GOOD).
TEST_F(FxManagerTest, APressJudgesTheFirstMarkerOfItsSideStrictlyInsideItsWindow) {
  // The two ranges overlap: a marker at 1.0 lies in both and shows PERFECT, while 1.05 lies on the
  // end of the narrow one and shows GOOD.
  game->grade->gradeConfig->infos = {{Grade::Good, {0, 2}}, {Grade::Perfect, {0.95f, 1.05f}}};
  // This step comes before the markers exist: it subscribes the driver to the delegates used below
  // without moving the markers from their set positions.
  engine.Step(kDt);
  using Pos = DanceSheetData::PosType;
  struct Placed {
    Pos pos;
    float trailPercent;
  };
  const Placed placed[] = {
      {Pos::L, 0.5f},   // approaching
      {Pos::R, 1.1f},   // on the window's end: outside
      {Pos::L, 0.9f},   // on the window's start: outside
      {Pos::L, 1.0f},   // the first L inside: centred
      {Pos::L, 1.05f},  // inside too, but spawned later
      {Pos::R, 1.05f},  // the only R inside
  };
  std::vector<UITrailBeat*> markers;
  for (const Placed& p : placed) {
    SceneObject& object = engine.CreateObject("Marker", &area->Owner());
    object.AddComponent<LayoutRect>();
    object.AddComponent<TweenAlpha>();
    object.AddComponent<TweenScale>();
    UITrailBeat& marker = object.AddComponent<UITrailBeat>();
    marker.pos = p.pos;
    marker.trailPercent = p.trailPercent;
    // The order of this list decides which marker a press takes: of the two L markers inside the
    // window, the one added first wins.
    area->trailBeats.push_back(marker.RecordOf<UITrailBeat>());
    markers.push_back(&marker);
  }
  struct Press {
    bool left;
    const char* grade;  // empty: no grade shown
    int hits;
    std::vector<bool> hitted;
  };
  // No frame runs between the presses, so the markers stay where they were placed and a repeated
  // press meets the same one.
  const Press presses[] = {
      {true, "PERFECT", 1, {false, false, false, true, false, false}},
      // The hit marker is still in its window: it takes the press again, and counts nothing.
      {true, "PERFECT", 1, {false, false, false, true, false, false}},
      {false, "GOOD", 2, {false, false, false, true, false, true}},
      {false, "GOOD", 2, {false, false, false, true, false, true}},
  };
  for (const Press& press : presses) {
    // Cleared so that a grade left by the previous press cannot pass for this one.
    gradeText->SetText("");
    if (press.left) {
      // Goes through the page's delegate, so the driver's subscription is covered as well as its
      // judging.
      game->OnDanceButtonL();
    } else {
      game->OnDanceButtonR();
    }
    std::vector<bool> hitted;
    for (UITrailBeat* marker : markers) hitted.push_back(marker->Hitted());
    EXPECT_EQ(gradeText->Text(), press.grade);
    EXPECT_EQ(manager->BeatsHit, press.hits);
    EXPECT_EQ(hitted, press.hitted);
  }
  EXPECT_EQ(manager->BeatsMiss, 0);
}

TEST_F(FxManagerTest, APressWithNoMarkerInsideItsWindowDoesNothing) {
  engine.Step(kDt);
  SceneObject& object = engine.CreateObject("Marker", &area->Owner());
  UITrailBeat& marker = object.AddComponent<UITrailBeat>();
  // The marker is centred but on the right side, so a left press must pass it over.
  marker.pos = DanceSheetData::PosType::R;
  marker.trailPercent = 1.0f;
  area->trailBeats.push_back(marker.RecordOf<UITrailBeat>());
  gradeText->SetText("");
  driver->OnDanceButtonL();
  EXPECT_EQ(gradeText->Text(), "") << "no grade";
  EXPECT_EQ(manager->BeatsHit + manager->BeatsMiss, 0) << "neither a hit nor a miss";
  EXPECT_FALSE(marker.Hitted());
}

// One press pattern against two L markers inside their windows (the first centred: Perfect; the
// second later in its window: Good) and an R marker still approaching, judged in one mode.
struct PressPattern {
  Judging judging;
  const char* presses;  // 'L' and 'R', in order
  int hits;             // BeatsHit
  int perfect, good, strays;
  int combo;              // CurrentCombo after the last press
  const char* lastGrade;  // the grade word after the last press; empty: none shown by it
};

std::string PatternName(const PressPattern& p) {
  return std::string(p.judging == Judging::Precise ? "Precise_" : "Classic_") + p.presses;
}
void PrintTo(const PressPattern& p, std::ostream* os) { *os << PatternName(p); }

class FxManagerJudgingTest : public FxManagerTest, public ::testing::WithParamInterface<PressPattern> {};

TEST_P(FxManagerJudgingTest, APressPatternIsCountedByTheModesRules) {
  const PressPattern& p = GetParam();
  manager->judging = p.judging;
  game->grade->gradeConfig->infos = {{Grade::Good, {0, 2}}, {Grade::Perfect, {0.95f, 1.05f}}};
  engine.Step(kDt);
  using Pos = DanceSheetData::PosType;
  for (auto [pos, percent] : {std::pair{Pos::L, 1.0f}, std::pair{Pos::L, 1.05f}, std::pair{Pos::R, 0.5f}}) {
    SceneObject& object = engine.CreateObject("Marker", &area->Owner());
    object.AddComponent<LayoutRect>();
    object.AddComponent<TweenAlpha>();
    object.AddComponent<TweenScale>();
    UITrailBeat& marker = object.AddComponent<UITrailBeat>();
    marker.pos = pos;
    marker.trailPercent = percent;
    marker.trailTime = 2;
    area->trailBeats.push_back(marker.RecordOf<UITrailBeat>());
  }
  for (const char* c = p.presses; *c; ++c) {
    gradeText->SetText("");
    if (*c == 'L') {
      game->OnDanceButtonL();
    } else {
      game->OnDanceButtonR();
    }
  }
  EXPECT_EQ(manager->BeatsHit, p.hits);
  EXPECT_EQ(manager->BeatsMiss, 0) << "a stray is no miss of a marker";
  EXPECT_EQ(manager->tally.Count(Grade::Perfect), p.perfect);
  EXPECT_EQ(manager->tally.Count(Grade::Good), p.good);
  EXPECT_EQ(manager->tally.strays, p.strays);
  EXPECT_EQ(manager->CurrentCombo, p.combo);
  EXPECT_EQ(gradeText->Text(), p.lastGrade);
  ASSERT_EQ(manager->tally.presses.size(), static_cast<size_t>(p.perfect + p.good)) << "one dot per judged marker";
  // Offsets in seconds from the window's centre: the centred marker 0, the later one 0.05 x 2 s.
  if (p.perfect) {
    EXPECT_NEAR(manager->tally.presses[0].offset, 0.0f, 1e-6f);
  }
  if (p.good) {
    EXPECT_NEAR(manager->tally.presses[1].offset, 0.1f, 1e-6f);
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, FxManagerJudgingTest,
                         ::testing::Values(
                             // Classic: a hit marker still in its window takes every later press; a press on no marker
                             // is ignored, counted only as a stray for the breakdown, and breaks nothing.
                             PressPattern{Judging::Classic, "L", 1, 1, 0, 0, 1, "PERFECT"},
                             PressPattern{Judging::Classic, "LL", 1, 1, 0, 0, 1, "PERFECT"},
                             PressPattern{Judging::Classic, "LLL", 1, 1, 0, 0, 1, "PERFECT"},
                             PressPattern{Judging::Classic, "R", 0, 0, 0, 1, 0, ""},
                             PressPattern{Judging::Classic, "LRRL", 1, 1, 0, 2, 1, "PERFECT"},
                             // Precise: each press takes the first marker not yet hit; a press that finds none is a
                             // miss that breaks the combo and shows MISS.
                             PressPattern{Judging::Precise, "L", 1, 1, 0, 0, 1, "PERFECT"},
                             PressPattern{Judging::Precise, "LL", 2, 1, 1, 0, 2, "GOOD"},
                             PressPattern{Judging::Precise, "LLL", 2, 1, 1, 1, 0, "MISS"},
                             PressPattern{Judging::Precise, "R", 0, 0, 0, 1, 0, "MISS"},
                             PressPattern{Judging::Precise, "LRRL", 2, 1, 1, 2, 1, "GOOD"}),
                         [](const auto& param) { return PatternName(param.param); });

TEST_F(FxManagerTest, AnEmptySectionListLogsOneErrorPerActiveFrameAndSkipsThatFramesSectionWork) {
  struct Case {
    bool emptyCameras;
    bool stopSwitching;
    float cameraTimerAfter;
    float danceTimerAfter;
    size_t errors;
  };
  const Case cases[] = {
      {true, false, 0.75f, 0, 3},  // the dance step never runs
      {false, false, 0.75f, 0.75f, 3},
      {true, true, 0, 0.75f, 3},  // cameras held: the dance step reports its own list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.emptyCameras ? "no camera sections" : "no dance sections") +
                 (c.stopSwitching ? ", switching stopped" : ""));
    auto broken = std::make_shared<DanceData>(*level);
    if (c.emptyCameras) {
      broken->cameraSections.clear();
      if (c.stopSwitching) broken->danceSections.clear();
    } else {
      broken->danceSections.clear();
    }
    driver->StopSection();
    driver->StopSwitchCamera(c.stopSwitching);
    driver->danceData = broken;
    driver->StartDance();
    const float cameraBefore = driver->CameraSectionTimer();
    LogCapture log;
    Frames(7);  // run time 1.75: before the active range nothing is reported
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    Frames(3);
    EXPECT_EQ(log.Count(LogLevel::Error), c.errors);
    EXPECT_EQ(driver->CameraSectionTimer() - cameraBefore, c.cameraTimerAfter);
    EXPECT_EQ(driver->DanceSectionTimer(), c.danceTimerAfter);
    EXPECT_TRUE(driver->IsRunning());
    EXPECT_EQ(driver->BeatsFired(), 5) << "the beat step still ran: a beat every second frame";
  }
}

}  // namespace
}  // namespace procession

namespace procession {
namespace {

// The driver with its bearer team (a leader alone) and its coffin finale.
class FxManagerTeamTest : public FxManagerTest {
 protected:
  FxManagerTeamTest() {
    // The level's speed multiplies the speed of each section: 1 * 2 = 2 for the first and 1.5 * 2
    // = 3 for the second.
    level->danceSpeed = 2;
    Engine::BuildScope scope(engine);
    team = &engine.CreateObject("Team").AddComponent<FXCoffinTeam>();
    leader = &testing::AddCharacter(engine.CreateObject("Leader"));
    team->leader = leader;
    // The base fixture leaves the team and the finale unset, so its tests also show that the
    // driver runs without them.
    driver->coffinTeam = team;
    SceneObject& finale = engine.CreateObject("Finale");
    finale.AddComponent<TweenScale>();
    success = &finale.AddComponent<FXSuccess>();
    driver->fxSuccess = success;
  }

  FXCoffinTeam* team = nullptr;
  FXCharacter* leader = nullptr;
  FXSuccess* success = nullptr;
};

TEST_F(FxManagerTeamTest, TeamDancesZeroAtBaseSpeedOnEveryFrameBeforeTheActiveRangeThenTheSections) {
  Start();
  for (int frame = 0; frame < 7; ++frame) {  // run times 0.25 to 1.75
    // Written before each frame with values the driver would not choose, so that reading back 0
    // and 2 proves this frame wrote them again.
    leader->SetDance(3);
    leader->SetDanceSpeed(9);
    Frames(1);
    EXPECT_EQ(team->Dance(), 0);
    EXPECT_EQ(leader->Dance(), 0);
    EXPECT_EQ(leader->DanceSpeed(), 2);
  }
  Frames(1);  // 2 s: the first dance section, at its speed times the level's
  EXPECT_EQ(leader->Dance(), 1);
  EXPECT_EQ(leader->DanceSpeed(), 2);
  // A mark that no section uses: as long as it survives, the driver has not applied a dance again.
  leader->SetDance(3);
  Frames(14);  // 5.5 s: the section stays current and is not written again
  EXPECT_EQ(leader->Dance(), 3);
  Frames(1);  // 5.75 s, section time 4: the second section
  EXPECT_EQ(leader->Dance(), 2);
  EXPECT_EQ(leader->DanceSpeed(), 3);
  EXPECT_EQ(testing::LastTrigger(*leader), "Dance_2");
}

TEST_F(FxManagerTeamTest, EveryEndOfARunPlaysTheFinale) {
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failed" : "won");
    driver->StopSection();
    Start();
    if (fail) {
      driver->Fail();
    } else {
      // Brings the run to exactly 10 s, where it is still going, so in both rounds the single
      // frame below is the one that ends it.
      Frames(40);
    }
    // Neither calling Fail nor reaching the end of the range starts the finale by itself; it
    // begins on the frame that closes the run.
    EXPECT_EQ(success->RunningRoutineCount("Open_Coroutine"), 0);
    Frames(1);
    EXPECT_FALSE(driver->IsRunning());
    EXPECT_EQ(success->RunningRoutineCount("Open_Coroutine"), 1);
    EXPECT_TRUE(success->GetComponent<TweenScale>()->State());
    // Two seconds pass between the rounds, because the next one first expects to find no finale
    // routine running.
    Frames(8);
  }
}

}  // namespace
}  // namespace procession
