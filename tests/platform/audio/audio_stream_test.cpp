#include "platform/audio/internal/audio_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/audio/internal/audio_core.h"
#include "support/audio_fixtures.h"

namespace procession::detail {
namespace {

using procession::testing::Pcm16Bytes;
using procession::testing::ScratchDir;
using procession::testing::WavBytes;

constexpr int kRate = 48000;
// The smallest ring there is, so that a few seconds of music wrap it many times.
constexpr int64_t kSmallRing = 2 * AudioStream::kPieceFrames;

std::string Fixture(const char* name) { return std::string(PROCESSION_TEST_DATA) + "/audio/" + name; }

// Three seconds of stereo noise at the mixer's rate: longer than the ring, and every frame differs.
std::string NoiseWav(const ScratchDir& dir) {
  std::vector<int16_t> pcm(2 * 3 * kRate);
  uint32_t x = 12345;
  for (int16_t& s : pcm) {
    x = x * 1664525u + 1013904223u;
    s = static_cast<int16_t>(x >> 16);
  }
  return dir.Write("noise.wav", WavBytes(1, 2, kRate, 16, Pcm16Bytes(pcm)));
}

std::shared_ptr<AudioClip> Streamed(const std::string& path) {
  auto clip = AudioClip::Open(path);
  if (clip) clip->SetStreaming(true);
  return clip;
}

// One thing a script does to the voice: mix frames, or a command before the next mix. Positions
// are fractions of the clip's length.
struct Action {
  enum class Kind { Mix, Play, Seek, Pause, Resume, Loop, Pitch, Stop };
  Kind kind;
  double value = 0;
};
using Script = std::vector<Action>;
Action Mix(double frames) { return {Action::Kind::Mix, frames}; }
Action Play(double at) { return {Action::Kind::Play, at}; }
Action Seek(double at) { return {Action::Kind::Seek, at}; }
Action Loop(bool on) { return {Action::Kind::Loop, on ? 1.0 : 0.0}; }
Action Pitch(double p) { return {Action::Kind::Pitch, p}; }

struct Heard {
  std::vector<float> out;
  std::vector<double> positions;  // the voice's reported position after every mix
  int64_t starved = 0;
};

// Runs `script` on a mixer of its own, mixing on the calling thread (as the null output does), in
// buffers of 256 frames.
Heard Perform(const std::shared_ptr<AudioClip>& clip, const Script& script) {
  AudioCore core(kRate, 4);
  core.SetMixMayDecode(true);
  core.SetStreamCapacityFrames(kSmallRing);
  const int voice = core.AcquireVoice();
  const double length = static_cast<double>(clip->SampleCount());
  Heard heard;
  for (const Action& a : script) {
    switch (a.kind) {
      case Action::Kind::Mix:
        for (int left = static_cast<int>(a.value); left > 0; left -= 256) {
          const int n = std::min(left, 256);
          std::vector<float> out(2 * static_cast<size_t>(n));
          core.Mix(out.data(), n);
          heard.out.insert(heard.out.end(), out.begin(), out.end());
          heard.positions.push_back(core.ReadReport(voice).position);
        }
        break;
      case Action::Kind::Play:
        core.Play(voice, core.NextGeneration(voice), clip, std::floor(a.value * length), 0, a.value > 0);
        break;
      case Action::Kind::Seek: core.Seek(voice, core.NextGeneration(voice), std::floor(a.value * length)); break;
      case Action::Kind::Pause: core.SetPaused(true); break;
      case Action::Kind::Resume: core.SetPaused(false); break;
      case Action::Kind::Loop: core.SetLoop(voice, a.value != 0); break;
      case Action::Kind::Pitch: core.SetPitch(voice, static_cast<float>(a.value)); break;
      case Action::Kind::Stop: core.Stop(voice); break;
    }
  }
  if (core.VoiceStream(voice)) heard.starved = core.VoiceStream(voice)->StarvedFrames();
  core.ReleaseVoice(voice);
  return heard;
}

// Mixed on the game thread, a streamed clip is heard exactly as the clip decoded whole: the same
// bits at the same moments and the same reported positions, through jumps, pauses, loops, pitch
// changes and the clip's end, across many wraps of a small ring.
TEST(AudioStream, MixesExactlyAsTheWholeDecode) {
  ScratchDir dir;
  const std::string noise = NoiseWav(dir);
  struct Case {
    const char* name;
    Script script;
  };
  const Case cases[] = {
      {"from the top past the end", {Play(0), Mix(1.2 * 3 * kRate)}},
      {"from inside", {Play(0.37), Mix(0.8 * 3 * kRate)}},
      {"jumps while playing", {Play(0), Mix(3000), Seek(0.6), Mix(20000), Seek(0.1), Mix(777), Seek(0.99), Mix(9000)}},
      {"pause and resume",
       {Play(0.2), Mix(5000), {Action::Kind::Pause}, Mix(4000), {Action::Kind::Resume}, Mix(30000)}},
      {"looping across the end", {Loop(true), Play(0.9), Mix(2.5 * 3 * kRate)}},
      {"loop turned off on a later lap", {Loop(true), Play(0.95), Mix(3 * kRate), Loop(false), Mix(3 * kRate)}},
      {"pitch changes", {Loop(true), Pitch(1.5), Play(0.5), Mix(40000), Pitch(0.5), Mix(30000), Pitch(1), Mix(20000)}},
      {"stopped mid-way", {Play(0.1), Mix(10000), {Action::Kind::Stop}, Mix(2000)}},
      {"stopped before it is heard", {Play(0.3), {Action::Kind::Stop}, Mix(2000)}},
  };
  for (const std::string& path : {noise, Fixture("tone_mono.ogg"), Fixture("tone_stereo.ogg")}) {
    auto whole = AudioClip::Load(path);
    auto streamed = Streamed(path);
    ASSERT_TRUE(whole && streamed);
    for (const Case& c : cases) {
      SCOPED_TRACE(path + ": " + c.name);
      const Heard a = Perform(whole, c.script);
      const Heard b = Perform(streamed, c.script);
      ASSERT_EQ(a.out.size(), b.out.size());
      EXPECT_EQ(std::memcmp(a.out.data(), b.out.data(), a.out.size() * sizeof(float)), 0);
      EXPECT_EQ(a.positions, b.positions);
      EXPECT_EQ(b.starved, 0);
      EXPECT_FALSE(streamed->IsLoaded()) << "a stream never decodes the clip whole";
    }
  }
}

// The ring never holds more than its capacity, however long the clip: the memory a play keeps.
TEST(AudioStream, HoldsOnlyItsRing) {
  ScratchDir dir;
  AudioStream stream(NoiseWav(dir), 2, kRate, 3 * kRate, kSmallRing);
  stream.Restart(0);
  EXPECT_EQ(stream.Fill(10 * kRate), kSmallRing) << "a full ring waits for the mix to move on";
  EXPECT_FALSE(stream.HasRoom());
  StreamCursor cursor;
  cursor.segment = 1;
  ASSERT_TRUE(stream.Bind(cursor));
  ASSERT_NE(stream.Frame(cursor, kSmallRing - 1), nullptr);
  EXPECT_EQ(stream.Frame(cursor, kSmallRing), nullptr);
  stream.Release(cursor, 1000);
  EXPECT_EQ(stream.Frame(cursor, 999), nullptr) << "released frames may be written over";
  EXPECT_EQ(stream.Fill(10 * kRate), 1000);
  EXPECT_NE(stream.Frame(cursor, kSmallRing + 999), nullptr);
}

// A mix on a device's thread never decodes: before the first frame is decoded the voice waits
// (silent, its position held); once playing, frames the producer has not decoded in time are
// exact silence, the voice moves on through them and the stream counts them; a warning says so.
TEST(AudioStream, AStarvedVoiceHearsSilenceForWhatIsMissingAndSaysSo) {
  ScratchDir dir;
  const std::string path = NoiseWav(dir);
  auto whole = AudioClip::Load(path);
  ASSERT_TRUE(whole);
  AudioCore core(kRate, 2, AudioStreamFill::Manual);
  core.SetMixMayDecode(false);
  const int voice = core.AcquireVoice();
  core.Play(voice, core.NextGeneration(voice), Streamed(path), 0, 0, false);
  std::vector<float> out(2 * 512);
  core.Mix(out.data(), 512);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0; }));
  EXPECT_EQ(core.ReadReport(voice).position, 0) << "waiting for the first frame";

  core.Streamer().FillDue();  // kDueFrames decoded
  const int64_t decoded = AudioStreamer::kDueFrames;
  const int64_t total = decoded + 3000;
  std::vector<float> heard(2 * static_cast<size_t>(total));
  for (int64_t at = 0; at < total; at += 500) {
    const int n = static_cast<int>(std::min<int64_t>(500, total - at));
    core.Mix(heard.data() + 2 * at, n);
  }
  EXPECT_EQ(core.ReadReport(voice).position, static_cast<double>(total)) << "the voice keeps time";
  for (int64_t f = 0; f < total; ++f) {
    const float expected = f < decoded ? AudioCore::SoftClip(whole->Data()[2 * f]) : 0.f;
    ASSERT_EQ(heard[2 * f], expected) << "frame " << f;
  }
  ASSERT_TRUE(core.VoiceStream(voice));
  EXPECT_EQ(core.VoiceStream(voice)->StarvedFrames(), total - decoded);

  LogCapture log;
  core.ReportStream(voice);
  core.ReportStream(voice);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Contains("not decoded in time")) << "the warning names what happened";

  // Filled again, the voice is heard from where it stands.
  core.Streamer().FillDue();
  std::vector<float> again(2 * 1000);
  core.Mix(again.data(), 1000);
  for (int64_t f = 0; f < 1000; ++f) ASSERT_EQ(again[2 * f], AudioCore::SoftClip(whole->Data()[2 * (total + f)]));

  // Stopped while it still waits for its first frame, a play ends there: frames decoded later are
  // never heard.
  core.Play(voice, core.NextGeneration(voice), Streamed(path), 0, 0, false);
  core.Stop(voice);
  core.Mix(again.data(), 1000);
  core.Streamer().FillDue();
  core.Mix(again.data(), 1000);
  EXPECT_TRUE(std::all_of(again.begin(), again.end(), [](float s) { return s == 0; }));
  core.ReleaseVoice(voice);
}

