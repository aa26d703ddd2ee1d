/*
 * Turns float frames into 16-bit PCM behind a 44-byte WAV header. Open writes that header with a
 * data size of zero, Write converts frames into a buffer that Flush passes to the output file in
 * large pieces, and Close returns to the start to fill in the true sizes before it commits. Those
 * sizes come from frames_ alone, so it counts just the frames that were accepted.
 */
#include "platform/io/wav_writer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace procession {

namespace {
// The RIFF sizes are 32 bits wide.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFu - 36;
constexpr size_t kFlushBytes = 1 << 16;

void Put16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v & 0xff);
  p[1] = static_cast<char>((v >> 8) & 0xff);
}
void Put32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
// Fills exactly 44 bytes, which the caller's array must hold. The RIFF size leaves out its own
// first 8 bytes, hence 36 plus the data. Stereo at 48000 Hz gives 192000 bytes a second and 4
// bytes a frame.
void Header(char* h, int channels, int rate, uint32_t dataBytes) {
  std::copy_n("RIFF", 4, h);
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
  if (!IsOpen()) return;
  std::string error;
  if (!Close(error)) Log::Error("WAV writer: " + error);
}

bool WavWriter::Open(const std::string& path, int channels, int sampleRate, std::string& error) {
  Abandon();
  channels_ = channels;
  rate_ = sampleRate;
  frames_ = 0;
  error_.clear();
  if (!file_.Open(path, error)) return false;
  char h[44];
  Header(h, channels, sampleRate, 0);
  file_.Write(h, sizeof h);
  return true;
}

void WavWriter::Write(const float* interleaved, int64_t frames) {
  if (!IsOpen() || frames <= 0 || !error_.empty() || file_.Failed()) return;
  const size_t values = static_cast<size_t>(frames) * static_cast<size_t>(channels_);
  // Tested before the buffer grows, so a block is taken whole or refused whole. In stereo the
  // largest total that fits is 1073741814 frames.
  if (static_cast<uint64_t>(frames_ + frames) * static_cast<uint64_t>(channels_) * 2 > kMaxDataBytes) {
    error_ = "cannot write '" + file_.Path() + "': a WAV file holds at most 4 GiB of samples";
    return;
  }
  const size_t at = buffer_.size();
  buffer_.resize(at + values * 2);
  for (size_t i = 0; i < values; ++i) {
    const float v = std::clamp(interleaved[i], -1.f, 1.f);
    // The scale is 32767 on both sides, so -1 gives -32767.
    const auto s = static_cast<int16_t>(std::lrint(v * 32767.f));
    Put16(buffer_.data() + at + 2 * i, static_cast<uint16_t>(s));
  }
  frames_ += frames;
  if (buffer_.size() >= kFlushBytes) Flush();
}

bool WavWriter::Flush() {
  const bool ok = buffer_.empty() || file_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

bool WavWriter::Close(std::string& error) {
  if (!IsOpen()) {
    error = "WAV writer: no file is open";
    return false;
  }
  Flush();
  if (!error_.empty()) {
    error = error_;
    Abandon();
    return false;
  }
  const uint64_t bytes = static_cast<uint64_t>(frames_) * static_cast<uint64_t>(channels_) * 2;
  char h[44];
  Header(h, channels_, rate_, static_cast<uint32_t>(bytes));
  file_.WriteAt(0, h, sizeof h);
  return file_.Commit(error);
}

void WavWriter::Abandon() {
  buffer_.clear();
  file_.Abandon();
}

}  // namespace procession
