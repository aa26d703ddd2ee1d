#include "platform/audio/music_clock.h"

#include <algorithm>
#include <cmath>

namespace procession {

namespace {
// How long the gap between the output's clock and the engine's is remembered.
constexpr double kClockGapSeconds = 1.0;
}  // namespace

void MusicClock::Follow(const Ref<AudioSource>& music, double offsetSeconds) {
  Stop();
  if (!music) return;
  music_ = music;
  offset_ = std::isfinite(offsetSeconds) ? offsetSeconds : 0;
  following_ = true;
  runStart_ = engine_.Now();
  clock_ = 0;
  holding_ = false;
  waited_ = 0;
  gapSpanStart_ = -1;
  AudioSystem* audio = AudioSystem::CurrentOrNull();
  governing_ = audio && (audio->HasDeviceClock() || offset_ != 0);
  if (governing_) engine_.SetScaledClockGovernor([this](double real, double scaled) { return Govern(real, scaled); });
}

void MusicClock::Stop() {
  if (governing_) engine_.SetScaledClockGovernor(nullptr);
  governing_ = false;
  following_ = false;
  music_.Reset();
}

bool MusicClock::ReadVoice(AudioSource::PlaybackPoint& point) const {
  const AudioSource* source = music_.Get();
  return source && source->ReadPlaybackPoint(point);
}

bool MusicClock::HeardMusicSeconds(double& seconds) const {
  AudioSystem* audio = AudioSystem::CurrentOrNull();
  AudioSource::PlaybackPoint point;
  if (!audio || !ReadVoice(point)) return false;
  const AudioOutputReport report = audio->LastOutputReport();
  if (!report.valid) return false;
  const double heard = std::min(static_cast<double>(report.produced),
                                report.HeardFramesAt(audio->OutputClockNow(), audio->SampleRate()));
  seconds = point.ClipFrameAt(heard) / point.frequency;
  return true;
}

bool MusicClock::FrameOfMusic(double musicSeconds, int64_t& frame) const {
  AudioSource::PlaybackPoint point;
  if (!ReadVoice(point) || point.clipFramesPerFrame <= 0) return false;
  frame =
      point.atFrame +
      static_cast<int64_t>(std::llround((musicSeconds * point.frequency - point.clipFrame) / point.clipFramesPerFrame));
  return true;
}

bool MusicClock::Estimate(double& runSeconds, bool& silent) {
  AudioSystem* audio = AudioSystem::CurrentOrNull();
  AudioSource::PlaybackPoint point;
  if (!audio || !ReadVoice(point)) return false;
  const AudioOutputReport report = audio->LastOutputReport();
  if (!report.valid) return false;
  // Where the engine's real time falls on the output's clock.
  // The smallest gap over the last one to two half-second spans: a span's start forgets nothing
  // of the span before, so a burst's middle never stands for its end.
  const double gap = audio->OutputClockNow() - engine_.RealNow();
  if (gapSpanStart_ < 0 || engine_.RealNow() - gapSpanStart_ > kClockGapSeconds / 2) {
    gapBefore_ = gapSpanStart_ < 0 ? gap : gapNow_;
    gapNow_ = gap;
    gapSpanStart_ = engine_.RealNow();
  } else {
    gapNow_ = std::min(gapNow_, gap);
  }
  const double at = engine_.RealNow() + std::min(gapNow_, gapBefore_);
  const double produced = static_cast<double>(report.produced);
  double heard = report.HeardFramesAt(at, audio->SampleRate());
  silent = heard >= produced;
  heard = std::min(heard, produced);
  runSeconds = point.ClipFrameAt(heard) / point.frequency - offset_;
  return true;
}

double MusicClock::Govern(double realSeconds, double scaledSeconds) {
  if (scaledSeconds <= 0) return 0;  // paused: the music is held too
  double heard = 0;
  bool silent = false;
  if (!Estimate(heard, silent)) {
    // No music reported yet: hold for a moment, then keep to the frame clock, so that a voice that
    // never plays cannot freeze the run.
    waited_ += realSeconds;
    if (waited_ < kReportWaitSeconds) return 0;
    clock_ += realSeconds;
  } else {
    waited_ = 0;
    const double predicted = clock_ + realSeconds;
    const double gap = heard - predicted;
    // A hold lasts until the music has caught up with where the clock would be, so that the clock
    // leaves it on the music rather than a step ahead of it.
    if (gap < -kHoldSeconds || (silent && gap < 0)) holding_ = true;
    if (gap > kSnapSeconds) {
      clock_ = heard;
      holding_ = false;
    } else if (holding_) {
      clock_ = std::max(clock_, std::min(predicted, heard));
      holding_ = gap < 0;
    } else {
      clock_ = predicted + std::clamp(gap, -kMaxSlew * realSeconds, kMaxSlew * realSeconds);
    }
  }
  const double shown = engine_.Now() - runStart_;
  const double steps = std::floor((clock_ - shown) / realSeconds + 0.5);
  return steps > 0 ? steps * realSeconds : 0;
}

}  // namespace procession
