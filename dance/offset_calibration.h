#pragma once
// Finds a player's timing offset from taps on a steady beat, for a calibration page. Begin starts a
// beat every beatTime seconds (100 a minute) on the scaled clock: in the audio step a click sounds
// on it, in the visual step the page flashes a marker on onBeat, with no sound. The player taps on
// what they hear or see; each tap belongs to the beat after the previous tap's by the whole number
// of beats between them (the first tap to the first beat), so an offset of up to half a beat either
// way, and a missed beat, read right. After `tapsNeeded` taps: the median of the taps' offsets from
// their beats, the taps more than keepWithin from it left out, and with at least minKept left the
// offset is their mean (Found); with fewer the page asks again (AskAgain) and Begin starts over.
// A beat's moment is when it is heard: its click's start plus the frames then still between the
// mixer and the listener, the part of the delay the run's clock already allows for.
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/events.h"
#include "sound/audio_data.h"

namespace procession {

class OffsetCalibration : public Component {
 public:
  enum class Kind { Audio, Visual };
  enum class State { Idle, Listening, Found, AskAgain };
  struct Result {
    State state = State::AskAgain;
    double offset = 0;       // seconds, late positive; meaningful when Found
    std::vector<bool> kept;  // per tap: within keepWithin of the median
  };

  float beatTime = 0.6f;  // 100 beats a minute
  int tapsNeeded = 16;
  float keepWithin = 0.12f;
  int minKept = 10;
  std::shared_ptr<AudioData> click;  // sounded on every beat of the audio step
  InspectorEvent onBeat;             // every beat, both steps
  InspectorEvent onFinished;         // once the taps are in: Found or AskAgain

  // Starts (or starts over) a step: the first beat one beat time from now, no taps.
  void Begin(Kind kind);
  void Stop() { state_ = State::Idle; }
  // A tap now, or at `scaledSeconds` of the scaled clock (an input's own moment). Ignored unless
  // listening, before Begin's moment, and when it is on the same beat as the tap before.
  void Tap();
  void TapAt(double scaledSeconds);

  State GetState() const { return state_; }
  Kind GetKind() const { return kind_; }
  // The offset found, in seconds and in whole milliseconds (rounded); 0 unless Found.
  double Offset() const { return state_ == State::Found ? result_.offset : 0; }
  int OffsetMs() const;
  // Every tap's offset from its beat, in seconds (early negative), in tap order, and whether each
  // was kept: the dots on the page's line.
  const std::vector<double>& TapOffsets() const { return offsets_; }
  const std::vector<bool>& Kept() const { return result_.kept; }
  size_t TapCount() const { return offsets_.size(); }
  // When beat k (from 0) is due to sound, on the scaled clock.
  double BeatDueAt(size_t k) const { return start_ + static_cast<double>(k + 1) * beatTime; }
  // When beat k is heard, on the scaled clock; known once it has sounded.
  bool BeatHeardAt(size_t k, double& seconds) const;
  size_t BeatsSounded() const { return heard_.size(); }

  // The finding for tap offsets, as described above.
  static Result Evaluate(const std::vector<double>& offsets, double keepWithin, int minKept);

  void Update() override;

 private:
  void SoundBeat();

  Kind kind_ = Kind::Audio;
  State state_ = State::Idle;
  double start_ = 0;
  std::vector<double> heard_;  // the beats sounded so far, when each is heard
  std::vector<double> taps_;
  std::vector<size_t> tapBeats_;
  std::vector<double> offsets_;
  Result result_;
};

}  // namespace procession
