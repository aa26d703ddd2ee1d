#pragma once
// Writes interleaved float frames to a 16-bit PCM WAV file. The header's sizes are filled in when
// the writer closes; a file left by a crash still holds every frame written, with zero sizes.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace procession {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // False (with a log line naming the file) when the file cannot be created.
  bool Open(const std::string& path, int channels, int sampleRate);
  bool IsOpen() const { return out_.is_open(); }
  // Values are clamped to [-1, 1] and rounded to the nearest 16-bit step.
  void Write(const float* interleaved, int64_t frames);
  // Completes the header. False (with a log line) when a write failed.
  bool Close();
  int64_t FramesWritten() const { return frames_; }
  const std::string& Path() const { return path_; }

 private:
  std::ofstream out_;
  std::string path_;
  std::vector<char> buffer_;
  int channels_ = 0;
  int rate_ = 0;
  int64_t frames_ = 0;
};

}  // namespace procession
