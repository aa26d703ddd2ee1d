#include "dance/beat_spawner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dance/fx_manager.h"
#include "dance/level_loader.h"
#include "dance/score.h"
#include "platform/core/log.h"
#include "platform/io/assets.h"
#include "support/dance_trail_fixture.h"

namespace procession {
namespace {

class BeatSpawnerTest : public testing::DanceTrailFixture {
 protected:
  BeatSpawnerTest() {
    Engine::BuildScope scope(engine);
    spawner = &engine.CreateObject("Beat Spawner").AddComponent<BeatSpawner>();
    spawner->area = area;
  }
  BeatSpawner* spawner = nullptr;
};

TEST_F(BeatSpawnerTest, EveryMarkerOfAThreeMinuteLevelIsBestPlacedAtItsTimeWithinOneStep) {
  // Eighth notes at 137 BPM with an irregular rest pattern: times that fall between steps.
  const double eighth = 60.0 / 137 / 2;
  // The first time is 8 * 0.219 = 1.75 s and the last is 821 * 0.219 = 179.78 s, since 821 % 7 is
  // 2 and so not a rest.
  for (int k = 8; k * eighth < 180; ++k)
    if (k % 7 != 3) spawner->markerTimes.push_back(static_cast<float>(k * eighth));
  area->SetTrailTime(1.3f);  // a lead of 1.3 s: no whole number of steps
  const double centre = (kWindow.x + kWindow.y) / 2.0;
  ASSERT_DOUBLE_EQ(spawner->Lead(), 1.3f * centre);

  // Steps of 1/1000 s, which no float holds exactly: summing them would drift by far more than a step.
  const double step = 0.001;
  engine.Step(step * 0.37);  // the run starts off the step grid
  spawner->Begin();
  const double start = engine.Now();
  size_t checked = 0;
  double worst = 0;
  // The limit of 182 s ends the loop when a marker never arrives, so the counts below fail instead
  // of the test hanging.
  while (checked < spawner->markerTimes.size() && engine.Now() - start < 182) {
    engine.Step(step);
    // Markers reach their centre in spawn order; each is read on the step it gets there, while its
    // visual still updates.
    while (checked < area->trailBeats.size() && area->trailBeats[checked]->trailPercent >= centre) {
      const UITrailBeat& beat = *area->trailBeats[checked];
      // Now minus start minus TrailTimer is the run time of the spawn. Adding trailTime * centre
      // gives the moment the marker passes the centre, without the overshoot of the step on which
      // it is read.
      const double bestPlaced = engine.Now() - start - beat.TrailTimer() + beat.trailTime * centre;
      const double error = std::abs(bestPlaced - spawner->markerTimes[checked]);
      worst = std::max(worst, error);
      ASSERT_LE(error, step) << "marker " << checked << " of time " << spawner->markerTimes[checked];
      ++checked;
    }
  }
  EXPECT_EQ(checked, spawner->markerTimes.size());
  EXPECT_EQ(spawner->Spawned(), spawner->markerTimes.size());
  EXPECT_GT(spawner->markerTimes.back(), 179.0f);
  // Rounding to the nearest step is off by half a step at most; the extra 2e-4 leaves room for
  // float rounding.
  EXPECT_LE(worst, step / 2 + 2e-4) << "spawned on the step nearest its moment";
}

// While a governor decides the scaled clock, a step may cover no scaled time or two steps of it;
// each marker then starts as far down its trail as it was late, so that it reaches its button's
// centre (by its timer and by its place on the trail) at its time, not within a step of it.
TEST_F(BeatSpawnerTest, UnderAGovernorEachMarkerStartsAsFarDownItsTrailAsItIsLate) {
  for (int k = 0; k < 60; ++k) spawner->markerTimes.push_back(static_cast<float>(1.7 + k * 0.3137));
  spawner->markerTimes.front() = 0.2f;  // due before the run starts
  area->SetTrailTime(1.3f);
  const double centre = (kWindow.x + kWindow.y) / 2.0;
  // Steps of 0, 1 and 2 steps of scaled time, in a pattern that is not a multiple of any marker gap.
  const double pattern[] = {1, 2, 0, 1, 1, 2, 0, 0, 2, 1, 2};
  size_t at = 0;
  engine.SetScaledClockGovernor([&](double real, double) { return pattern[at++ % std::size(pattern)] * real; });
  spawner->Begin();
  const double start = engine.Now();
  size_t checked = 0;
  double worst = 0;
  while (checked < spawner->markerTimes.size() && engine.Now() - start < 25) {
    engine.Step(kStep);
    const double now = engine.Now() - start;
    while (checked < area->trailBeats.size() && area->trailBeats[checked]->trailPercent >= centre) {
      const UITrailBeat& beat = *area->trailBeats[checked];
      const float time = spawner->markerTimes[checked];
      // Where it reaches its centre by its timer, and by how far down the trail it has moved.
      const double byTimer = now - beat.TrailTimer() + beat.trailTime * centre;
      const double travelled = -beat.Owner().LocalPosition().y / beat.speed;
      const double byPlace = now - travelled + beat.trailTime * centre;
      if (checked == 0) {
        EXPECT_NEAR(byTimer, 1.3 * centre, 1e-5) << "one due before the run starts where the run did";
      } else {
        worst = std::max({worst, std::abs(byTimer - time), std::abs(byPlace - time)});
      }
      ++checked;
    }
  }
  engine.SetScaledClockGovernor(nullptr);
  EXPECT_EQ(checked, spawner->markerTimes.size());
  EXPECT_LE(worst, 2e-5) << "placed by the part of a step it was late, not by the step";
}

TEST_F(BeatSpawnerTest, SidesComeFromTheSheetByMarkerIndexAndOverdueMarkersSpawnAtOnce) {
  auto sheet = std::make_shared<DanceSheetData>();
  // Three sides for five markers: the last two fall past the sheet and go on from its final L as
  // R, then L.
  sheet->beats = {{PosType::R}, {PosType::R}, {PosType::L}};
  spawner->sheet = sheet;
  spawner->markerTimes = {0.25f, 0.5f, 3, 3.5f, 4};  // the first two are due before the run starts
  spawner->Begin();
  engine.Step(kStep);
  EXPECT_EQ(spawner->Spawned(), 2u);
  Run(3);
  ASSERT_EQ(area->trailBeats.size(), 5u);
  const PosType expected[] = {PosType::R, PosType::R, PosType::L, PosType::R, PosType::L};  // then alternating
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(area->trailBeats[i]->pos, expected[i]) << i;
}

TEST_F(BeatSpawnerTest, SpawningStopsWithTheDriversRunAndWithStop) {
  spawner->markerTimes = {1, 2, 3};
  spawner->Begin();
  Run(0.5);
  EXPECT_EQ(spawner->Spawned(), 1u);
  spawner->Stop();
  Run(2);
  EXPECT_EQ(spawner->Spawned(), 1u);

  {
    Engine::BuildScope scope(engine);
    spawner->driver = &engine.CreateObject("FX Manager").AddComponent<FxManager>();  // idle: no run
  }
  // Begin starts the count afresh: it still stood at 1 after Stop.
  spawner->Begin();
  Run(1);
  EXPECT_FALSE(spawner->IsRunning());
  EXPECT_EQ(spawner->Spawned(), 0u) << "an idle driver ends the spawning before any marker";
}

TEST_F(BeatSpawnerTest, TheLeadFollowsTheAreasMarkerTemplateWhenItChanges) {
  area->SetTrailTime(2);
  // With a trail time of 2, the window (1.2, 1.4) gives 2 * 1.3 = 2.6 s and the default (0.9, 1.1)
  // gives 2 s.
  auto lead = [](Vec2 window) { return 2.0 * (static_cast<double>(window.x) + window.y) / 2; };
  EXPECT_DOUBLE_EQ(spawner->Lead(), lead(kWindow));

  engine.RegisterTemplate("Late Beat", [](SceneObject& root) {
    root.AddComponent<UITrailBeat>().buttonRange = {1.2f, 1.4f};
  });
  area->trailBeatPrefab = engine.LoadTemplate("Late Beat");
  EXPECT_DOUBLE_EQ(spawner->Lead(), lead({1.2f, 1.4f}));

  SceneObject& bare = engine.CreateObject("Bare marker");
  area->trailBeatPrefab = &bare;
  EXPECT_DOUBLE_EQ(spawner->Lead(), lead({0.9f, 1.1f})) << "a template without a trail beat: the default window";
  // The template pointer stays the same here, so a lead remembered per template would still give 2
  // s instead of 1.2 s.
  bare.AddComponent<UITrailBeat>().buttonRange = {0.5f, 0.7f};
  EXPECT_DOUBLE_EQ(spawner->Lead(), lead({0.5f, 0.7f})) << "a trail beat added later is found";
  area->trailBeatPrefab = nullptr;
  EXPECT_DOUBLE_EQ(spawner->Lead(), lead({0.9f, 1.1f}));
}

TEST_F(BeatSpawnerTest, ALevelGivesTheMarkersOfItsScoreWithTheSidesOfItsSheet) {
  SetAssetDirectory(PROCESSION_ASSET_DIR);
  auto levels = LevelLoader::LoadGameLevels();
  ASSERT_TRUE(levels && !levels->danceDatas.empty());
  const DanceData& level = *levels->danceDatas.back();
  ASSERT_TRUE(spawner->LoadLevel(level));
  auto score = Score::LoadGameScore(level.music->name);
  ASSERT_TRUE(score);
  EXPECT_EQ(spawner->markerTimes, score->MarkerTimes());
  ASSERT_TRUE(spawner->sheet);
  EXPECT_EQ(spawner->sheet->beats.size(), score->markers.size());

  LogCapture log;
  DanceData unknown = level;
  // The copied level shares its music object with the loaded one, so it gets a new object;
  // renaming the shared one would change the loaded level too.
  unknown.music = std::make_shared<AudioData>();
  unknown.music->name = "Nothing Composed";
  EXPECT_FALSE(spawner->LoadLevel(unknown));
  // The successful load above filled both members, so a failed load has to clear them, not just
  // leave them alone.
  EXPECT_TRUE(spawner->markerTimes.empty());
  EXPECT_FALSE(spawner->sheet);
  EXPECT_GE(log.Count(LogLevel::Error), 1u);
  SetAssetDirectory({});
}

}  // namespace
}  // namespace procession
