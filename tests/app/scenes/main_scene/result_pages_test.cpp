#include <gtest/gtest.h>

#include <string>

#include "app/replay_watch.h"
#include "app/scenes/dance_autoplay.h"
#include "app/scenes/main_scene/main_scene.h"
#include "app/scenes/main_scene/main_scene_parts.h"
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
  ReplayWatch::Leave(engine);
}

}  // namespace
}  // namespace procession
