#include "dance/beat_spawner.h"

#include <algorithm>

#include "dance/fx_manager.h"
#include "dance/level_loader.h"
#include "dance/score.h"
#include "dance/ui_trail_beat.h"
#include "platform/core/log.h"

namespace procession {

bool BeatSpawner::LoadLevel(const DanceData& level) { return ReadLevel(level, markerTimes, sheet); }

bool BeatSpawner::ReadLevel(const DanceData& level, std::vector<float>& times, std::shared_ptr<DanceSheetData>& sheet) {
  times.clear();
  sheet = nullptr;
  const std::string music = level.music ? level.music->name : std::string();
  if (LevelLoader::IsSongMusic(music)) {
    // An imported song has no score: its sheet carries the times.
    std::shared_ptr<DanceSheetData> timed = LevelLoader::LoadLevelBeatSheet(level);
    if (!timed) return false;
    if (timed->times.size() != timed->beats.size()) {
      Log::Error("Beat sheet of the song " + music + ": gives no marker times");
      return false;
    }
    times = timed->times;
    sheet = std::move(timed);
    return true;
  }
  std::shared_ptr<Score> score = Score::LoadGameScore(music);
  std::shared_ptr<DanceSheetData> sides = LevelLoader::LoadLevelBeatSheet(level);
  if (!score || !sides) return false;
  if (sides->beats.size() != score->markers.size()) {
    Log::Error("Beat sheet " + Score::BeatSheetAssetFor(music) + ": holds " + std::to_string(sides->beats.size()) +
               " beats, expected the " + std::to_string(score->markers.size()) + " markers of its score");
    return false;
  }
  times = score->MarkerTimes();
  sheet = std::move(sides);
  return true;
}

void BeatSpawner::Begin() {
  runStart_ = Owner().GetEngine().Now();
  next_ = 0;
  running_ = true;
}

double BeatSpawner::RunTime() const { return running_ ? Owner().GetEngine().Now() - runStart_ : 0; }

const UITrailBeat* BeatSpawner::TemplateBeat() const {
  SceneObject* prefab = area->trailBeatPrefab.Get();
  // A template without a trail beat (or whose beat went) is looked at again, in case one is added.
  if (prefab != beatTemplate_.Get() || !templateBeat_) {
    beatTemplate_ = prefab;
    templateBeat_ = prefab ? prefab->GetComponent<UITrailBeat>() : nullptr;
  }
  return templateBeat_.Get();
}

double BeatSpawner::Lead() const {
  if (!area) return 0;
  Vec2 window{0.9f, 1.1f};
  if (const UITrailBeat* beat = TemplateBeat()) window = beat->buttonRange;
  return static_cast<double>(area->TrailTime()) * (static_cast<double>(window.x) + window.y) / 2;
}

void BeatSpawner::Update() {
  if (!running_ || !area) return;
  if (driver && !driver->IsRunning()) {
    running_ = false;
    return;
  }
  const Engine& engine = Owner().GetEngine();
  const double lead = Lead();
  const double now = engine.Now() - runStart_;
  if (engine.HasScaledClockGovernor()) {
    // While the run follows its music a step may cover no scaled time or two steps of it, so no
    // choice of step places a marker well: each is spawned on the first step at or past its moment
    // and starts as far down its trail as it is late, which puts it at its moment exactly. One due
    // before the run began starts where the run did, as on the frame clock.
    while (next_ < markerTimes.size() && markerTimes[next_] - lead <= now) {
      const double late = std::min(now, now - (markerTimes[next_] - lead));
      area->GenTrailBeat((sheet ? *sheet : noSheet_)[static_cast<int>(next_)], static_cast<float>(late));
      ++next_;
    }
    return;
  }
  // A marker spawned in this step starts counting in the next, so it is best placed its lead after
  // this step's moment; spawning once the moment is within half a step keeps the error under that.
  const double due = now + Time::Delta() * 0.5;
  while (next_ < markerTimes.size() && markerTimes[next_] - lead <= due) {
    area->GenTrailBeat((sheet ? *sheet : noSheet_)[static_cast<int>(next_)]);
    ++next_;
  }
}

}  // namespace procession
