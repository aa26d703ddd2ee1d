/*
 * Builds WAV images byte by byte, reads recordings back and keeps test files in scratch folders.
 * The WAV writer and reader do not call the audio system, so an error in its own WAV handling
 * cannot cancel itself out in a test. The last helper runs a real audio system on the null output
 * and counts what it logged.
 */
#include "support/audio_fixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/audio/audio.h"

namespace procession::testing {

namespace {
// Appends the low bytes of v, lowest first: 480 in 2 bytes becomes E0 01. The count must not
// exceed 4, as a 32-bit value cannot be shifted further.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xff));
}
void Tag(std::vector<uint8_t>& out, const char* four) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(four[i]));
}
}  // namespace

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running side by side, and the counter separates folders
  // within one program.
  path_ = (std::filesystem::temp_directory_path() /
           ("procession-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
              .string();
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string ScratchDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  const std::string path = File(name);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<uint8_t> WavBytes(int tag, int channels, int rate, int bits, const std::vector<uint8_t>& data,
                              bool extensible) {
  std::vector<uint8_t> fmt;
  Put(fmt, extensible ? 0xFFFE : static_cast<uint32_t>(tag), 2);
  Put(fmt, static_cast<uint32_t>(channels), 2);
  Put(fmt, static_cast<uint32_t>(rate), 4);
  // Bytes per second, then bytes per frame: 48000 Hz with 2 channels of 16 bits gives 192000 and
  // 4.
  Put(fmt, static_cast<uint32_t>(rate * channels * bits / 8), 4);
  Put(fmt, static_cast<uint32_t>(channels * bits / 8), 2);
  Put(fmt, static_cast<uint32_t>(bits), 2);
  if (extensible) {
    Put(fmt, 22, 2);                           // extension size
    Put(fmt, static_cast<uint32_t>(bits), 2);  // valid bits
    Put(fmt, 0, 4);                            // channel mask
    Put(fmt, static_cast<uint32_t>(tag), 2);   // sub-format GUID, first two bytes
    const uint8_t rest[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.insert(fmt.end(), rest, rest + 14);
  }
  std::vector<uint8_t> out;
  Tag(out, "RIFF");
  // The RIFF size leaves out its own tag and size field. It is 36 plus the data for the plain
  // 16-byte format chunk and 60 plus the data for the extensible one.
  Put(out, static_cast<uint32_t>(4 + 8 + fmt.size() + 8 + data.size()), 4);
  Tag(out, "WAVE");
  Tag(out, "fmt ");
  Put(out, static_cast<uint32_t>(fmt.size()), 4);
  out.insert(out.end(), fmt.begin(), fmt.end());
  Tag(out, "data");
  Put(out, static_cast<uint32_t>(data.size()), 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  // The cast keeps the bit pattern of negative samples, so -2 is written as FE FF.
  for (int16_t s : samples) Put(out, static_cast<uint16_t>(s), 2);
  return out;
}

WavContent ReadWav16(const std::string& path) {
  WavContent c;
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The length is tested first, so the comparisons never read past a short file. An extensible
  // format chunk moves the data tag further on, so such a file is refused here, and the caller
  // gets zero channels and no samples.
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 36, "data", 4) != 0) {
    ADD_FAILURE() << path << " is not a plain 16-bit WAV file";
    return c;
  }
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | static_cast<uint32_t>(u16(at + 2)) << 16); };
  EXPECT_EQ(u16(20), 1);
  EXPECT_EQ(u16(34), 16);
  c.channels = u16(22);
  c.rate = static_cast<int>(u32(24));
  const uint32_t size = u32(40);
  EXPECT_EQ(size, bytes.size() - 44) << "data size in the header";
  EXPECT_EQ(u32(4), bytes.size() - 8) << "RIFF size in the header";
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) c.samples.push_back(static_cast<int16_t>(u16(at)));
  return c;
}

size_t OpenOutputTwiceOnTheNullDevice(Engine& engine, const LogCapture& log) {
  {
    AudioSystem audio;
    EXPECT_EQ(audio.OpenOutput(engine), AudioOutputKind::Null);
    engine.Step(0.01);
    EXPECT_EQ(audio.FramesProduced(), 480);
    EXPECT_EQ(audio.OpenOutput(engine), AudioOutputKind::Null);
  }
  size_t said = 0;
  // Counted after the audio system is gone, so lines logged while it shuts down are included. A
  // line adds one however often it holds the words.
  for (auto& line : log.Lines()) said += line.text.find("null device") != std::string::npos;
  return said;
}

}  // namespace procession::testing
