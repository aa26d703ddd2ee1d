/*
 * Tests how clips are opened, decoded, refused, read in pieces and streamed. Most cases build a
 * WAV in memory with WavBytes, change some bytes where needed, and write it to a scratch folder,
 * since clips are loaded by path; Ogg cases use fixture files. Refusals are checked through a
 * LogCapture, which must hold exactly one error. Open reads only the format, and the samples come
 * with LoadAudioData, either on the spot or from a background decode started earlier.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/audio/internal/audio_stream.h"
#include "support/audio_fixtures.h"

namespace procession {
namespace {

using testing::Pcm16Bytes;
using testing::ScratchDir;
using testing::WavBytes;

// Takes ints so that values such as 0x80 can be listed without a cast; each is cut to its low 8
// bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// Copies the values as they lie in memory, so the bytes come out in the machine's own order.
template <class T>
std::vector<uint8_t> Raw(std::initializer_list<T> values) {
  std::vector<uint8_t> out(values.size() * sizeof(T));
  std::memcpy(out.data(), std::data(values), out.size());
  return out;
}

struct FormatCase {
  const char* label;
  // The WAV format tag: 1 for integer PCM, 3 for floating point.
  int tag;
  int bits;
  bool extensible;
  std::vector<uint8_t> data;    // two frames of stereo
  std::vector<float> expected;  // the four decoded values
};

class AudioClipFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(AudioClipFormats, DecodesToFloatsInUnitRange) {
  const FormatCase& c = GetParam();
  ScratchDir dir;
  const std::string path =
      dir.Write(std::string(c.label) + ".wav", WavBytes(c.tag, 2, 8000, c.bits, c.data, c.extensible));
  auto clip = AudioClip::Load(path);
  // Stops the test here on a null clip, which the lines below would dereference.
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Name(), c.label);
  EXPECT_EQ(clip->Channels(), 2);
  EXPECT_EQ(clip->Frequency(), 8000);
  ASSERT_EQ(clip->SampleCount(), 2);
  for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(clip->Data()[i], c.expected[i]) << "value " << i;
}

// Integers are divided by half their range, so the lowest value gives exactly -1 and the highest
// falls just short of 1. Eight-bit WAV is unsigned around 128: 255 gives 127/128 and 64 gives
// -64/128 = -0.5. The 24-bit bytes are low byte first, so 0, 0, 0x40 is 4194304, and over 8388608
// that is 0.5. Float files keep their values.
INSTANTIATE_TEST_SUITE_P(
    Wav, AudioClipFormats,
    ::testing::Values(
        FormatCase{"pcm8", 1, 8, false, Bytes({0, 128, 255, 64}), {-1.f, 0.f, 127 / 128.f, -0.5f}},
        FormatCase{"pcm16", 1, 16, false, Pcm16Bytes({-32768, 0, 32767, 16384}), {-1.f, 0.f, 32767 / 32768.f, 0.5f}},
        FormatCase{"pcm24",
                   1,
                   24,
                   false,
                   Bytes({0, 0, 0x80, 0, 0, 0, 0xff, 0xff, 0x7f, 0, 0, 0x40}),
                   {-1.f, 0.f, 8388607 / 8388608.f, 0.5f}},
        FormatCase{"pcm32", 1, 32, false, Raw<int32_t>({INT32_MIN, 0, 1 << 30, -(1 << 29)}), {-1.f, 0.f, 0.5f, -0.25f}},
        FormatCase{"float32", 3, 32, false, Raw<float>({-0.75f, 0.f, 0.25f, 1.f}), {-0.75f, 0.f, 0.25f, 1.f}},
        FormatCase{"float64", 3, 64, false, Raw<double>({0.125, -0.5, 0.0, 0.875}), {0.125f, -0.5f, 0.f, 0.875f}},
        FormatCase{"extensible16", 1, 16, true, Pcm16Bytes({16384, -16384, 0, 8192}), {0.5f, -0.5f, 0.f, 0.25f}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(AudioClip, OpenReadsTheFormatAndDecodesOnlyWhenAsked) {
  ScratchDir dir;
  // 22050 samples at 44100 Hz make the 0.5 s expected below. The count and length must be known
  // while the state is still Unloaded.
  std::vector<int16_t> samples(22050, 0);
  const std::string path = dir.Write("Hit 01.wav", WavBytes(1, 1, 44100, 16, Pcm16Bytes(samples)));
  auto clip = AudioClip::Open(path);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->Name(), "Hit 01");
  EXPECT_EQ(clip->Path(), path);
  EXPECT_EQ(clip->SampleCount(), 22050);
  EXPECT_FLOAT_EQ(clip->Length(), 0.5f);
  EXPECT_EQ(clip->State(), AudioClip::LoadState::Unloaded);
  EXPECT_TRUE(clip->LoadAudioData());
  EXPECT_TRUE(clip->LoadAudioData());  // a second load is harmless
  EXPECT_EQ(clip->State(), AudioClip::LoadState::Loaded);
}

TEST(AudioClip, SkipsUnknownChunksAndOddPadding) {
  ScratchDir dir;
  std::vector<uint8_t> wav = WavBytes(1, 1, 8000, 16, Pcm16Bytes({100, -100}));
  // Insert a 3-byte "LIST" chunk (padded to 4) between "fmt " and "data".
  std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  // Offset 36 is the end of the 12-byte RIFF header and the 24-byte format chunk. The chunk states
  // a size of 3 but takes 4 data bytes; a reader that ignores the padding would look for the data
  // chunk one byte early.
  wav.insert(wav.begin() + 36, list.begin(), list.end());
  // The RIFF size leaves out its own first 8 bytes: 48 bytes plus the 12 inserted make 60, so 52
  // is stored.
  const uint32_t riff = static_cast<uint32_t>(wav.size() - 8);
  std::memcpy(wav.data() + 4, &riff, 4);
  auto clip = AudioClip::Load(dir.Write("chunks.wav", wav));
  ASSERT_TRUE(clip);
  ASSERT_EQ(clip->SampleCount(), 2);
  EXPECT_FLOAT_EQ(clip->Data()[0], 100 / 32768.f);
}

struct BadCase {
  const char* label;
  std::vector<uint8_t> bytes;  // empty vector with `missing` means no file at all
  bool missing;
  const char* fragment;  // part of the one error line
};

class AudioClipRejects : public ::testing::TestWithParam<BadCase> {};

// The fragment is looked for in the first captured line of any level, so the error must also be
// the first thing logged. The count is asserted before that line is read.
TEST_P(AudioClipRejects, WithOneErrorNamingTheFile) {
  const BadCase& c = GetParam();
  ScratchDir dir;
  const std::string path = c.missing ? dir.File("absent.wav") : dir.Write(std::string(c.label) + ".wav", c.bytes);
  LogCapture log;
  EXPECT_EQ(AudioClip::Load(path), nullptr);
  ASSERT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_NE(log.Lines()[0].text.find(path), std::string::npos) << log.Lines()[0].text;
  EXPECT_NE(log.Lines()[0].text.find(c.fragment), std::string::npos) << log.Lines()[0].text;
}

// The 64 samples take 128 bytes and the header still says so, but only 118 are left in the file.
std::vector<uint8_t> Truncated() {
  auto wav = WavBytes(1, 2, 8000, 16, Pcm16Bytes(std::vector<int16_t>(64, 7)));
  wav.resize(wav.size() - 10);
  return wav;
}
// Overwrites one 16-bit field of a valid stereo file, so that nothing else can cause the refusal.
// Offsets count from the start of the file: 20 is the format tag, 22 the channel count, 32 the
// block size and 34 the bits per sample.
std::vector<uint8_t> WithFormatField(size_t at, uint16_t value) {
  auto wav = WavBytes(1, 2, 8000, 16, Pcm16Bytes({1, 2, 3, 4}));
  std::memcpy(wav.data() + at, &value, 2);
  return wav;
}

// Values are interleaved, so the NaN at index 2 of a stereo file is sample 1 of channel 0, and the
// infinity at index 1 is sample 0 of channel 1. 1e300 is finite as a double but too large for a
// float, so checking the double alone would let it through. A block size of 3 contradicts two
// 16-bit channels, which take 4 bytes. The bad Ogg file starts with the right four letters, so it
// gets as far as the Ogg decoder before failing.
INSTANTIATE_TEST_SUITE_P(
    Files, AudioClipRejects,
    ::testing::Values(
        BadCase{"missing", {}, true, "no such file"}, BadCase{"empty", {}, false, "too short"},
        BadCase{"garbage", Bytes({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}), false,
                "not a WAV or Ogg Vorbis file"},
        BadCase{"truncated", Truncated(), false, "truncated"},
        BadCase{"adpcm", WithFormatField(20, 2), false, "unsupported encoding 2"},
        BadCase{"nochannels", WithFormatField(22, 0), false, "channel count 0"},
        BadCase{"bits12", WithFormatField(34, 12), false, "12 bits"},
        BadCase{"blockalign", WithFormatField(32, 3), false, "block size"},
        BadCase{"nodata", Bytes({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}), false, "no format chunk"},
        BadCase{"nan32", WavBytes(3, 2, 8000, 32, Raw<float>({0.5f, 0.f, NAN, 0.f})), false,
                "sample 1 of channel 0 is not a finite number"},
        BadCase{"infinity64", WavBytes(3, 2, 8000, 64, Raw<double>({0, -INFINITY})), false,
                "sample 0 of channel 1 is not a finite number"},
        BadCase{"beyondfloat64", WavBytes(3, 1, 8000, 64, Raw<double>({0.25, 1e300})), false, "sample 1 of channel 0"},
        BadCase{"badogg", Bytes({'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3}), false,
                "Ogg Vorbis"}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(AudioClip, DecodesOggVorbisMonoAndStereo) {
  // Fixtures: 0.25 s of a 441 Hz sine at half scale (mono, 22050 Hz) and 0.1 s of 441/882 Hz
  // (stereo, 48 kHz), encoded at the lowest quality.
  struct Case {
    const char* file;
    int channels, rate;
    int64_t frames;
  };
  // The frame counts follow from the lengths: 0.25 s at 22050 Hz is 5512.5, cut to 5512, and 0.1 s
  // at 48000 Hz is 4800.
  for (const Case& c : {Case{"tone_mono.ogg", 1, 22050, 5512}, Case{"tone_stereo.ogg", 2, 48000, 4800}}) {
    SCOPED_TRACE(c.file);
    auto clip = AudioClip::Load(std::string(PROCESSION_TEST_DATA) + "/audio/" + c.file);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Channels(), c.channels);
    EXPECT_EQ(clip->Frequency(), c.rate);
    EXPECT_EQ(clip->SampleCount(), c.frames);
    float peak = 0;
    for (int64_t i = 0; i < clip->SampleCount() * clip->Channels(); ++i)
      peak = std::max(peak, std::fabs(clip->Data()[i]));
    // Vorbis is lossy, so the peak only comes near the half scale of the source tone.
    EXPECT_NEAR(peak, 0.5f, 0.08f);
  }
}

TEST(AudioClip, TruncatedOggIsRejectedOrShortenedNeverRead) {
  std::ifstream in(std::string(PROCESSION_TEST_DATA) + "/audio/tone_stereo.ogg", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Makes sure that the fixture was read, and keeps the subtraction and the cuts below within its
  // size.
  ASSERT_GT(bytes.size(), 200u);
  // The cuts fall inside the first page, in the middle of the stream and just before its end.
  for (size_t keep : {size_t{30}, bytes.size() / 2, bytes.size() - 7}) {
    SCOPED_TRACE(keep);
    ScratchDir dir;
    const std::string path = dir.Write("cut.ogg", std::vector<uint8_t>(bytes.begin(), bytes.begin() + keep));
    LogCapture log;
    auto clip = AudioClip::Load(path);
    if (clip) {
      // A clip may come back, but not with the full 4800 frames, since that would hide the loss.
      EXPECT_LT(clip->SampleCount(), 4800);  // what remains decodes whole
      EXPECT_EQ(log.Count(LogLevel::Error), 0u);
    } else {
      EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    }
  }
}

// A fixture that cannot be opened comes back as an empty vector, while the callers index straight
// into the result, so the file must exist.
std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(std::string(PROCESSION_TEST_DATA) + "/audio/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sets the page checksum of the Ogg page at `page` after an edit, so the edit reaches the decoder.
void ResealOggPage(std::vector<uint8_t>& bytes, size_t page) {
  // Byte 26 of a page header holds the number of segments, and a table with one length per segment
  // follows the 27 fixed bytes. A page with a single segment of 30 bytes is therefore 27 + 1 + 30
  // = 58 bytes long.
  const size_t segments = bytes[page + 26];
  size_t length = 27 + segments;
  for (size_t i = 0; i < segments; ++i) length += bytes[page + 27 + i];
  // The checksum covers the whole page with its own four bytes taken as zero, so they must be
  // cleared before the sum is made.
  std::memset(bytes.data() + page + 22, 0, 4);
  // Ogg's CRC starts at zero, takes the highest bit first and has no final inversion, so a zlib
  // CRC-32 routine would give a different value. The result is stored low byte first.
  uint32_t crc = 0;
  for (size_t i = page; i < page + length; ++i) {
    crc ^= static_cast<uint32_t>(bytes[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  for (int k = 0; k < 4; ++k) bytes[page + 22 + k] = static_cast<uint8_t>(crc >> (8 * k));
}

std::vector<uint8_t> OggWithRate(uint32_t rate) {
  auto bytes = ReadFixture("tone_mono.ogg");
  // The first packet begins right after the segment table. In it the rate follows 1 + 6 + 4 + 1 =
  // 12 bytes, low byte first: 1000000 is written as 40 42 0F 00.
  const size_t packet = 27 + bytes[26];  // the identification header: type, "vorbis", version, channels
  for (int k = 0; k < 4; ++k) bytes[packet + 12 + k] = static_cast<uint8_t>(rate >> (8 * k));
  ResealOggPage(bytes, 0);
  return bytes;
}

TEST(AudioClip, ClipsBeyondSaneLimitsAreRefusedFromTheirHeaderAlone) {
  ScratchDir dir;
  // Five hours of float samples, as a sparse file: refused before a byte of it is read.
  const uint32_t bytes = 8000u * 3600u * 5u * 4u;
  // A WAV without samples ends with the data chunk's size, so its last four bytes are replaced by
  // the claimed 576000000.
  auto header = WavBytes(3, 1, 8000, 32, {});
  std::memcpy(header.data() + header.size() - 4, &bytes, 4);
  const std::string longWav = dir.Write("long.wav", header);
  // The file is really grown to the claimed size; otherwise it could be refused as truncated
  // instead of too long.
  std::filesystem::resize_file(longWav, header.size() + bytes);
  const std::pair<std::string, const char*> cases[] = {
      {dir.Write("rate.ogg", OggWithRate(1000000)), "1000000 Hz"},
      {longWav, "too long to load"},
  };
  for (const auto& [path, fragment] : cases) {
    SCOPED_TRACE(path);
    LogCapture log;
    EXPECT_EQ(AudioClip::Load(path), nullptr);
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_NE(log.Lines()[0].text.find(path), std::string::npos) << log.Lines()[0].text;
    EXPECT_NE(log.Lines()[0].text.find(fragment), std::string::npos) << log.Lines()[0].text;
  }
  // The edit itself leaves a readable stream: the honest rate still loads.
  EXPECT_NE(AudioClip::Load(dir.Write("same.ogg", OggWithRate(22050))), nullptr);
}

// Decoded on the spot or ahead on a worker, the failure is told once, by the LoadAudioData that meets it.
TEST(AudioClip, FileChangedAfterOpenFailsToLoadOnce) {
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "ahead" : "on the spot");
    ScratchDir dir;
    const std::string path = dir.Write("changing.wav", WavBytes(1, 1, 8000, 16, Pcm16Bytes({1, 2, 3, 4})));
    auto clip = AudioClip::Open(path);
    ASSERT_TRUE(clip);
    // Empties the file after its format has been read, so the failure can only come from the
    // decode.
    dir.Write("changing.wav", {});
    LogCapture log;
    if (ahead) clip->LoadAudioDataInBackground();
    EXPECT_FALSE(clip->LoadAudioData());
    // The second call must fail from the remembered state, without adding another error to the
    // log.
    EXPECT_FALSE(clip->LoadAudioData());
    EXPECT_EQ(clip->State(), AudioClip::LoadState::Failed);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  }
}

// Decoded ahead on a worker, a clip ends up exactly as decoded on the spot; a clip made from samples has
// nothing to decode.
TEST(AudioClip, BackgroundDecodeGivesTheSamplesADirectDecodeGives) {
  for (const char* file : {"tone_mono.ogg", "tone_stereo.ogg"}) {
    SCOPED_TRACE(file);
    const std::string path = std::string(PROCESSION_TEST_DATA) + "/audio/" + file;
    auto direct = AudioClip::Load(path);
    auto ahead = AudioClip::Open(path);
    ASSERT_TRUE(direct && ahead);
    ahead->LoadAudioDataInBackground();
    // The worker may already have finished by now, so this holds only if the clip counts as
    // loading until LoadAudioData collects the result.
    EXPECT_TRUE(ahead->IsLoadingInBackground());
    ahead->LoadAudioDataInBackground();  // already under way: nothing more
    ASSERT_TRUE(ahead->LoadAudioData());
    EXPECT_FALSE(ahead->IsLoadingInBackground());
    const size_t values = static_cast<size_t>(direct->SampleCount() * direct->Channels());
    EXPECT_TRUE(std::equal(direct->Data(), direct->Data() + values, ahead->Data()));
    ahead->LoadAudioDataInBackground();
    EXPECT_FALSE(ahead->IsLoadingInBackground()) << "loaded: nothing to do";
  }
  auto generated = AudioClip::FromSamples("gen", 1, 1000, {0.1f});
  generated->LoadAudioDataInBackground();
  EXPECT_FALSE(generated->IsLoadingInBackground());
}

// A clip let go while its worker decodes waits for it instead of leaving it to write freed memory.
TEST(AudioClip, ALostClipOutlivesItsBackgroundDecode) {
  auto clip = AudioClip::Open(std::string(PROCESSION_TEST_DATA) + "/audio/tone_stereo.ogg");
  ASSERT_TRUE(clip);
  clip->LoadAudioDataInBackground();
  // Nothing is checked afterwards: a worker still writing would show up as a crash or in a
  // sanitizer's report.
  clip.reset();
}

// Read in pieces from any frame, a clip's file gives exactly the values its whole decode holds: a
// stream heard from a jump sounds as the clip decoded whole would there.
TEST(AudioClip, AReaderGivesTheWholeDecodesValuesFromAnyFrame) {
  ScratchDir dir;
  std::vector<int16_t> pcm(2 * 3000);
  // Spreads the values widely and repeats none within the 6000, so being off by a single frame
  // cannot go unnoticed. The unsigned subtraction may wrap, but the cast keeps the low 16 bits: i
  // = 1 gives 7919 - 32768 = -24849.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>((i * 7919) % 65536 - 32768);
  const std::string wav = dir.Write("noise.wav", WavBytes(1, 2, 48000, 16, Pcm16Bytes(pcm)));
  for (const std::string& path : {std::string(PROCESSION_TEST_DATA) + "/audio/tone_mono.ogg",
                                  std::string(PROCESSION_TEST_DATA) + "/audio/tone_stereo.ogg", wav}) {
    SCOPED_TRACE(path);
    auto whole = AudioClip::Load(path);
    ASSERT_TRUE(whole);
    const int64_t frames = whole->SampleCount();
    const int ch = whole->Channels();
    std::string error;
    auto reader = detail::ClipReader::Open(path, ch, whole->Frequency(), frames, error);
    ASSERT_TRUE(reader) << error;
    // Each pass reads to the end, so every later seek has to come back from there. Starting 700
    // frames before the end gives pieces of 333, 333 and 34 frames, and the last frame gives a
    // single short one.
    for (int64_t from : {int64_t{0}, int64_t{1}, frames / 3, frames - 700, frames - 1, int64_t{5}}) {
      SCOPED_TRACE(from);
      ASSERT_TRUE(reader->Seek(from, error)) << error;
      std::vector<float> got;
      for (;;) {
        std::vector<float> piece(static_cast<size_t>(333 * ch));
        // Read returns the number of frames, not of floats: zero at the end and a negative number
        // on failure. The piece may be only partly filled, so just n * ch values are kept.
        const int64_t n = reader->Read(piece.data(), 333, error);
        ASSERT_GE(n, 0) << error;
        if (n == 0) break;
        got.insert(got.end(), piece.begin(), piece.begin() + n * ch);
      }
      ASSERT_EQ(got.size(), static_cast<size_t>((frames - from) * ch));
      // Compares the bits, so even a difference in rounding between the two ways of decoding
      // fails.
      EXPECT_EQ(std::memcmp(got.data(), whole->Data() + from * ch, got.size() * sizeof(float)), 0);
    }
  }
  // A file that no longer matches the clip opened from it is refused.
  std::string error;
  // The file is stereo, but the reader is told to expect one channel.
  EXPECT_FALSE(detail::ClipReader::Open(wav, 1, 48000, 3000, error));
  EXPECT_EQ(error, "file changed since it was opened");
}

// Long clips from files stream (music); short ones (effects) and clips made from samples never do,
// and a streaming clip has nothing to decode ahead.
TEST(AudioClip, LongClipsFromFilesStreamAndNeedNoDecodeAhead) {
  ScratchDir dir;
  struct Case {
    double seconds;
    bool streams;
  };
  // The middle case lies exactly on the limit and must not stream; only longer clips do.
  for (Case c : {Case{11, true}, Case{AudioClip::kStreamAboveSeconds, false}, Case{0.5, false}}) {
    SCOPED_TRACE(c.seconds);
    const auto frames = static_cast<size_t>(c.seconds * 8000);
    auto clip =
        AudioClip::Open(dir.Write("long.wav", WavBytes(1, 1, 8000, 16, Pcm16Bytes(std::vector<int16_t>(frames, 9)))));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Streaming(), c.streams);
    clip->LoadAudioDataInBackground();
    // The same call starts a decode for the short clips and does nothing for the streaming one.
    EXPECT_EQ(clip->IsLoadingInBackground(), !c.streams);
    EXPECT_TRUE(clip->LoadAudioData()) << "a streaming clip can still be decoded whole when asked";
  }
  auto generated = AudioClip::FromSamples("gen", 1, 1000, std::vector<float>(20000, 0.1f));
  // Asking for streaming has no effect on a clip without a file.
  generated->SetStreaming(true);
  EXPECT_FALSE(generated->Streaming()) << "no file to stream from";
}

TEST(AudioClip, FromSamplesDropsAPartialFrame) {
  // Five values in two channels make two whole frames, and the fifth is dropped. Two frames at
  // 1000 Hz last 0.002 s.
  auto clip = AudioClip::FromSamples("gen", 2, 1000, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f});
  ASSERT_TRUE(clip);
  EXPECT_TRUE(clip->IsLoaded());
  EXPECT_EQ(clip->SampleCount(), 2);
  EXPECT_FLOAT_EQ(clip->Length(), 0.002f);
  LogCapture log;
  // Zero channels cannot form a frame, so the result is null with one error logged.
  EXPECT_EQ(AudioClip::FromSamples("bad", 0, 1000, {}), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

}  // namespace
}  // namespace procession
