#pragma once
// The clock of a run that follows its music: while it follows a music source, the engine's scaled
// clock advances with the position of that music as the listener hears it, so everything timed on
// the scaled clock (updates' deltas, waits, timers, tweens) keeps to the sound.
//
// The heard position is the music voice's position from the mixer, less the frames still between
// the mixer and the speaker (the output's queued frames and the latency its backend reports), read
// from the output's last report and carried forward on the frame clock between reports; the
// player's offset is taken off it. The clock then moves towards that position:
// - within kHoldSeconds behind to kSnapSeconds ahead of it, at the frame clock's rate bent by at
//   most kMaxSlew (2000 parts per million: a marker crossing the screen in 1.6 s arrives at most
//   3.2 ms sooner or later, far too little to see), so it never steps back and never jerks;
// - more than kSnapSeconds behind the music (a seek, a resumed pause, the start), it jumps to it;
// - more than kHoldSeconds ahead of it (a stall, the output's latency at the start), or while the
//   listener hears nothing new, it holds still until the music reaches it.
// Each step covers a whole number of the step's length, the nearest to the clock, so game code's
// float timers stay exact at the fixed step and the scaled clock is within half a step of it.
//
// The frame clock is kept (no governor is installed) where the output has no device clock and the
// offset is 0: frames the null output mixes are heard as the frame clock reaches them, so the
// clock would be the frame clock anyway. While following, the time scale only pauses (0 holds).
#include <cstdint>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/ref.h"

namespace procession {

class MusicClock {
 public:
  static constexpr double kMaxSlew = 0.002;
  static constexpr double kSnapSeconds = 0.005;
  static constexpr double kHoldSeconds = 0.001;
  // How long to wait for the music's first report before following the frame clock instead.
  static constexpr double kReportWaitSeconds = 0.5;

  explicit MusicClock(Engine& engine) : engine_(engine) {}
  ~MusicClock() { Stop(); }
  MusicClock(const MusicClock&) = delete;
  MusicClock& operator=(const MusicClock&) = delete;

  // Follows `music` from now: run time 0 is the engine's scaled clock now, music time 0 the clip's
  // start. The clock runs `offsetSeconds` behind the heard music (a player who hears late, or taps
  // late, is judged on time). An empty source, or one that stops playing, leaves the frame clock.
  void Follow(const Ref<AudioSource>& music, double offsetSeconds);
  // Gives the scaled clock back to the time scale.
  void Stop();
  bool Following() const { return following_; }

  // Seconds of the clip the listener hears at the engine's real time now, without the offset;
  // false when the music is not playing.
  bool HeardMusicSeconds(double& seconds) const;
  // The mixed frame (FramesProduced's count) that carries `musicSeconds` of the clip; false when the
  // music is not playing.
  bool FrameOfMusic(double musicSeconds, int64_t& frame) const;

 private:
  double Govern(double realSeconds, double scaledSeconds);
  // The one reading of the music's voice, streamed or decoded whole: its reports count the frames it
  // has moved through, heard or (not decoded in time) silent, so the clock keeps to the clip.
  bool ReadVoice(AudioSource::PlaybackPoint& point) const;
  // The heard music, less the offset, at the engine's real time; `silent` when the listener has
  // heard every frame mixed so far.
  bool Estimate(double& runSeconds, bool& silent);

  Engine& engine_;
  Ref<AudioSource> music_;
  double offset_ = 0;
  bool following_ = false;
  bool governing_ = false;
  double runStart_ = 0;   // the scaled clock at run time 0
  double clock_ = 0;      // the run time the clock stands at, unquantised
  bool holding_ = false;  // waiting for the music to reach the clock
  double waited_ = 0;     // real seconds without a report of the music
  // The smallest gap seen lately between the output's clock and the engine's real clock: the
  // engine runs its steps in bursts behind the wall clock, and is closest to it at a burst's end.
  double gapNow_ = 0;         // the smallest in the span begun at gapSpanStart_
  double gapBefore_ = 0;      // the smallest in the span before
  double gapSpanStart_ = -1;  // -1: none seen since Follow
};

}  // namespace procession
