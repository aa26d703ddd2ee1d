/*
 * Turns float frames into a 16-bit PCM WAV stream. Open writes a 44-byte header with a data size
 * of zero, Write appends converted samples and counts frames, and Close seeks back to rewrite the
 * header from that count. The destructor closes a file still open, so its sizes are filled in too.
 */
#include "platform/wav_writer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine.h"

namespace procession {

namespace {
void Put16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v & 0xff);
  p[1] = static_cast<char>((v >> 8) & 0xff);
}
void Put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
void Header(char* h, int channels, int rate, uint32_t dataBytes) {
  std::copy_n("RIFF", 4, h);
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
  Put32(h + 4, 36 + dataBytes);
  std::copy_n("WAVEfmt ", 8, h + 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // integer PCM
  Put16(h + 22, static_cast<uint32_t>(channels));
  Put32(h + 24, static_cast<uint32_t>(rate));
  Put32(h + 28, static_cast<uint32_t>(rate * channels * 2));
  Put16(h + 32, static_cast<uint32_t>(channels * 2));
  Put16(h + 34, 16);
  std::copy_n("data", 4, h + 36);
  Put32(h + 40, dataBytes);
}
}  // namespace

WavWriter::~WavWriter() {
  if (IsOpen()) Close();
}

bool WavWriter::Open(const std::string& path, int channels, int sampleRate) {
  if (IsOpen()) Close();
  path_ = path;
  channels_ = channels;
  frames_ = 0;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    Log::Error("WAV writer: cannot create \"" + path + "\"");
    return false;
  }
  char h[44];
  Header(h, channels, sampleRate, 0);
  out_.write(h, 44);
  rate_ = sampleRate;
  return static_cast<bool>(out_);
}

void WavWriter::Write(const float* interleaved, int64_t frames) {
  if (!IsOpen() || frames <= 0) return;
  const size_t values = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
  buffer_.resize(values * 2);
  for (size_t i = 0; i < values; ++i) {
    const float v = std::clamp(interleaved[i], -1.f, 1.f);
    // Clamping first keeps a loud value from wrapping in the cast: 1.5 becomes 1 and then 32767.
    const auto s = static_cast<int16_t>(std::lrint(v * 32767.f));
    Put16(buffer_.data() + 2 * i, static_cast<uint16_t>(s));
  }
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  frames_ += frames;
}

bool WavWriter::Close() {
  if (!IsOpen()) return false;
  const uint64_t bytes = static_cast<uint64_t>(frames_) * static_cast<uint64_t>(channels_) * 2;
  char h[44];
  // The size is capped so that adding 36 in Header still fits in 32 bits.
  Header(h, channels_, rate_, static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFFu - 36)));
  out_.seekp(0);
  out_.write(h, 44);
  out_.flush();
  // Read before closing: a stream error from an earlier Write stays set, so this check covers
  // those writes too.
  const bool ok = static_cast<bool>(out_);
  out_.close();
  if (!ok) Log::Error("WAV writer: writing \"" + path_ + "\" failed");
  return ok;
}

}  // namespace procession
