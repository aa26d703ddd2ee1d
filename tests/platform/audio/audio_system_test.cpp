/*
 * Runs the audio system as a game would and checks frame counts, clocks, recordings and which
 * system is current. On the null output, stepping the engine is what mixes, so the frames expected
 * follow from the engine time run since the output opened. Recording tests finish or close the
 * output first and then read the WAV back to find where the sound begins and how loud it is. Two
 * tests stand in for hardware: one gives the null output a simulated device clock, the other
 * installs an opener whose device mixes on its own thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/audio/internal/audio_core.h"
#include "platform/audio/internal/audio_output.h"
#include "support/audio_fixtures.h"
#include "support/file_size_limit.h"

namespace procession {
namespace {

using testing::ReadWav16;
using testing::ScratchDir;

TEST(AudioSystem, NullOutputMixesExactlyTheFramesOfTheRealClock) {
  Engine engine;
  AudioSystem audio;
  audio.OpenNullOutput(engine);
  EXPECT_EQ(audio.OutputKind(), AudioOutputKind::Null);
  // The running total is compared after each step, not the frames of one step, so a rounding error
  // carried from step to step would add up and show within the 1000 steps.
  for (int step = 1; step <= 1000; ++step) {
    engine.Step(Engine::kFixedStep);
    ASSERT_EQ(audio.FramesProduced(), std::llround(step * Engine::kFixedStep * 48000)) << "step " << step;
  }
  EXPECT_EQ(audio.OutputLatencyFrames(), 0);
  EXPECT_EQ(audio.PlaybackFrames(), audio.FramesProduced());
  EXPECT_DOUBLE_EQ(audio.PlaybackSeconds(), static_cast<double>(audio.FramesProduced()) / 48000);
}

TEST(AudioSystem, NullOutputStartsCountingWhenOpened) {
  Engine engine;
  // This half second passes before the output opens and must not be counted: only the later 0.1 s
  // is, as 0.1 * 48000 = 4800 frames.
  engine.Run(0.5, 0.01);
  AudioSystem audio;
  audio.OpenNullOutput(engine);
  engine.Run(0.1, 0.01);
  EXPECT_EQ(audio.FramesProduced(), 4800);
}

TEST(AudioSystem, NullOutputWritesTheWholeMixToAWavFile) {
  ScratchDir dir;
  const std::string path = dir.File("mix.wav");
  {
    Engine engine;
    AudioSystem audio;
    ASSERT_TRUE(audio.OpenNullOutput(engine, path));
    // 20 * log10(0.5) is about -6 dB, a gain of one half. With samples of 0.5 and a source volume
    // of 0.5 the mix should hold 0.5 * 0.5 * 0.5 = 0.125.
    ASSERT_TRUE(audio.Mixer().SetFloat("Music Volume", 20.f * std::log10(0.5f)));
    auto& s = engine.CreateObject("music").AddComponent<AudioSource>();
    s.SetClip(AudioClip::FromSamples("c", 1, 48000, std::vector<float>(960, 0.5f)));
    s.SetOutputGroup(audio.Mixer().FindGroup("Music"));
    s.SetVolume(0.5f);
    // The delay of 0.01 s is 480 frames and the clip is 960 frames long, so it should sound in
    // frames 480 to 1439 of the recording.
    s.Play(0.01f);
    engine.Run(0.1, 0.01);
    audio.CloseOutput();
  }
  auto wav = ReadWav16(path);
  EXPECT_EQ(wav.channels, 2);
  EXPECT_EQ(wav.rate, 48000);
  ASSERT_EQ(wav.samples.size(), 2u * 4800);
  // 0.125 * 32767 = 4095.875, which rounds to 4096; the tolerance of 1 below allows for another
  // way of rounding to 16 bits.
  const int16_t level = static_cast<int16_t>(std::lrint(0.125f * 32767));
  for (size_t f = 0; f < 480; ++f) ASSERT_EQ(wav.samples[2 * f], 0) << "delay, frame " << f;
  for (size_t f = 480; f < 1440; ++f) {
    ASSERT_NEAR(wav.samples[2 * f], level, 1) << "frame " << f;
    ASSERT_EQ(wav.samples[2 * f + 1], wav.samples[2 * f]);
  }
  // The 200 frames right after the clip's end are left unchecked, so the test does not depend on
  // how the sound fades out.
  for (size_t f = 1440 + 200; f < 4800; ++f) ASSERT_EQ(wav.samples[2 * f], 0) << "after the end, frame " << f;
}

// Plays its clip from the first update at or after `at` seconds of real time, noting that time.
class PlayAt : public Component {
 public:
  double at = 0;
  double playedAt = -1;
  double clockBefore = -1, clockAfter = -1;  // the playback clock around the Play
  void Update() override {
    // A negative playedAt means not played yet, so later updates do not start the clip again.
    if (playedAt < 0 && Time::RealNow() >= at) {
      playedAt = Time::RealNow();
      clockBefore = AudioSystem::Current().PlaybackSeconds();
      GetComponent<AudioSource>()->Play();
      clockAfter = AudioSystem::Current().PlaybackSeconds();
    }
  }
};

TEST(AudioSystem, SoundStartedDuringAStepBeginsInTheRecordingAtTheTimeThatStepEndsOn) {
  // The steps differ in how they meet 0.5 s and whole frames: 1/1024 s is 46.875 frames, and with
  // 0.3 s the first update at or after 0.5 s is at 0.6 s, so the sound must begin at frame 28800.
  for (const double step : {1.0 / 1024, 0.01, 1.0 / 60, 0.125, 0.3}) {
    ScratchDir dir;
    const std::string path = dir.File("mix.wav");
    double playedAt = -1;
    {
      Engine engine;
      AudioSystem audio;
      std::string error;
      ASSERT_TRUE(audio.OpenNullOutput(engine, path, error)) << error;
      auto& o = engine.CreateObject("tick");
      o.AddComponent<AudioSource>().SetClip(AudioClip::FromSamples("c", 1, 48000, std::vector<float>(4800, 0.5f)));
      auto& player = o.AddComponent<PlayAt>();
      player.at = 0.5;
      engine.Run(1.0, step);
      // Copied out because the component is gone with the engine at the end of this scope, while
      // the recording is examined after it.
      playedAt = player.playedAt;
      // The playback clock counts whole frames, so the time of the update is rounded to a frame
      // before comparing.
      EXPECT_DOUBLE_EQ(player.clockBefore, std::llround(playedAt * 48000) / 48000.0) << "step " << step;
      EXPECT_DOUBLE_EQ(player.clockAfter, player.clockBefore) << "step " << step;
      ASSERT_TRUE(audio.FinishRecording(error)) << error;
    }
    auto wav = ReadWav16(path);
    // The clip is a constant 0.5, so the first value that is not zero marks the frame where it
    // starts.
    size_t first = 0;
    while (first < wav.samples.size() / 2 && wav.samples[2 * first] == 0) ++first;
    EXPECT_EQ(static_cast<int64_t>(first), std::llround(playedAt * 48000)) << "step " << step;
  }
}

TEST(AudioSystem, FailedRecordingLeavesNoFileAndSaysWhy) {
  ScratchDir dir;
  Engine engine;
  AudioSystem audio;
  std::string error;
  ASSERT_TRUE(audio.OpenNullOutput(engine, dir.File("mix.wav"), error)) << error;
  {
    // One second of 16-bit stereo at 48000 Hz is 192000 bytes, so writing passes the limit of
    // 10000 part way through the run.
    testing::FileSizeLimit limit(10000);
    engine.Run(1.0, 0.01);
    EXPECT_FALSE(audio.FinishRecording(error));
  }
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  EXPECT_EQ(audio.OutputKind(), AudioOutputKind::Null) << "the mix goes on";
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(AudioSystem, UnwritableWavPathStillRunsTheNullOutput) {
  Engine engine;
  AudioSystem audio;
  LogCapture log;
  // The call returns false for the recording alone; the output still opens and mixes 480 frames
  // for the step of 0.01 s.
  EXPECT_FALSE(audio.OpenNullOutput(engine, "/nonexistent-folder/for/sure/mix.wav"));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(audio.OutputKind(), AudioOutputKind::Null);
  engine.Step(0.01);
  EXPECT_EQ(audio.FramesProduced(), 480);
}

TEST(AudioSystem, WithoutADeviceBackendRunsOnTheNullOutputAndSaysSoOnce) {
  Engine engine;
  LogCapture log;
  EXPECT_EQ(testing::OpenOutputTwiceOnTheNullDevice(engine, log), 1u);
}

TEST(AudioSystem, SettingsOutOfRangeFallBackToDefaultsWithAnError) {
  LogCapture log;
  // All three values are out of range, and each is replaced and reported by itself, hence three
  // errors.
  AudioSystem audio(AudioSettings{.sampleRate = 1000, .bufferFrames = 3, .voices = 0});
  EXPECT_EQ(audio.Settings().sampleRate, 48000);
  EXPECT_EQ(audio.Settings().bufferFrames, 512);
  EXPECT_EQ(audio.Settings().voices, 256);
  EXPECT_EQ(audio.SampleRate(), 48000);
  EXPECT_EQ(log.Count(LogLevel::Error), 3u);
}

TEST(AudioSystem, NewestSystemIsCurrentAndThePreviousComesBack) {
  AudioSystem outer;
  EXPECT_EQ(&AudioSystem::Current(), &outer);
  {
    AudioSystem inner;
    EXPECT_EQ(AudioSystem::CurrentOrNull(), &inner);
  }
  EXPECT_EQ(AudioSystem::CurrentOrNull(), &outer);
  // Made with new so that the older one can be destroyed first, which nested scopes would not
  // allow.
  auto* a = new AudioSystem();
  auto* b = new AudioSystem();
  delete a;  // out of order: b stays current and falls back to outer
  EXPECT_EQ(AudioSystem::CurrentOrNull(), b);
  delete b;
  EXPECT_EQ(AudioSystem::CurrentOrNull(), &outer);
}

TEST(AudioSystem, SourcesBindToTheSystemCurrentWhenTheyFirstPlay) {
  Engine engine;
  AudioSystem first;
  first.OpenNullOutput(engine);
  auto& s = engine.CreateObject("s").AddComponent<AudioSource>();
  s.SetClip(AudioClip::FromSamples("c", 1, 48000, std::vector<float>(48000, 0.1f)));
  s.Play();
  {
    // This system opens no output, so the 480 frames the source advances come from the first
    // system's null output.
    AudioSystem second;  // sources already bound stay with the first
    engine.Run(0.01, 0.01);
    EXPECT_EQ(s.TimeSamples(), 480);
  }
}

// A pretended device pulls a buffer whenever one is left queued, on its own clock; the listener
// hears each frame once the frames before it have played and its latency has passed. Stalled, it
// pulls nothing: what it holds plays out, then silence, and the first buffer after is heard at once.
TEST(AudioSystem, NullOutputPretendingToBeADevicePullsOnItsClockAndKnowsWhenEachFrameIsHeard) {
  Engine engine;
  AudioSystem audio;
  std::string error;
  // As the checks below show, the device pulls buffers of 512 frames, runs 1000 parts per million
  // fast (48048 Hz), adds 480 frames of latency and stalls from 1.0 s to 1.2 s.
  const SimulatedAudioDevice device{512, 1000, 480, 0.2, 1.0};
  ASSERT_TRUE(audio.OpenNullOutput(engine, {}, error, device)) << error;
  EXPECT_TRUE(audio.HasDeviceClock());
  const double rate = 48000 * 1.001;
  EXPECT_EQ(audio.FramesProduced(), 1024) << "two buffers at once";
  engine.Run(0.5);
  // 0.5 * 48048 / 512 is 46.9, so 46 pulls follow the first two: 48 * 512 = 24576 frames.
  EXPECT_EQ(audio.FramesProduced(), 512 * (2 + static_cast<int64_t>(0.5 * rate / 512)));
  const AudioOutputReport report = audio.LastOutputReport();
  ASSERT_TRUE(report.valid);
  EXPECT_EQ(report.produced, audio.FramesProduced());
  EXPECT_EQ(report.delayFrames, 2 * 512 + 480);
  // The report is stamped with the moment of the last pull, 46 * 512 / 48048 or about 0.490 s, not
  // with the engine's present time.
  EXPECT_NEAR(report.at, std::floor(0.5 * rate / 512) * 512 / rate, 1e-9);
  for (const int64_t frame : {int64_t{0}, int64_t{511}, int64_t{5000}, int64_t{20000}}) {
    double heard = 0;
    ASSERT_TRUE(audio.HeardTimeOfFrame(frame, heard));
    EXPECT_NEAR(heard, (static_cast<double>(frame) + 480) / rate, 1e-9) << "frame " << frame;
  }
  engine.Run(1.0);  // through the stall, to 1.5 s
  // 93 pulls fit in the first second, so 95 * 512 = 48640 frames exist when the stall begins. They
  // have played out by about 1.012 s, well before pulling resumes at 1.2 s, so the next frame
  // cannot follow on directly.
  const int64_t beforeStall = 512 * (2 + static_cast<int64_t>(1.0 * rate / 512));
  double heard = 0;
  ASSERT_TRUE(audio.HeardTimeOfFrame(beforeStall - 1, heard));
  EXPECT_NEAR(heard, (static_cast<double>(beforeStall - 1) + 480) / rate, 1e-9) << "what it held played out";
  ASSERT_TRUE(audio.HeardTimeOfFrame(beforeStall, heard));
  EXPECT_NEAR(heard, 1.2 + 480 / rate, 1e-9) << "the first frame after the stall";
  EXPECT_FALSE(audio.HeardTimeOfFrame(audio.FramesProduced(), heard)) << "not mixed yet";
}

TEST(AudioSystem, MixForTestIsRefusedWhileAnOutputRuns) {
  Engine engine;
  AudioSystem audio;
  audio.OpenNullOutput(engine);
  // Filled with ones so that the check for zeros proves the refused call cleared the buffer
  // instead of leaving it alone.
  std::vector<float> out(8, 1.f);
  LogCapture log;
  audio.MixForTest(out.data(), 4);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(out, std::vector<float>(8, 0.f));
  EXPECT_EQ(audio.FramesProduced(), 0);
}

// A sound device of the test's own: a thread that pulls 240 frames every 5 ms, about real time,
// and keeps everything it mixed.
class ThreadDevice final : public detail::AudioOutput {
 public:
  explicit ThreadDevice(std::shared_ptr<detail::AudioCore> core) : core_(std::move(core)) {}
  ~ThreadDevice() override {
    // The thread is joined before the consumer is detached, so no mix can run after the core is
    // told that nobody pulls. It is not joinable if Start was never called.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    core_->SetConsumerAttached(false);
  }
  int LatencyFrames() const override { return 0; }
  int64_t PlaybackFrames() const override { return core_->FramesProduced(); }
  void Start() override {
    // Attached before the thread exists, so the core knows of its consumer by the first mix.
    core_->SetConsumerAttached(true);
    thread_ = std::thread([this] {
      std::vector<float> buffer(2 * 240);
      while (!stop_) {
        core_->Mix(buffer.data(), 240);
        {
          // Only the copy is guarded; mixing goes into the thread's own buffer without holding the
          // lock.
          std::lock_guard<std::mutex> guard(heardLock);
          heard.insert(heard.end(), buffer.begin(), buffer.end());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }
  // Static because the audio system owns the device and destroys it, while the test reads what was
  // heard afterwards. Nothing here empties it, so a test clears it before opening the device.
  static inline std::mutex heardLock;
  static inline std::vector<float> heard;

 private:
  std::shared_ptr<detail::AudioCore> core_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Matches what InstallAudioDeviceOpener takes. The device is returned without being started, and
// the buffer size asked for is reported back although the thread pulls 240 frames at a time.
detail::OpenedAudioDevice OpenThreadDevice(std::shared_ptr<detail::AudioCore> core, int, int bufferFrames,
                                           std::string&) {
  detail::OpenedAudioDevice opened;
  opened.output = std::make_unique<ThreadDevice>(std::move(core));
  opened.description = "the test's thread";
  opened.bufferFrames = bufferFrames;
  return opened;
}

// Through a device mixing on its own thread, streamed music is decoded by the audio system's worker
// and heard exactly as the clip decoded whole, from its first frame on.
TEST(AudioSystem, ADeviceHearsStreamedMusicAsDecodedWhole) {
  ScratchDir dir;
  std::vector<int16_t> pcm(2 * 48000);
  uint32_t x = 99;
  for (int16_t& v : pcm) {
    x = x * 1664525u + 1013904223u;
    v = static_cast<int16_t>(static_cast<int32_t>(x >> 17) - 16384);  // within half scale: no soft clip
  }
  const std::string path = dir.Write("music.wav", testing::WavBytes(1, 2, 48000, 16, testing::Pcm16Bytes(pcm)));
  auto whole = AudioClip::Load(path);
  auto clip = AudioClip::Open(path);
  ASSERT_TRUE(whole && clip);
  clip->SetStreaming(true);
  {
    std::lock_guard<std::mutex> guard(ThreadDevice::heardLock);
    ThreadDevice::heard.clear();
  }
  // The opener is shared beyond this test, so the former one is kept and put back once the device
  // is closed.
  const auto previous = detail::InstallAudioDeviceOpener(OpenThreadDevice);
  {
    Engine engine;
    AudioSystem audio;
    ASSERT_EQ(audio.OpenOutput(engine), AudioOutputKind::Device);
    auto& source = engine.CreateObject("music").AddComponent<AudioSource>();
    source.SetClip(clip);
    source.Play();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The engine is never stepped here: the device's thread alone moves the play along. The
    // deadline only keeps a play that never ends from hanging the test, as the clip lasts one
    // second.
    while (source.IsPlaying() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(source.IsPlaying()) << "the clip ends by itself";
    EXPECT_FALSE(clip->IsLoaded());
    audio.CloseOutput();
  }
  detail::InstallAudioDeviceOpener(previous);
  std::lock_guard<std::mutex> guard(ThreadDevice::heardLock);
  const std::vector<float>& heard = ThreadDevice::heard;
  // The voice is silent until its first frames are decoded, for a time that varies from run to
  // run, so leading silent frames are skipped. The clip's first sample is -7392, not zero, so the
  // skip stops exactly at its first frame.
  size_t first = 0;
  while (first < heard.size() && heard[first] == 0 && heard[first + 1] == 0) first += 2;
  ASSERT_LT(first, heard.size());
  const size_t values = 2 * 48000 - 2;  // the last frame is ramped away
  ASSERT_GE(heard.size() - first, values);
  // Compared for equality, not nearness: at full volume and matching rates the mix should pass the
  // decoded values through unchanged.
  for (size_t i = 0; i < values; ++i) ASSERT_EQ(heard[first + i], whole->Data()[i]) << "value " << i;
}

}  // namespace
}  // namespace procession
