/*
 * Plays a stored replay inside the engine and checks the watch from start to end. Request only
 * hands the replay over; BetweenFrames starts the watch or refuses it, and Leave or the Escape key
 * ends it. The cases look at the run's result, the live input held back, the steps taken ahead of
 * the run and the player's own settings store, which must be current again afterwards.
 */
#include "app/replay_watch.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "app/scenes/dance_autoplay.h"
#include "app/scenes/replay_player.h"
#include "app/scenes/replay_recorder.h"
#include "dance/fx_manager.h"
#include "platform/canvas/pointer.h"
#include "platform/io/settings.h"
#include "support/scene_fixture.h"

namespace procession {
namespace {

// The stored replay the headless runner's tests play too.
std::shared_ptr<Replay> StoredReplay() {
  // Each call reads the file anew, so a test may alter its replay without affecting another.
  const std::string path = std::string(PROCESSION_TEST_DATA) + "/replays/lantern_walk.replay";
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto replay = std::make_shared<Replay>();
  std::string error;
  EXPECT_TRUE(ReadReplay(bytes, path, *replay, error)) << error;
  return replay;
}

class ReplayWatchTest : public testing::SceneFixture {
 protected:
  ReplayWatchTest() : SceneFixture("procession-watch") {}
  void TearDown() override {
    // The watch is static state and would outlast this test's engine; a test that has already left
    // it skips this.
    if (ReplayWatch::IsWatching()) ReplayWatch::Leave(engine);
  }
  static InputEvent Key(int key) {
    InputEvent e;
    e.kind = InputEvent::Kind::KeyDown;
    e.key = key;
    return e;
  }
};

TEST_F(ReplayWatchTest, AWatchPlaysTheRunInTheSceneToTheSameResultWithoutTouchingThePlayersSettings) {
  SettingsStore* own = Settings::ChosenCurrent();
  ASSERT_NE(own, nullptr);
  const std::shared_ptr<Replay> replay = StoredReplay();
  ReplayWatch::Request(replay);
  EXPECT_FALSE(ReplayWatch::IsWatching());  // between frames only
  ReplayWatch::BetweenFrames(engine);
  ASSERT_TRUE(ReplayWatch::IsWatching());
  // The menus before the run are stepped at once, up to 2.5 s before the run; this replay's run
  // began 2 s after its load, so nothing is.
  EXPECT_EQ(engine.RealNow(), replay->realClock);
  EXPECT_TRUE(Settings::Current().Path().empty());
  // Steps times step length gives seconds: at 1/1024 s, an end at step 61440 would be 60 s. The
  // extra 2.5 s run on past the end, and the replay's own step length keeps the steps matching.
  engine.Run(static_cast<double>(replay->result.runEndStep) * replay->step + 2.5, replay->step);
  std::ostringstream texts;
  ASSERT_TRUE(WriteDanceRunResult(texts));
  EXPECT_EQ(texts.str(),
            "title: laid to rest\ndescription: a funeral to remember\nrank: B\ncombo: 78 COMBO\nhit: 87.67% Hit\n");
  ASSERT_TRUE(ReplayRecorder::instance && ReplayRecorder::instance->IsFinished());
  EXPECT_EQ(FirstReplayDifference(*replay, ReplayRecorder::instance->Recording().result), "");
  ReplayWatch::Leave(engine);
  EXPECT_FALSE(ReplayWatch::IsWatching());
  EXPECT_EQ(Settings::ChosenCurrent(), own);
  // A new store is read from the settings file, so this checks what reached the disk.
  EXPECT_FALSE(SettingsStore(SettingsFile()).HasInt(GameManager::kLevelKey));  // the won run stored nothing
}

TEST_F(ReplayWatchTest, LiveInputIsHeldBackWhileTheRunLastsAndEscapeLeavesToAFreshMenu) {
  ReplayWatch::Request(StoredReplay());
  ReplayWatch::BetweenFrames(engine);
  ASSERT_TRUE(ReplayWatch::IsWatching());
  std::vector<InputEvent> events = {Key('f'), InputEvent{}};
  ReplayWatch::FilterLiveInput(engine, events);
  EXPECT_TRUE(events.empty());
  // Escape ends the watch, yet it and the key before it are both removed from the list.
  events = {Key('j'), Key(keys::kEscape)};
  ReplayWatch::FilterLiveInput(engine, events);
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(ReplayWatch::IsWatching());
  engine.Step();
  bool playerLeft = true;
  for (const auto& root : engine.Roots()) playerLeft &= root->GetComponent<ReplayPlayer>() == nullptr;
  EXPECT_TRUE(playerLeft);
  // Not watching, input passes untouched.
  events = {Key('f')};
  ReplayWatch::FilterLiveInput(engine, events);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(ReplayWatchTest, TheMenusBeforeTheRunAreSteppedAtOnceUpToAMomentBeforeIt) {
  const std::shared_ptr<Replay> replay = StoredReplay();
  // As if the player had lingered 10 s longer at the start: every step of the replay comes later.
  constexpr uint32_t kLinger = 10 * 1024;
  // Step and input time must move together: 10240 steps are 10 s at 1/1024 s a step.
  for (ReplayEvent& e : replay->events) {
    e.step += kLinger;
    if (e.kind == ReplayEvent::Kind::Input) e.input.time += kLinger * replay->step;
  }
  replay->result.runStartStep += kLinger;
  ReplayWatch::Request(replay);
  ReplayWatch::BetweenFrames(engine);
  ASSERT_TRUE(ReplayWatch::IsWatching());
  // 2.5 s are 2560 steps, so a run starting at step 12288 would leave the engine at frame 9728,
  // with the run not yet begun.
  EXPECT_EQ(engine.FrameCount(), replay->result.runStartStep - static_cast<uint64_t>(2.5 * 1024));
  EXPECT_FALSE(FxManager::instance->IsRunning());
  engine.Run(2.5);
  EXPECT_TRUE(FxManager::instance->IsRunning());
}

TEST_F(ReplayWatchTest, AReplayOfOtherLevelFilesIsNotWatched) {
  const std::shared_ptr<Replay> replay = StoredReplay();
  // Flipping one bit makes the hash differ whatever its value was.
  replay->levelHash ^= 1;
  LogCapture log;
  ReplayWatch::Request(replay);
  ReplayWatch::BetweenFrames(engine);
  EXPECT_FALSE(ReplayWatch::IsWatching());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

}  // namespace
}  // namespace procession