// Who decodes while a device plays: the worker by itself, or in the manual mode only the calls
// of FillDue.
TEST(AudioStream, TheWorkerFillsByItselfAndTheManualModeOnlyWhenAsked) {
  ScratchDir dir;
  const std::string path = NoiseWav(dir);
  for (AudioStreamFill fill : {AudioStreamFill::Worker, AudioStreamFill::Manual}) {
    SCOPED_TRACE(fill == AudioStreamFill::Worker ? "worker" : "manual");
    AudioCore core(kRate, 2, fill);
    core.SetMixMayDecode(false);
    const int voice = core.AcquireVoice();
    core.Play(voice, core.NextGeneration(voice), Streamed(path), 0, 0, false);
    const auto& stream = core.VoiceStream(voice);
    ASSERT_TRUE(stream);
    // The worker is given ample time; the manual mode a tenth of a second in which nothing may happen.
    const auto deadline =
        std::chrono::steady_clock::now() +
        (fill == AudioStreamFill::Worker ? std::chrono::milliseconds(10000) : std::chrono::milliseconds(100));
    while (stream->HasRoom() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(stream->HasRoom(), fill == AudioStreamFill::Manual);
    if (fill == AudioStreamFill::Manual) {
      while (stream->HasRoom()) core.Streamer().FillDue();
    }
    std::vector<float> out(2 * 256);
    core.Mix(out.data(), 256);
    EXPECT_NE(out[0], 0.f) << "the first frames are there";
    core.ReleaseVoice(voice);
  }
}

// Voices played, jumped and let go over and over while the worker decodes and a device thread
// mixes: every stream outlives its readers (run under the sanitizers, and ThreadSanitizer by hand).
TEST(AudioStream, VoicesLetGoWhileTheWorkerDecodesAreSafe) {
  ScratchDir dir;
  const std::string path = NoiseWav(dir);
  auto core = std::make_shared<AudioCore>(kRate, 4);
  core->SetConsumerAttached(true);
  core->SetMixMayDecode(false);
  std::atomic<bool> stop{false};
  std::atomic<bool> inRange{true};
  std::thread device([&] {
    std::vector<float> out(2 * 128);
    while (!stop.load()) {
      core->Mix(out.data(), 128);
      for (float s : out)
        if (!(s >= -1.f && s <= 1.f)) inRange = false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  for (int round = 0; round < 40; ++round) {
    const int voice = core->AcquireVoice();
    ASSERT_GE(voice, 0);
    core->SetLoop(voice, round % 2 == 0);
    core->Play(voice, core->NextGeneration(voice), Streamed(path), round * 997.0, 0, round > 0);
    std::this_thread::sleep_for(std::chrono::microseconds(300 * (round % 5)));
    core->Seek(voice, core->NextGeneration(voice), round * 3001.0);
    core->ReleaseVoice(voice);
  }
  stop = true;
  device.join();
  EXPECT_TRUE(inRange.load());
  core->SetConsumerAttached(false);
  core.reset();  // the streamer's worker is stopped and joined with its mixer
}

// A file gone bad after it was opened ends the play it was to stream, with one error naming it.
TEST(AudioStream, AFileThatCannotBeReadEndsThePlay) {
  ScratchDir dir;
  const std::string path = NoiseWav(dir);
  auto clip = Streamed(path);
  ASSERT_TRUE(clip);
  dir.Write("noise.wav", std::vector<uint8_t>(64, 7));
  AudioCore core(kRate, 2);
  core.SetMixMayDecode(true);
  const int voice = core.AcquireVoice();
  const uint32_t generation = core.NextGeneration(voice);
  core.Play(voice, generation, clip, 0, 0, false);
  std::vector<float> out(2 * 256);
  core.Mix(out.data(), 256);
  const auto report = core.ReadReport(voice);
  EXPECT_EQ(report.generation, generation);
  EXPECT_TRUE(report.ended);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s == 0; }));
  LogCapture log;
  core.ReportStream(voice);
  core.ReportStream(voice);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains("noise.wav"));
  core.ReleaseVoice(voice);
}

}  // namespace
}  // namespace procession::detail
