/*
 * Plays the main scene by autoplay and checks what the recorder kept of it: the starting state,
 * the menu presses, the autoplay's own actions and the result. PlayFor seeds the engine, loads the
 * scene, starts the autoplay and runs it, then hands back the recording. One test stops in the
 * middle of a run, the other lets the run end so that the finished sink is called.
 */
#include "app/scenes/replay_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/scenes/main_scene/main_scene.h"
#include "dance/game_manager.h"
#include "support/scene_fixture.h"

namespace procession {
namespace {

class ReplayRecorderTest : public testing::SceneFixture {
 protected:
  const Replay& PlayFor(double seconds, float accuracy) {
    // Seeded before the scene loads, so the recording starts from a known random state.
    engine.RandomGen().Seed(3);
    EXPECT_TRUE(engine.LoadScene(GameManager::kMainScene));
    std::string error;
    EXPECT_TRUE(StartMainSceneAutoplay(engine, accuracy, 0, error)) << error;
    engine.Run(seconds);
    EXPECT_TRUE(ReplayRecorder::instance);
    return ReplayRecorder::instance->Recording();
  }
};

TEST_F(ReplayRecorderTest, NotesTheMenuPressesAsInputAndTheAutoplaysPressesDrawsAndGrades) {
  // Has the same seed and is never drawn from, so equal states show that the recorder took the
  // state before the scene's first draw.
  RandomGenerator seeded(3);
  const Replay& replay = PlayFor(20, 0.8f);
  EXPECT_EQ(replay.randomState, seeded.State());
  EXPECT_EQ(replay.realClock, 0.0);
  EXPECT_EQ(replay.step, Engine::kFixedStep);
  EXPECT_FALSE(ReplayRecorder::instance->IsFinished());
  // Play and the level entry: a press and a release each, posted by the walker 1 s and 2 s after its
  // first step (step 1) and delivered in the step after.
  ASSERT_GE(replay.events.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(replay.events[i].kind, ReplayEvent::Kind::Input) << i;
  EXPECT_EQ(replay.events[0].input.kind, InputEvent::Kind::PointerDown);
  EXPECT_EQ(replay.events[1].input.kind, InputEvent::Kind::PointerUp);
  // One second is 1024 steps: 1 + 1024 + 1 = 1026 for Play, and 1 + 2048 + 1 = 2050 for the level
  // entry, whose press also starts the run.
  EXPECT_EQ(replay.events[0].step, 1026u);
  EXPECT_EQ(replay.events[2].step, 2050u);
  EXPECT_EQ(replay.result.runStartStep, 2050u);
  auto count = [&](ReplayEvent::Kind kind) {
    return std::count_if(replay.events.begin(), replay.events.end(),
                         [kind](const ReplayEvent& e) { return e.kind == kind; });
  };
  EXPECT_GT(count(ReplayEvent::Kind::Left) + count(ReplayEvent::Kind::Right), 10);
  EXPECT_GT(count(ReplayEvent::Kind::Draws), 5);  // the autoplay's aim at 0.8 is drawn
  // Every judged press came from one of the autoplay's, in step order and graded.
  ASSERT_FALSE(replay.result.presses.empty());
  for (const ReplayPress& p : replay.result.presses) {
    EXPECT_GT(p.step, replay.result.runStartStep);
    EXPECT_GT(p.placement, 0.0f);
    EXPECT_LT(p.placement, 2.0f);
  }
}

TEST_F(ReplayRecorderTest, AFinishedRunHandsItsReplayOnceWithTheResultTexts) {
  int finished = 0;
  std::string rank;
  // Set before PlayFor, since the run ends inside that call. The lambda holds references to this
  // test's locals, so the sink is cleared again before they go.
  ReplayRecorder::SetFinishedSink([&](const Replay& replay) {
    ++finished;
    rank = replay.result.texts[2];
  });
  const Replay& replay = PlayFor(MainSceneAutoplaySeconds(0, 1), 1);
  ReplayRecorder::SetFinishedSink(nullptr);
  EXPECT_TRUE(ReplayRecorder::instance->IsFinished());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(rank, "S");
  EXPECT_TRUE(replay.result.success);
  EXPECT_EQ(replay.result.texts[0], "laid to rest");
  EXPECT_GT(replay.result.runEndStep, replay.result.runStartStep);
  uint64_t hash = 0;
  std::string error;
  ASSERT_TRUE(LevelFilesHash(0, hash, error)) << error;
  // The replay carries the hash of the level's files, which ties it to the content it was played
  // on.
  EXPECT_EQ(replay.levelHash, hash);
  EXPECT_EQ(replay.levelPlace, 0);
}

}  // namespace
}  // namespace procession
