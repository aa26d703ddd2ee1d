// The software mixer's cost per output buffer. At 48 kHz a 512-frame buffer lasts 10.7 ms; mixing
// 32 voices at varied pitch must take at most 2 % of that (about 210 us), i.e. run at least 50
// times faster than real time ("realtime_x").
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio.h"
#include "platform/internal/audio_core.h"

namespace procession {
namespace {

constexpr int kRate = 48000;

std::shared_ptr<AudioClip> Noise(int channels, int rate, float seconds, uint32_t seed) {
  std::vector<float> samples(static_cast<size_t>(seconds * rate) * channels);
  uint32_t x = seed;
  for (float& s : samples) {
    x = x * 1664525u + 1013904223u;
    s = (static_cast<float>(x >> 8) / 16777216.f - 0.5f) * 0.1f;
  }
  return AudioClip::FromSamples("noise", channels, rate, std::move(samples));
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
    const float pitch = 0.5f + 1.5f * static_cast<float>(v) / 31.f;
    core.SetPitch(voice, v % 8 == 7 ? -pitch : pitch);
    core.SetLoop(voice, true);
    core.SetVolume(voice, 0.5f);
    core.SetGroup(voice, v % AudioMixer::kGroupCount);
    core.Play(voice, core.NextGeneration(voice), clips.back(), 1000.0 * v, 0, false);
  }
  core.SetGroupDecibels(1, -6.f);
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
BENCHMARK(BM_Mix32VoicesVariedPitch)->Arg(512)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace procession
