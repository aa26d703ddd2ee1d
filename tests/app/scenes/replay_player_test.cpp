#include "app/scenes/replay_player.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/audio/application.h"
#include "support/engine_fixture.h"

namespace procession {
namespace {

class ReplayPlayerTest : public testing::EngineFixture {
 protected:
  static ReplayEvent Input(uint32_t step, double time, int key) {
    ReplayEvent e;
    e.step = step;
    e.input.kind = InputEvent::Kind::KeyDown;
    e.input.time = time;
    e.input.key = key;
    return e;
  }
};

// Posted all at once, an event stamped early would be delivered in the first step; a replay must
// deliver it in the step it was delivered in when recorded.
TEST_F(ReplayPlayerTest, DeliversEveryInputEventInItsOwnStepWhateverItsTimeStamp) {
  std::vector<std::pair<uint64_t, int>> delivered;
  engine.AddInputObserver([&](const InputEvent& e) { delivered.emplace_back(engine.FrameCount(), e.key); });
  auto replay = std::make_shared<Replay>();
  replay->events = {Input(1, 0, 1), Input(4, 0, 2), Input(4, 3.5 * Engine::kFixedStep, 3), Input(6, 0, 4)};
  ReplayPlayer& player = ReplayPlayer::Start(engine, replay);
  engine.Run(5 * Engine::kFixedStep);
  EXPECT_FALSE(player.IsDone());
  engine.Step();
  EXPECT_EQ(delivered, (std::vector<std::pair<uint64_t, int>>{{1, 1}, {4, 2}, {4, 3}, {6, 4}}));
  EXPECT_TRUE(player.IsDone());
}

TEST_F(ReplayPlayerTest, TakesTheAutoplaysDrawsAndMakesThePausesAtTheirSteps) {
  auto replay = std::make_shared<Replay>();
  ReplayEvent draws;
  draws.kind = ReplayEvent::Kind::Draws;
  draws.step = 2;
  draws.count = 3;
  ReplayEvent pause;
  pause.kind = ReplayEvent::Kind::Pause;
  pause.step = 3;
  pause.count = 1;
  replay->events = {draws, pause};
  const uint64_t start = engine.RandomGen().Draws();
  ReplayPlayer::Start(engine, replay);
  engine.Step();
  EXPECT_EQ(engine.RandomGen().Draws(), start);
  EXPECT_FALSE(Application::Paused());
  engine.Step();
  EXPECT_EQ(engine.RandomGen().Draws(), start + 3);
  // Made at the end of step 2, so that step 3 is the first one paused.
  EXPECT_TRUE(Application::Paused());
  EXPECT_EQ(engine.TimeScale(), 0.0f);
  Application::SetPaused(false);
}

}  // namespace
}  // namespace procession
