// procession-compose: renders a level's score to its music and its beat sheet, and synthesises the
// game's sound effects. Run by the build; its outputs go to the build tree's generated assets.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "dance/score.h"
#include "platform/core/log.h"
#include "platform/io/output_file.h"
#include "platform/io/wav_writer.h"
#include "tools/compose/ogg_writer.h"
#include "tools/compose/synth.h"

namespace procession {
namespace {

// Printed when the arguments do not fit. The exit code is then 2, as for an output ending that is
// not known; work that fails gives 1.
constexpr const char* kUsage =
    "usage: procession-compose music SCORE OUT     render a score to OUT (.ogg or .wav)\n"
    "       procession-compose sheet SCORE OUT     write the beat sheet of a score's markers\n"
    "       procession-compose effect NAME OUT     synthesise a sound effect to OUT (.ogg or .wav)\n"
    "       procession-compose info SCORE          print a score's length, sections and markers\n";

// The size test comes first because the unsigned subtraction would wrap for a string shorter than
// the tail, and compare would throw. The match is case-sensitive, so ".OGG" is not ".ogg".
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Picks the encoder by the ending of the output path and returns the process exit code.
int WriteAudio(const std::vector<float>& frames, const std::string& out) {
  // The vector counts samples while both writers take frames: 96000 samples in stereo are 48000
  // frames, or one second.
  const int64_t count = static_cast<int64_t>(frames.size() / Synth::kChannels);
  if (EndsWith(out, ".ogg")) {
    std::string error;
    if (!OggWriter::Write(out, frames.data(), count, Synth::kChannels, Synth::kSampleRate, 0.5f, error)) {
      std::cerr << "procession-compose: " << error << "\n";
      return 1;
    }
    return 0;
  }
  if (EndsWith(out, ".wav")) {
    WavWriter wav;
    std::string error;
    if (!wav.Open(out, Synth::kChannels, Synth::kSampleRate, error)) {
      std::cerr << "procession-compose: " << error << "\n";
      return 1;
    }
    wav.Write(frames.data(), count);
    if (!wav.Close(error)) {
      std::cerr << "procession-compose: " << error << "\n";
      return 1;
    }
    return 0;
  }
  std::cerr << "procession-compose: " << out << ": the output should end in .ogg or .wav\n";
  return 2;
}

// Builds the JSON in memory and writes it in one go. The sheet holds the position of each marker
// in score order, without its time.
int WriteSheet(const Score& score, const std::string& out) {
  std::string text = "{\n  \"beats\": [";
  // The separator goes before every entry but the first, so no comma trails and a score without
  // markers gives an empty array.
  for (size_t i = 0; i < score.markers.size(); ++i)
    text += std::string(i ? ",\n" : "\n") + "    {\"pos\": \"" + PosTypeName(score.markers[i].pos) + "\"}";
  text += "\n  ]\n}\n";
  OutputFile file;
  std::string error;
  if (file.Open(out, error)) file.Write(text.data(), text.size());  // a failed write is reported by Commit
  // After a failed Open the IsOpen test skips Commit, so the error printed is the one Open set.
  if (!file.IsOpen() || !file.Commit(error)) {
    std::cerr << "procession-compose: " << error << "\n";
    return 1;
  }
  return 0;
}

int Info(const Score& score) {
  std::printf("tempo %.2f BPM, beat %.6f s, bar %.6f s, length %.3f s, %zu notes, %zu markers\n", score.tempo,
              score.BeatSeconds(), score.BarSeconds(), score.length, score.notes.size(), score.markers.size());
  // Sections are stored as bar counts, so each start is the sum of those before it: 4 and 8 bars
  // of 2 s start at 0 s and 8 s.
  double at = 0;
  for (size_t i = 0; i < score.sectionBars.size(); ++i) {
    std::printf("section %zu: %d bars from %.3f s\n", i, score.sectionBars[i], at);
    at += score.sectionBars[i] * score.BarSeconds();
  }
  // front and back must not be called on an empty vector; they give the earliest and latest marker
  // when the markers are in time order.
  if (!score.markers.empty())
    std::printf("markers from %.3f s to %.3f s\n", score.markers.front().time, score.markers.back().time);
  return 0;
}

// Checks the command and argument count before any file is loaded, so the later uses of args[1]
// and args[2] are in range.
int Run(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string& command = args[0];
  // Handled before the score commands because its second argument is an effect's name, not a file
  // to load.
  if (command == "effect") {
    if (args.size() != 3) {
      std::cerr << kUsage;
      return 2;
    }
    std::vector<float> frames = Synth::RenderEffect(args[1]);
    // An empty result is how RenderEffect tells of an unknown name.
    if (frames.empty()) {
      std::cerr << "procession-compose: no effect named \"" << args[1] << "\"; known:";
      for (const auto& n : Synth::EffectNames()) std::cerr << " " << n;
      std::cerr << "\n";
      return 1;
    }
    return WriteAudio(frames, args[2]);
  }
  if (command != "music" && command != "sheet" && command != "info") {
    std::cerr << kUsage;
    return 2;
  }
  // info takes exactly two arguments and the others exactly three. "music" with two fails as false
  // != true, "info" with three as true != false, and four or more by the last test.
  if ((command == "info") != (args.size() == 2) || args.size() > 3) {
    std::cerr << kUsage;
    return 2;
  }
  std::shared_ptr<Score> score = Score::LoadFile(args[1]);
  if (!score) return 1;  // the loader has said why
  if (command == "info") return Info(*score);
  if (command == "sheet") return WriteSheet(*score, args[2]);
  return WriteAudio(Synth::RenderScore(*score), args[2]);
}

}  // namespace
}  // namespace procession

int main(int argc, char** argv) {
  // Turned on before Run so that messages logged while a score loads reach the terminal.
  procession::Log::EchoToStderr(true);
  return procession::Run(std::vector<std::string>(argv + 1, argv + argc));
}
