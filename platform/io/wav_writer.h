#pragma once
// Writes interleaved float frames to a 16-bit PCM WAV file, whole or not at all: the frames go to
// a temporary file beside the target, which takes the target's name only when Close has completed
// the header. A target that cannot be sought in (a pipe, a terminal) is refused at Open, since the
// header's sizes are known only at the end.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/io/output_file.h"

namespace procession {

class WavWriter {
 public:
  WavWriter() = default;
  ~WavWriter();  // completes an open file; a failure is logged
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // False, with one line in `error` naming the file and the system's reason, when the file cannot
  // be created.
  bool Open(const std::string& path, int channels, int sampleRate, std::string& error);
  bool IsOpen() const { return file_.IsOpen(); }
  // Values are clamped to [-1, 1] and rounded to the nearest 16-bit step. A failed write is kept
  // for Close to report; later frames are dropped.
  void Write(const float* interleaved, int64_t frames);
  // Completes the header and puts the file in place. False, with the one line, when any write
  // failed; no file is then left behind.
  bool Close(std::string& error);
  // Drops the recording; no file is left behind.
  void Abandon();
  int64_t FramesWritten() const { return frames_; }
  const std::string& Path() const { return file_.Path(); }

 private:
  bool Flush();

  OutputFile file_;
  std::vector<char> buffer_;  // converted samples not yet written
  std::string error_;         // a limit this writer enforces itself
  int channels_ = 0;
  int rate_ = 0;
  int64_t frames_ = 0;
};

}  // namespace procession
