#pragma once
// Encodes interleaved float frames to an Ogg Vorbis file with libvorbis's variable-bit-rate encoder,
// all at once or block by block. The file is written whole or not at all (OutputFile), so an
// interrupted build or import never leaves half a file under the real name.
#include <cstdint>
#include <memory>
#include <string>

namespace procession {

class OggWriter {
 public:
  OggWriter();
  ~OggWriter();
  OggWriter(const OggWriter&) = delete;
  OggWriter& operator=(const OggWriter&) = delete;

  // Starts the file; false with `error` set when the encoder refuses the format or the file cannot
  // be made. `quality` runs from -0.1 to 1.
  bool Open(const std::string& path, int channels, int sampleRate, float quality, std::string& error);
  // Encodes the next frames; false once a write has failed (Finish tells why).
  bool Write(const float* interleaved, int64_t frames);
  // Ends the stream and gives the file its name; false with `error` set when anything failed, and
  // then no file is left. A writer destroyed without Finish leaves no file either.
  bool Finish(std::string& error);

  // The whole file at once.
  static bool Write(const std::string& path, const float* interleaved, int64_t frames, int channels, int sampleRate,
                    float quality, std::string& error);

 private:
  struct Encoder;
  std::unique_ptr<Encoder> enc_;
};

}  // namespace procession
