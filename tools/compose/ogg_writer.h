#pragma once
// Encodes interleaved float frames to an Ogg Vorbis file with libvorbis's variable-bit-rate encoder.
// The file is written whole or not at all (OutputFile), so an interrupted build never leaves half a
// file under the real name.
#include <cstdint>
#include <string>

namespace procession {

class OggWriter {
 public:
  // False with `error` set when the encoder or the file fails. `quality` runs from -0.1 to 1.
  static bool Write(const std::string& path, const float* interleaved, int64_t frames, int channels, int sampleRate,
                    float quality, std::string& error);
};

}  // namespace procession
