#pragma once
// Songs made for the importer's tests: a steady beat whose every note is known.
#include <filesystem>
#include <string>

namespace procession::testing {

struct BeatSong {
  double tempo = 120;    // beats per minute
  double seconds = 40;   // length
  double offset = 0.25;  // the time of the first beat, a bar line
  int rate = 22050;      // frames a second, mono
  float level = 0.5f;    // 0 writes silence
};

// Writes a 16-bit mono WAV: a low kick on every beat (the strongest on each bar's first), a short
// high tick on every eighth between them, over a soft held chord. False with `error` set when the file cannot be
// written.
bool WriteBeatSong(const std::string& path, const BeatSong& song, std::string& error);

// Writes a small song the level loader accepts into `folder`: NAME.json titled `title`, a ten-second
// run at 120 BPM with four timed markers in NAME_beats.json, and NAME.ogg (a short sound of the
// game's assets). False with `error` set when a file cannot be written.
bool WriteSongFiles(const std::filesystem::path& folder, const std::string& name, const std::string& title,
                    std::string& error);

}  // namespace procession::testing
