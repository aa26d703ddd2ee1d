#include "dance/offset_calibration.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "sound/audio_center.h"

namespace procession {

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

OffsetCalibration::Result OffsetCalibration::Evaluate(const std::vector<double>& offsets, double keepWithin,
                                                      int minKept) {
  Result r;
  if (offsets.empty()) return r;
  const double median = Median(offsets);
  double sum = 0;
  int kept = 0;
  for (double o : offsets) {
    const bool keep = std::abs(o - median) <= keepWithin;
    r.kept.push_back(keep);
    if (keep) {
      sum += o;
      ++kept;
    }
  }
  if (kept >= minKept) {
    r.state = State::Found;
    r.offset = sum / kept;
  }
  return r;
}

void OffsetCalibration::Begin(Kind kind) {
  kind_ = kind;
  state_ = State::Listening;
  start_ = Time::Now();
  heard_.clear();
  taps_.clear();
  tapBeats_.clear();
  offsets_.clear();
  result_ = Result{};
}

int OffsetCalibration::OffsetMs() const { return static_cast<int>(std::lround(Offset() * 1000)); }

bool OffsetCalibration::BeatHeardAt(size_t k, double& seconds) const {
  if (k >= heard_.size()) return false;
  seconds = heard_[k];
  return true;
}

void OffsetCalibration::SoundBeat() {
  double lag = 0;
  if (kind_ == Kind::Audio) {
    if (click)
      if (AudioCenter* center = AudioCenter::Instance()) center->Play(click);
    // The click is heard once the frames now between the mixer and the listener have played: what
    // the output's last report had still to play, less what has played since.
    if (AudioSystem* audio = AudioSystem::CurrentOrNull()) {
      const AudioOutputReport report = audio->LastOutputReport();
      if (report.valid) {
        const double rate = audio->SampleRate();
        lag = std::max(0.0, static_cast<double>(report.delayFrames) / rate - (audio->OutputClockNow() - report.at));
      }
    }
  }
  heard_.push_back(Time::Now() + lag);
  onBeat.Invoke();
}

void OffsetCalibration::Update() {
  if (state_ != State::Listening || beatTime <= 0) return;
  // Beat k is due at start + (k + 1) beats; it sounds on the first step at or past that.
  while (Time::Now() >= BeatDueAt(heard_.size())) SoundBeat();
}

void OffsetCalibration::Tap() { TapAt(Time::Now()); }

void OffsetCalibration::TapAt(double at) {
  if (state_ != State::Listening) return;
  if (at < start_) return;
  size_t beat = 0;
  if (!taps_.empty()) {
    const double beats = std::round((at - taps_.back()) / beatTime);
    if (beats < 1) return;  // a second tap on the same beat
    beat = tapBeats_.back() + static_cast<size_t>(beats);
  }
  // A beat not sounded yet is where it will be.
  const double beatAt = beat < heard_.size() ? heard_[beat] : BeatDueAt(beat);
  taps_.push_back(at);
  tapBeats_.push_back(beat);
  offsets_.push_back(at - beatAt);
  if (static_cast<int>(offsets_.size()) < tapsNeeded) return;
  result_ = Evaluate(offsets_, keepWithin, minKept);
  state_ = result_.state;
  onFinished.Invoke();
}

}  // namespace procession
