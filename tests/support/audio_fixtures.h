#pragma once
// Small audio fixtures written at test time: WAV files of any layout, a scratch folder, and a
// reader for the 16-bit WAV files the audio system writes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace procession::testing {

// A folder under the system's temporary directory, removed with everything in it on destruction.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::string path_;
};

// A RIFF WAVE image: `tag` 1 (integer PCM) or 3 (float); `extensible` writes the 40-byte format
// chunk with the tag in its sub-format. `data` is the raw sample bytes.
std::vector<uint8_t> WavBytes(int tag, int channels, int rate, int bits, const std::vector<uint8_t>& data,
                              bool extensible = false);
// 16-bit PCM samples as little-endian bytes.
std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples);

struct WavContent {
  int channels = 0;
  int rate = 0;
  std::vector<int16_t> samples;  // interleaved
};
// Reads a 16-bit PCM WAV with a plain 44-byte header; fails the current test on anything else.
WavContent ReadWav16(const std::string& path);

// Opens the output of a fresh audio system on `engine` twice, with a 10 ms step between, and fails
// the current test unless both gave the null output and the step mixed its frames. Returns the
// lines of `log` that speak of the null device.
size_t OpenOutputTwiceOnTheNullDevice(Engine& engine, const LogCapture& log);

}  // namespace procession::testing
