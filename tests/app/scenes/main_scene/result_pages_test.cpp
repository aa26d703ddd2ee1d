#include <gtest/gtest.h>

#include <string>

#include "app/replay_watch.h"
#include "app/scenes/dance_autoplay.h"
#include "app/scenes/main_scene/main_scene.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/replay_player.h"
#include "app/scenes/replay_recorder.h"
#include "support/scene_fixture.h"

namespace procession {
namespace {

using MainSceneResultPagesTest = testing::SceneFixture;

TEST_F(MainSceneResultPagesTest, WatchOnTheResultPageWatchesTheRunJustPlayed) {
  engine.RandomGen().Seed(2);
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  std::string error;
  ASSERT_TRUE(StartMainSceneAutoplay(engine, 0.3f, 0, error)) << error;
  engine.Run(MainSceneAutoplaySeconds(0, 1));
  ASSERT_TRUE(ReplayRecorder::instance && ReplayRecorder::instance->IsFinished());
  const Replay played = ReplayRecorder::instance->Recording();
  Click("Page Success/" + std::string(main_scene::kWatchButton));
  engine.Step();
  EXPECT_FALSE(ReplayWatch::IsWatching());  // asked for; it starts between frames
  ReplayWatch::BetweenFrames(engine);
  ASSERT_TRUE(ReplayWatch::IsWatching());
  EXPECT_EQ(engine.RealNow(), played.realClock);
  ASSERT_TRUE(ReplayPlayer::instance);
  const std::shared_ptr<const Replay> watched = ReplayPlayer::instance->replay;
  EXPECT_EQ(*watched, played);

  // Watched again from the watched run's own result page: the same replay, not the watched run's
  // recording, which holds none of the autoplay's events.
  engine.Run(static_cast<double>(played.result.runEndStep) * played.step + 2.5);
  Click("Page Success/" + std::string(main_scene::kWatchButton));
  engine.Step();
  ReplayWatch::BetweenFrames(engine);
  ASSERT_TRUE(ReplayPlayer::instance);
  EXPECT_EQ(ReplayPlayer::instance->replay, watched);
  ReplayWatch::Leave(engine);
}

}  // namespace
}  // namespace procession
