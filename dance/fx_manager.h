#pragma once
// The dance run driver. Once a run is started it advances on scaled game time every frame: it
// counts the run time and ends the run after the level's time range, fires a beat at the level's
// beat interval, and inside the active range steps through the level's camera sections (switching
// the active virtual camera) and dance sections. It owns the level's music while the run lasts,
// picks the active virtual camera by name for everyone, and judges presses of the dance buttons
// against the markers on the two trails.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dance/dance_data.h"
#include "dance/dance_sheet_data.h"
#include "platform/audio/music_clock.h"
#include "platform/canvas/vcam.h"
#include "platform/core/engine.h"
#include "sound/audio_unit.h"
#include "team/fx_coffin_team.h"
#include "team/fx_success.h"
#include "tween/tween_post_process_volume_weight.h"

namespace procession {

class FxManager : public Component {
 public:
  // One virtual camera the driver may activate, with its name (matched exactly).
  struct CameraInfo {
    Ref<VirtualCamera> camera;
    std::string name;
  };

  // Run time a failed run is pushed to; a run that ends at or beyond it counts as failed.
  static constexpr float kFailTime = 9999;
  // Real seconds a camera cut takes as a cross-fade with ReduceMotion on: long enough to read as a
  // dissolve, not a flicker, and shorter than a beat of the fastest level (0.417 s), so the picture
  // is steady again before the next beat.
  static constexpr float kCutFadeSeconds = 0.3f;

  // The live driver: the last one created; empty once it is destroyed.
  static inline Ref<FxManager> instance;

  // The level being played. The scene assigns a default level, read before any run has started.
  std::shared_ptr<DanceData> danceData;
  Ref<TweenPostProcessVolumeWeight> chromaticHit;  // pulsed on every beat
  Ref<FXCoffinTeam> coffinTeam;                    // told the dance and its speed
  std::vector<CameraInfo> cameraInfos;
  Ref<FXSuccess> fxSuccess;  // the coffin finale, played at the end of every run
  // Seconds the run's clock keeps behind the music heard: the player's audio offset. A press made
  // this long after a note is judged on it exactly.
  float audioOffset = 0;

  // The name last written; writing deactivates every listed camera's object, then activates the
  // first one with that name (none when no entry has it). With ReduceMotion on, the main camera's
  // brain cross-fades the cut (kCutFadeSeconds); off, it cuts.
  const std::string& ActiveCameraName() const { return activeCameraName_; }
  void SetActiveCameraName(std::string name);

  void StartDance();
  void StopSection();
  // Pushes the run time to kFailTime; the next frame of a run ends it as failed.
  void Fail() { timer_ = kFailTime; }
  void StopSwitchCamera(bool isStop) { isStopSwitchCamera_ = isStop; }
  void ReturnToMenu() { SetActiveCameraName("M"); }
  void Success(bool success);
  void Beat();
  // Raised for every press that judges a marker, after its grade is shown: the marker's place in the
  // dance button area's list and its placement in its window (UITrailBeat::ButtonPercent).
  Delegate<size_t, float> PressJudged;

  // Judge a press: the first marker of that side inside its button window, in spawn order.
  void OnDanceButtonL();
  void OnDanceButtonR();
  // Recomputes the section ranges of the level held, as the level's own command does.
  void UpdateSectionRange();

  // The run's state, shown read-only to authors.
  float Timer() const { return timer_; }
  // Time since the last beat was due: the overshoot past it is carried, not dropped.
  float BeatTimer() const { return beatTimer_; }
  // Beats fired since StartDance.
  int64_t BeatsFired() const { return beatsFired_; }
  float BeatMultiplier() const { return beatMultiplier_; }
  float DanceSectionTimer() const { return danceSectionTimer_; }
  float CameraSectionTimer() const { return cameraSectionTimer_; }
  const DanceData::DanceSection* CurDanceSection() const { return curDanceSection_.get(); }
  const DanceData::CameraSection* CurCameraSection() const { return curCameraSection_.get(); }
  bool IsStopSwitchCamera() const { return isStopSwitchCamera_; }
  bool IsRunning() const { return isRunning_; }
  // The player of the level's music while a run lasts; empty otherwise.
  AudioUnit* AuMusic() const { return auMusic_.Get(); }
  // The clock the run follows while its music plays: the engine's scaled clock keeps to the music
  // as heard (see MusicClock). Null before the first run.
  const MusicClock* RunClock() const { return clock_.clock.get(); }

  void OnCreate() override;
  void OnFirstFrame() override;
  void Update() override;

 private:
  void Judge(DanceSheetData::Beat::PosType side);
  void StopMusic();

  // Made at the first run, on the driver's engine; a copy of the driver starts without one.
  struct OwnClock {
    std::unique_ptr<MusicClock> clock;
    OwnClock() = default;
    OwnClock(const OwnClock&) {}
    OwnClock& operator=(const OwnClock&) { return *this; }
  };
  OwnClock clock_;
  Ref<AudioUnit> auMusic_;
  int auMusicId_ = -1;  // the id given to auMusic_ at the start; a player carrying another is not ours
  float timer_ = 0;
  float beatTimer_ = 0;
  // Run time since StartDance and the beats fired in it: beat k is due at k × the interval, so the
  // beats keep to the music however the steps fall.
  double beatClock_ = 0;
  int64_t beatsFired_ = 0;
  float beatMultiplier_ = 1;
  float danceSectionTimer_ = 0;
  float cameraSectionTimer_ = 0;
  // The current sections share ownership of their level, so identity survives a change of level.
  std::shared_ptr<const DanceData::DanceSection> curDanceSection_;
  std::shared_ptr<const DanceData::CameraSection> curCameraSection_;
  bool isStopSwitchCamera_ = false;
  std::string activeCameraName_;
  bool isRunning_ = false;
};

}  // namespace procession
