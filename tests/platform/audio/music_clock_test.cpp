#include "platform/audio/music_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

namespace procession {
namespace {

constexpr double kStep = Engine::kFixedStep;

// A run of `seconds` on the null output pretending to be `device`, following a silent music clip
// started at 0.25 s. Each quarter second of the music is a note: the moment the run's clock passes
// it (between the two steps it passes it in) is set against the moment its frame is heard.
struct FollowedRun {
  double worstMs = 0;        // largest |clock passes a note − note heard|
  size_t notes = 0;          // notes both passed and heard
  double slowestWindow = 1;  // least and most run time covered by a second of the frame clock, away
  double fastestWindow = 1;  // from the start and the stall
  bool backwards = false;
  bool governed = false;
};

FollowedRun Follow(const SimulatedAudioDevice& device, double seconds, double offset = 0) {
  Engine engine;
  AudioSystem audio;
  std::string error;
  EXPECT_TRUE(audio.OpenNullOutput(engine, {}, error, device)) << error;
  SceneObject& o = engine.CreateObject("music");
  AudioSource& source = o.AddComponent<AudioSource>();
  source.SetClip(AudioClip::FromSamples("silence", 1, 48000, std::vector<float>(48000 * (seconds + 1), 0.f)));
  engine.Run(0.25);
  MusicClock clock(engine);
  source.Play();
  clock.Follow(Ref<AudioSource>(&source), offset);
  FollowedRun run;
  run.governed = engine.HasScaledClockGovernor();
  const double start = engine.Now();
  std::vector<int64_t> frames;
  std::vector<double> passed;
  double last = 0, lastAt = engine.RealNow();
  std::vector<double> runAt;  // run time at each step
  const double stallEnd = device.stallAt + device.stallSeconds;
  while (engine.RealNow() < 0.25 + seconds) {
    engine.Step(kStep);
    const double now = engine.RealNow();
    const double t = engine.Now() - start;
    if (t < last) run.backwards = true;
    runAt.push_back(t);
    for (;;) {
      const double note = 0.25 * static_cast<double>(passed.size() + 1);
      if (t < note) break;
      const double part = t > last ? (note - last) / (t - last) : 1;
      passed.push_back(lastAt + part * (now - lastAt));
    }
    while (frames.size() < passed.size() + 8) {
      int64_t frame = 0;
      if (!clock.FrameOfMusic(0.25 * static_cast<double>(frames.size() + 1) + offset, frame)) break;
      frames.push_back(frame);
    }
    last = t;
    lastAt = now;
    // A second of the frame clock, ending now, clear of the start's hold and the stall's.
    const size_t window = 1024;
    const bool clear =
        now - 1.0 > 0.25 + 0.5 && (device.stallSeconds == 0 || now < device.stallAt || now - 1.0 > stallEnd + 0.5);
    if (runAt.size() > window && clear) {
      const double covered = t - runAt[runAt.size() - 1 - window];
      run.slowestWindow = std::min(run.slowestWindow, covered);
      run.fastestWindow = std::max(run.fastestWindow, covered);
    }
  }
  for (size_t i = 0; i < passed.size() && i < frames.size(); ++i) {
    double heard = 0;
    if (!audio.HeardTimeOfFrame(frames[i], heard)) continue;
    run.worstMs = std::max(run.worstMs, std::abs(passed[i] - heard) * 1000);
    ++run.notes;
  }
  return run;
}

// The clock is the music as heard to within half a step (the steps are whole) and a little for
// the frame clock's carrying forward between reports, at every buffer size, at a device clock
// 500 ppm either way, across a stall.
TEST(MusicClock, FollowsTheHeardMusicWithinHalfAStepAtAnyBufferClockErrorAndStall) {
  struct Case {
    int buffer;
    double ppm;
    int latency;
    double stallAt;
  };
  const Case cases[] = {
      {64, 500, 0, 0},     {256, -500, 0, 6.3},     {512, 0, 960, 4.71},
      {2048, 500, 0, 7.9}, {4096, -500, 480, 5.05}, {4096, 500, 0, 9.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.buffer) + " frames, " + std::to_string(c.ppm) + " ppm, stall at " +
                 std::to_string(c.stallAt));
    SimulatedAudioDevice device{c.buffer, c.ppm, c.latency, c.stallAt > 0 ? 0.3 : 0, c.stallAt};
    const FollowedRun run = Follow(device, 12);
    EXPECT_TRUE(run.governed);
    EXPECT_FALSE(run.backwards);
    EXPECT_GE(run.notes, 40u);
    EXPECT_LE(run.worstMs, kStep / 2 * 1000 + 0.05);
  }
}

// Between jumps the clock's rate stays within the frame clock's, bent by the device's error and at
// most kMaxSlew, give or take the one step a window of whole steps may gain or lose.
TEST(MusicClock, ItsRateStaysWithinTheSlewBoundOfTheFrameClock) {
  for (const double ppm : {-500.0, 500.0}) {
    SCOPED_TRACE(ppm);
    const FollowedRun run = Follow(SimulatedAudioDevice{4096, ppm, 0, 0, 0}, 8);
    EXPECT_GE(run.slowestWindow, 1 - MusicClock::kMaxSlew - kStep);
    EXPECT_LE(run.fastestWindow, 1 + MusicClock::kMaxSlew + kStep);
    EXPECT_NEAR((run.slowestWindow + run.fastestWindow) / 2, 1 + ppm * 1e-6, kStep);
  }
}

TEST(MusicClock, WithoutADeviceClockOrAnOffsetTheFrameClockIsKept) {
  const FollowedRun run = Follow(SimulatedAudioDevice{}, 4);
  EXPECT_FALSE(run.governed) << "the null output's frames are heard as the frame clock reaches them";
  EXPECT_LE(run.worstMs, kStep * 1000);
}

// An offset of X runs the clock X behind the music: the note X ms before a moment is where the
// clock stands then.
TEST(MusicClock, AnOffsetRunsTheClockThatFarBehindTheHeardMusic) {
  for (const double offset : {0.05, -0.12}) {
    SCOPED_TRACE(offset);
    const FollowedRun run = Follow(SimulatedAudioDevice{}, 4, offset);
    EXPECT_TRUE(run.governed);
    EXPECT_FALSE(run.backwards);
    EXPECT_GE(run.notes, 10u);
    EXPECT_LE(run.worstMs, kStep / 2 * 1000 + 0.05);
  }
}

TEST(MusicClock, APauseHoldsTheClockAndItFollowsAgainOnceResumed) {
  Engine engine;
  AudioSystem audio;
  std::string error;
  ASSERT_TRUE(audio.OpenNullOutput(engine, {}, error, SimulatedAudioDevice{512, 0, 0, 0, 0}));
  AudioSource& source = engine.CreateObject("music").AddComponent<AudioSource>();
  source.SetClip(AudioClip::FromSamples("silence", 1, 48000, std::vector<float>(48000 * 10, 0.f)));
  MusicClock clock(engine);
  source.Play();
  clock.Follow(Ref<AudioSource>(&source), 0);
  const double start = engine.Now();
  engine.Run(2);
  engine.SetTimeScale(0);
  audio.SetPaused(true);
  const double held = engine.Now() - start;
  engine.Run(1);
  EXPECT_EQ(engine.Now() - start, held);
  engine.SetTimeScale(1);
  audio.SetPaused(false);
  engine.Run(1);
  double heard = 0;
  ASSERT_TRUE(clock.HeardMusicSeconds(heard));
  EXPECT_NEAR(engine.Now() - start, heard, kStep);
  EXPECT_NEAR(heard, 3.0, 0.025) << "the music was held for the pause too";
}

TEST(MusicClock, StoppingGivesTheScaledClockBackToTheTimeScale) {
  Engine engine;
  AudioSystem audio;
  std::string error;
  ASSERT_TRUE(audio.OpenNullOutput(engine, {}, error, SimulatedAudioDevice{256, 0, 0, 0, 0}));
  AudioSource& source = engine.CreateObject("music").AddComponent<AudioSource>();
  source.SetClip(AudioClip::FromSamples("silence", 1, 48000, std::vector<float>(48000 * 4, 0.f)));
  MusicClock clock(engine);
  source.Play();
  clock.Follow(Ref<AudioSource>(&source), 0);
  engine.Run(1);
  EXPECT_TRUE(engine.HasScaledClockGovernor());
  clock.Stop();
  EXPECT_FALSE(engine.HasScaledClockGovernor());
  const double before = engine.Now();
  engine.Run(0.5);
  EXPECT_DOUBLE_EQ(engine.Now() - before, 0.5);
}

}  // namespace
}  // namespace procession
