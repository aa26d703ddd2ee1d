// The software mixer's cost per output buffer. At 48 kHz a 512-frame buffer lasts 10.7 ms; mixing
// 32 voices at varied pitch must take at most 2 % of that (about 210 us), i.e. run at least 50
// times faster than real time ("realtime_x").
//
// Beside the mixer two plain loops give the floor it is measured against: reading every sample the
// 32 voices play once (the memory-bandwidth bound of a unit-step mix, goal: the pitch-1 mix within
// 2 x of it) and a bare interpolating loop over the same pitched voices (goal: the varied-pitch mix
// within 1.5 x of it).
//
// A music voice streamed from its decode-ahead ring, as a device's callback mixes it while the
// worker refills the ring, against the same voice decoded whole (goal: within 1.5 x of it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/internal/audio_core.h"
#include "platform/io/wav_writer.h"

namespace procession {
namespace {

constexpr int kRate = 48000;

// The pitch of voice v of the varied-pitch mixes: 0.5 to 2.
float Pitch(int v) { return 0.5f + 1.5f * static_cast<float>(v) / 31.f; }

std::shared_ptr<AudioClip> Noise(int channels, int rate, float seconds, uint32_t seed) {
  std::vector<float> samples(static_cast<size_t>(seconds * rate) * channels);
  uint32_t x = seed;
  for (float& s : samples) {
    x = x * 1664525u + 1013904223u;
    s = (static_cast<float>(x >> 8) / 16777216.f - 0.5f) * 0.1f;
  }
  return AudioClip::FromSamples("noise", channels, rate, std::move(samples));
}

// Times core.Mix of `frames` frames per iteration and reports how much faster than real time it runs.
void TimeMix(benchmark::State& state, detail::AudioCore& core, int frames) {
  std::vector<float> out(2 * static_cast<size_t>(frames));
  core.SetConsumerAttached(true);
  for (auto _ : state) {
    core.Mix(out.data(), frames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  core.SetConsumerAttached(false);
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * frames / kRate, benchmark::Counter::kIsRate);
}

// 32 looping voices, half mono and half stereo, clips at 44.1 or 48 kHz, pitches spread over
// 0.5 to 2 (a few backwards), every voice routed to one of the five groups.
void BM_Mix32VoicesVariedPitch(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  detail::AudioCore core(kRate, 64);
  std::vector<std::shared_ptr<AudioClip>> clips;
  for (int v = 0; v < 32; ++v) {
    clips.push_back(Noise(v % 2 ? 2 : 1, v % 3 ? 44100 : 48000, 2.f, 17u + static_cast<uint32_t>(v)));
    const int voice = core.AcquireVoice();
    const float pitch = Pitch(v);
    core.SetPitch(voice, v % 8 == 7 ? -pitch : pitch);
    core.SetLoop(voice, true);
    core.SetVolume(voice, 0.5f);
    core.SetGroup(voice, v % AudioMixer::kGroupCount);
    core.Play(voice, core.NextGeneration(voice), clips.back(), 1000.0 * v, 0, false);
  }
  core.SetGroupDecibels(1, -6.f);
  TimeMix(state, core, frames);
}
BENCHMARK(BM_Mix32VoicesVariedPitch)->Arg(512)->Arg(256)->Unit(benchmark::kMicrosecond);

// 32 looping voices at pitch 1 on 48 kHz clips, half mono and half stereo, at constant volume: the
// common case of a game's mix.
void BM_Mix32VoicesPitchOne(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  detail::AudioCore core(kRate, 64);
  std::vector<std::shared_ptr<AudioClip>> clips;
  for (int v = 0; v < 32; ++v) {
    clips.push_back(Noise(v % 2 ? 2 : 1, kRate, 2.f, 17u + static_cast<uint32_t>(v)));
    const int voice = core.AcquireVoice();
    core.SetLoop(voice, true);
    core.SetVolume(voice, 0.5f);
    core.SetGroup(voice, v % AudioMixer::kGroupCount);
    core.Play(voice, core.NextGeneration(voice), clips.back(), 1000.0 * v, 0, false);
  }
  TimeMix(state, core, frames);
}
BENCHMARK(BM_Mix32VoicesPitchOne)->Arg(512)->Arg(256)->Unit(benchmark::kMicrosecond);

// The floor of a unit-step mix: every sample the 32 voices of BM_Mix32VoicesPitchOne read in one
// buffer, read once and summed, moving through the clips as the mix does.
void BM_Mix32ReadBound(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  std::vector<std::shared_ptr<AudioClip>> clips;
  for (int v = 0; v < 32; ++v) clips.push_back(Noise(v % 2 ? 2 : 1, kRate, 2.f, 17u + static_cast<uint32_t>(v)));
  int64_t at = 0;
  for (auto _ : state) {
    float sums[8] = {};  // independent lanes, so the adds are not one chain
    for (const auto& clip : clips) {
      const int64_t n = static_cast<int64_t>(frames) * clip->Channels();
      const int64_t start = (at * clip->Channels()) % (clip->SampleCount() * clip->Channels() - n);
      const float* d = clip->Data() + start;
      for (int64_t i = 0; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j) sums[j] += d[i + j];
    }
    at += frames;
    benchmark::DoNotOptimize(sums);
  }
}
BENCHMARK(BM_Mix32ReadBound)->Arg(512)->Unit(benchmark::kMicrosecond);

// A bare interpolating loop over the voices of BM_Mix32VoicesVariedPitch: linear interpolation
// and a looping position, nothing else.
void BM_Mix32PlainInterpolation(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  std::vector<std::shared_ptr<AudioClip>> clips;
  std::vector<double> positions, steps;
  for (int v = 0; v < 32; ++v) {
    clips.push_back(Noise(v % 2 ? 2 : 1, v % 3 ? 44100 : 48000, 2.f, 17u + static_cast<uint32_t>(v)));
    positions.push_back(1000.0 * v);
    steps.push_back((v % 8 == 7 ? -Pitch(v) : Pitch(v)) * clips.back()->Frequency() / kRate);
  }
  std::vector<float> out(2 * static_cast<size_t>(frames));
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.f);
    for (size_t v = 0; v < clips.size(); ++v) {
      const float* d = clips[v]->Data();
      const int ch = clips[v]->Channels();
      const double length = static_cast<double>(clips[v]->SampleCount());
      double pos = positions[v];
      for (int i = 0; i < frames; ++i) {
        const int64_t i0 = static_cast<int64_t>(pos);
        const int64_t i1 = i0 + 1 < clips[v]->SampleCount() ? i0 + 1 : 0;
        const float frac = static_cast<float>(pos - static_cast<double>(i0));
        const float l = d[i0 * ch] + (d[i1 * ch] - d[i0 * ch]) * frac;
        const float r = ch > 1 ? d[i0 * ch + 1] + (d[i1 * ch + 1] - d[i0 * ch + 1]) * frac : l;
        out[2 * i] += l * 0.5f;
        out[2 * i + 1] += r * 0.5f;
        pos += steps[v];
        if (pos >= length) pos -= length;
        if (pos < 0) pos += length;
      }
      positions[v] = pos;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Mix32PlainInterpolation)->Arg(512)->Unit(benchmark::kMicrosecond);

// One looping stereo music voice of ten seconds at pitch 1, decoded whole (range(0) 0) or streamed
// (1), mixed 512 frames at a time as a device's callback mixes it. The mix here runs thousands of
// times faster than real time, far ahead of any worker, so the ring is topped up between buffers,
// outside the timing, as the worker keeps it in real time; "starved_frames" must stay 0.
void BM_MixMusicVoice(benchmark::State& state) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("procession-bench-music-" + std::to_string(::getpid()) + ".wav"))
          .string();
  {
    auto noise = Noise(2, kRate, 10.f, 5u);
    WavWriter wav;
    std::string error;
    bool written = wav.Open(path, 2, kRate, error);
    if (written) {
      wav.Write(noise->Data(), noise->SampleCount());
      written = wav.Close(error);
    }
    if (!written) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  const bool streamed = state.range(0) != 0;
  auto clip = streamed ? AudioClip::Open(path) : AudioClip::Load(path);
  if (!clip) {
    state.SkipWithError("the music file cannot be read");
    return;
  }
  clip->SetStreaming(streamed);
  detail::AudioCore core(kRate, 4, AudioStreamFill::Manual);
  core.SetMixMayDecode(false);  // a device's thread: it only reads the ring
  const int voice = core.AcquireVoice();
  core.SetLoop(voice, true);
  core.SetGroup(voice, 1);
  core.Play(voice, core.NextGeneration(voice), clip, 0, 0, false);
  std::vector<float> out(2 * 512);
  core.SetConsumerAttached(true);
  for (auto _ : state) {
    state.PauseTiming();  // for both, so that its own cost is the same in both
    core.Streamer().FillDue();
    state.ResumeTiming();
    core.Mix(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  core.SetConsumerAttached(false);
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 512 / kRate, benchmark::Counter::kIsRate);
  if (streamed) state.counters["starved_frames"] = static_cast<double>(core.VoiceStream(voice)->StarvedFrames());
  core.ReleaseVoice(voice);
  std::filesystem::remove(path);
}
BENCHMARK(BM_MixMusicVoice)->Arg(0)->Arg(1)->ArgName("streamed")->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace procession
