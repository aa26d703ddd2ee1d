// The song importer on a three-minute song: the analysis (decoding with libsndfile, aubio's beat
// tracker and onset detector, the loudness envelopes and the steady-tempo fit) on one core, with a
// goal of 3 s and 64 MiB of peak memory, and the charting of its level. The song is the Parade
// score rendered by the composer, repeated to three minutes and encoded as Ogg Vorbis once.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dance/score.h"
#include "platform/core/log.h"
#include "platform/io/assets.h"
#include "tools/compose/ogg_writer.h"
#include "tools/compose/synth.h"
#include "tools/import/song_analysis.h"
#include "tools/import/song_chart.h"

namespace procession {
namespace {

constexpr double kSongSeconds = 180;

const std::string& ThreeMinuteSong() {
  static const std::string path = [] {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "procession-bench-song.ogg";
    auto score = Score::LoadFile(AssetPath("scores/parade.json").string());
    if (!score) return std::string();
    const std::vector<float> once = Synth::RenderScore(*score);
    const auto frames = static_cast<size_t>(kSongSeconds * Synth::kSampleRate) * Synth::kChannels;
    std::vector<float> song(frames);
    for (size_t i = 0; i < frames; ++i) song[i] = once[i % once.size()];
    std::string error;
    if (!OggWriter::Write(file.string(), song.data(), static_cast<int64_t>(frames / Synth::kChannels), Synth::kChannels,
                          Synth::kSampleRate, 0.5f, error)) {
      Log::Error(error);
      return std::string();
    }
    return file.string();
  }();
  return path;
}

// The process's resident high-water mark, in bytes; reset by ResetPeakMemory.
double PeakMemory() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kib = 0;
  while (status >> key) {
    if (key == "VmHWM:") {
      status >> kib;
      break;
    }
  }
  return kib * 1024;
}
double ResidentMemory() {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kib = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> kib;
      break;
    }
  }
  return kib * 1024;
}
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_AnalyseThreeMinuteSong(benchmark::State& state) {
  const std::string& path = ThreeMinuteSong();
  if (path.empty()) {
    state.SkipWithError("the song could not be made");
    return;
  }
  SongAnalysis analysis;
  std::string error;
  // The memory one analysis adds above what the process held before it.
  ResetPeakMemory();
  const double before = ResidentMemory();
  if (!AnalyseSong(path, SongLimits{}, analysis, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const double peak = PeakMemory() - before;
  for (auto _ : state) {
    AnalyseSong(path, SongLimits{}, analysis, error);
    benchmark::DoNotOptimize(analysis.onsets.data());
  }
  state.counters["peak_MiB"] = peak / (1024 * 1024);
  state.counters["tempo"] = analysis.Tempo();
  state.counters["song_s"] = analysis.length;
}
BENCHMARK(BM_AnalyseThreeMinuteSong)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ChartThreeMinuteSong(benchmark::State& state) {
  const std::string& path = ThreeMinuteSong();
  SongAnalysis analysis;
  std::string error;
  if (path.empty() || !AnalyseSong(path, SongLimits{}, analysis, error)) {
    state.SkipWithError("the song could not be analysed");
    return;
  }
  ChartOptions options{.difficulty = ChartDifficulty::Hard, .title = "Bench", .music = "bench.ogg"};
  size_t markers = 0;
  for (auto _ : state) {
    const SongChart chart = ChartSong(analysis, options);
    markers = chart.markers.size();
    benchmark::DoNotOptimize(chart.SheetText());
  }
  state.counters["markers"] = static_cast<double>(markers);
}
BENCHMARK(BM_ChartThreeMinuteSong)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace procession
