/*
 * Makes song files for tests in two independent ways: one function computes a beat track sample by
 * sample and writes it as a WAV, the other writes level and marker JSON next to a copied sound.
 * Both return false and fill `error` on failure. The audio is repeatable, because its noise starts
 * from a fixed seed and everything else follows from the song's fields.
 */
#include "support/song_fixtures.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

#include "platform/io/assets.h"
#include "platform/io/wav_writer.h"

namespace procession::testing {

bool WriteBeatSong(const std::string& path, const BeatSong& song, std::string& error) {
  constexpr double kPi = 3.14159265358979323846;
  const auto frames = static_cast<int64_t>(song.seconds * song.rate);
  std::vector<float> samples(static_cast<size_t>(frames), 0.f);
  const double beat = 60.0 / song.tempo;
  uint32_t noise = 12345;
  // k counts eighth notes, and the loop ends at the first one past the song's length, so the tempo
  // must be positive. Each time is computed from k rather than summed, so rounding does not build
  // up. At 120 BPM with offset 0.25, k = 1 falls at 0.5 s, frame 11025 at 22050 Hz.
  for (int64_t k = 0;; ++k) {
    const double at = song.offset + static_cast<double>(k) * beat / 2;
    const auto start = static_cast<int64_t>(std::llround(at * song.rate));
    if (start >= frames) break;
    // Even k are beats, and eight eighths make a bar of four: at 120 BPM the bar lines fall at
    // 0.25 s, 2.25 s and so on.
    const bool onBeat = k % 2 == 0, downbeat = k % 8 == 0;
    const int64_t length = onBeat ? song.rate / 8 : song.rate / 40;
    for (int64_t i = 0; i < length && start + i < frames; ++i) {
      const double t = static_cast<double>(i) / song.rate;
      double v;
      if (onBeat) {
        v = (downbeat ? 1.0 : 0.7) * std::sin(2 * kPi * 60 * t) * std::exp(-t * 30);
      } else {
        // Unsigned arithmetic wraps by definition, which the generator relies on. The upper 24
        // bits are then scaled to the range from -1 up to, but not including, 1.
        noise = noise * 1664525u + 1013904223u;
        v = 0.3 * ((static_cast<double>(noise >> 8) / (1 << 24)) * 2 - 1) * std::exp(-t * 200);
      }
      // Adds instead of assigning, so notes that overlap at a fast tempo mix.
      samples[static_cast<size_t>(start + i)] += static_cast<float>(v * song.level);
    }
  }
  // A soft held chord under the beat, as in any song: no stretch of it is digital silence.
  for (int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / song.rate;
    samples[static_cast<size_t>(i)] += static_cast<float>(
        song.level * 0.05 *
        (std::sin(2 * kPi * 220 * t) + std::sin(2 * kPi * 277.2 * t) + std::sin(2 * kPi * 329.6 * t)));
  }
  WavWriter wav;
  if (!wav.Open(path, 1, song.rate, error)) return false;
  wav.Write(samples.data(), frames);
  return wav.Close(error);
}

bool WriteSongFiles(const std::filesystem::path& folder, const std::string& name, const std::string& title,
                    std::string& error) {
  std::error_code ec;
  // The error code is not read here: if the folder is missing, the copy below fails and reports
  // it.
  std::filesystem::create_directories(folder, ec);
  // Title and name go into the JSON unescaped, so they must not hold quotes or backslashes. The
  // range from 2 to 10 lasts 8 seconds, the same as the single dance and camera sections.
  const std::string level = R"({"name": ")" + title + R"(", "level": -1, "music": ")" + name +
                            R"(.ogg", "timeRange": [2, 10], "beatTime": 0.5, "danceSpeed": 1,
  "danceSections": [{"dance": 1, "time": 8, "speed": 1, "timeRange": [0, 8]}],
  "cameraSections": [{"name": "F", "time": 8, "timeRange": [0, 8]}]})";
  const std::string sheet =
      R"({"beats": [{"pos": "L", "time": 4}, {"pos": "R", "time": 5}, {"pos": "L", "time": 6}, {"pos": "R", "time": 7}]})";
  std::filesystem::copy_file(FindAsset("sounds/Hit 01.ogg"), folder / (name + ".ogg"),
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) {
    error = (folder / (name + ".ogg")).string() + ": " + ec.message();
    return false;
  }
  for (const auto& [file, text] : {std::pair{name + ".json", level}, std::pair{name + "_beats.json", sheet}}) {
    std::ofstream out(folder / file, std::ios::binary);
    out << text;
    // Flushing pushes the buffered text out now, so a failed open or write shows in the stream's
    // state before success is returned.
    if (!out.flush()) {
      error = (folder / file).string() + ": cannot be written";
      return false;
    }
  }
  return true;
}

}  // namespace procession::testing
