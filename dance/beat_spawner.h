#pragma once
// Spawns the level's beat markers so that each is best placed at its marker time: the marker of time
// T is spawned the area's travel time × the centre of its button window before T. Times count from
// the run's start on the engine's scaled clock, never from summed frame times, so the last marker of
// a long level is as exact as the first. On the frame clock a marker is spawned on the step nearest
// its moment; while the music governs the clock, on the first step past it, as far down its trail
// as it is late.
#include <memory>
#include <vector>

#include "dance/dance_data.h"
#include "dance/dance_sheet_data.h"
#include "dance/ui_dance_button_area.h"
#include "dance/ui_trail_beat.h"
#include "platform/core/engine.h"
#include "platform/core/ref.h"

namespace procession {

class FxManager;

class BeatSpawner : public Component {
 public:
  Ref<UIDanceButtonArea> area;
  // The side of each marker, by marker index; without one, sides alternate as past an empty sheet.
  std::shared_ptr<DanceSheetData> sheet;
  std::vector<float> markerTimes;  // seconds of run time, ascending
  // When set, spawning stops once this driver is no longer running (the run ended or failed).
  Ref<FxManager> driver;

  // Takes the marker times from the score of the level's music and the sides from the beat sheet the
  // build made of it; an imported song's times and sides both from its timed sheet. False, with the loaders' lines,
  // when either is missing or refused; the spawner then holds no markers.
  bool LoadLevel(const DanceData& level);
  // What LoadLevel would take, read into `times` and `sheet` and not into a spawner: a level's
  // markers can be read ahead of its run and handed over when it starts.
  static bool ReadLevel(const DanceData& level, std::vector<float>& times, std::shared_ptr<DanceSheetData>& sheet);
  // Starts a run at the present moment of the scaled clock: markers are spawned from the first one.
  // Call it where the run's music starts, after FxManager::StartDance when `driver` is set.
  void Begin();
  // Spawns no further markers.
  void Stop() { running_ = false; }

  bool IsRunning() const { return running_; }
  // Seconds of run time since Begin.
  double RunTime() const;
  // The number of markers spawned since Begin.
  size_t Spawned() const { return next_; }
  // How long before its time a marker is spawned: travel time × the centre of the template's window.
  double Lead() const;

  void Update() override;

 private:
  // The marker template's trail beat, looked up again only when the area's template changes.
  const UITrailBeat* TemplateBeat() const;

  mutable Ref<SceneObject> beatTemplate_;
  mutable Ref<UITrailBeat> templateBeat_;
  double runStart_ = 0;
  size_t next_ = 0;
  bool running_ = false;
  DanceSheetData noSheet_;
};

}  // namespace procession
