// Clip loading: WAV (integer PCM of 8, 16, 24 or 32 bits, float of 32 or 64 bits, plain or
// extensible headers) and Ogg Vorbis through libvorbisfile; decoded whole, or read in pieces for a
// stream (ClipReader).
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <system_error>
#include <utility>

#include "platform/audio/audio.h"
#include "platform/audio/internal/audio_stream.h"
#include "platform/io/data_file.h"

namespace procession {

namespace {

// Turns a sound file into interleaved floats in two stages. AudioClip::Open sniffs the file type
// and takes channels, rate and frame count from the headers; the samples come later, either whole
// through DecodeFile (called directly or on a worker) or piece by piece through a ClipReader. The
// later stage opens the path again and compares what it finds with the values noted at opening, as
// the file may have been replaced in between. Helpers hand back a bare reason as text, and
// AudioClip puts the clip's name in front of it. LoadAudioData collects a background decode and
// settles the clip's state.
constexpr int kMaxChannels = 8;
constexpr int kMaxFrequency = 384000;
// A decoded clip is held whole in memory: at most an hour, and at most 2^27 values (512 MiB), checked
// from the header before anything is allocated.
constexpr int64_t kMaxSeconds = 3600;
constexpr int64_t kMaxValues = int64_t{1} << 27;

// Both limits must hold, and dividing kMaxValues by the channel count avoids a product that could
// overflow. Stereo at 48000 Hz may have 67108864 frames by the second limit, about 23 minutes, so
// it is refused long before the hour; mono at 8000 Hz meets the hour first, at 28800000 frames.
bool TooLong(int64_t frames, int channels, int frequency, std::string& error) {
  if (frames <= kMaxSeconds * frequency && frames <= kMaxValues / channels) return false;
  error = "too long to load (" + std::to_string(frames) + " frames of " + std::to_string(channels) + " channels at " +
          std::to_string(frequency) + " Hz; at most an hour and " + std::to_string(kMaxValues) + " samples)";
  return true;
}

// Builds the number from single bytes, low byte first, so the host's byte order does not matter:
// 0x34 0x12 gives 0x1234.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 128 or more
// would be shifted into the sign bit.
uint32_t U32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

enum class FileKind { Wav, Ogg };

// Filled by ReadWavInfo. Once that returns true, channels, frequency and bits are within the
// supported ranges and blockAlign is exactly the bytes of one frame, which the seeking and buffer
// sizes below rely on.
struct WavInfo {
  bool isFloat = false;
  int channels = 0;
  int frequency = 0;
  int bits = 0;
  int blockAlign = 0;
  // Counted in bytes from the start of the file, not from the chunk, so it can be passed to seekg
  // as it is.
  int64_t dataOffset = 0;
  int64_t frames = 0;
};

// Callers pass the bare reason from the helpers, so the prefix is added once, at the point where
// the message leaves for the log or the caller.
std::string ClipError(const std::string& path, const std::string& what) {
  return "Audio clip \"" + DataKeyText(path) + "\": " + what;
}

// A short read also leaves the stream in a failed state, so a stream that is to be used again
// needs clear() first, as WavReader::Seek does.
bool ReadExact(std::ifstream& in, unsigned char* out, size_t count) {
  in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count));
  return static_cast<size_t>(in.gcount()) == count;
}

// Walks the RIFF chunks; reads only headers, so opening a long clip stays cheap.
bool ReadWavInfo(std::ifstream& in, int64_t fileSize, WavInfo& info, std::string& error) {
  unsigned char riff[12];
  if (!ReadExact(in, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    error = "not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  int64_t offset = 12;
  // Ends by itself on damaged files: each pass moves on by at least the 8 header bytes, and the
  // 32-bit sizes cannot overflow the 64-bit offset. Fewer than 8 bytes left at the end are
  // ignored.
  while (offset + 8 <= fileSize) {
    unsigned char header[8];
    in.seekg(offset);
    if (!ReadExact(in, header, 8)) break;
    const int64_t size = U32(header + 4);
    const int64_t body = offset + 8;
    if (std::memcmp(header, "fmt ", 4) == 0) {
      if (size < 16 || body + size > fileSize) {
        error = "format chunk is truncated";
        return false;
      }
      // Zeroed because a plain chunk may bring only 16 bytes; a longer one is read up to the 40
      // that the extensible form needs.
      unsigned char fmt[40] = {};
      if (!ReadExact(in, fmt, static_cast<size_t>(std::min<int64_t>(size, 40)))) {
        error = "format chunk is truncated";
        return false;
      }
      int tag = U16(fmt);
      if (tag == 0xFFFE) {
        if (size < 40) {
          error = "extensible format chunk is truncated";
          return false;
        }
        tag = U16(fmt + 24);  // the sub-format's first two bytes carry the plain tag
      }
      info.channels = U16(fmt + 2);
      // A rate of 2^31 or more turns negative in this cast and is then refused by the range check
      // below.
      info.frequency = static_cast<int>(U32(fmt + 4));
      info.blockAlign = U16(fmt + 12);
      info.bits = U16(fmt + 14);
      if (tag == 1) {
        info.isFloat = false;
        if (info.bits != 8 && info.bits != 16 && info.bits != 24 && info.bits != 32) {
          error = "unsupported PCM sample size of " + std::to_string(info.bits) + " bits (8, 16, 24 or 32)";
          return false;
        }
      } else if (tag == 3) {
        info.isFloat = true;
        if (info.bits != 32 && info.bits != 64) {
          error = "unsupported float sample size of " + std::to_string(info.bits) + " bits (32 or 64)";
          return false;
        }
      } else {
        error = "unsupported encoding " + std::to_string(tag) + " (PCM or float only)";
        return false;
      }
      if (info.channels < 1 || info.channels > kMaxChannels) {
        error = "unsupported channel count " + std::to_string(info.channels);
        return false;
      }
      if (info.frequency < 1 || info.frequency > kMaxFrequency) {
        error = "unsupported sample rate " + std::to_string(info.frequency);
        return false;
      }
      // Ties the two ways of counting bytes together: frames times blockAlign must equal values
      // times sample size. Two channels of 24 bits need 6. It also keeps blockAlign above zero for
      // the division in the data chunk.
      if (info.blockAlign != info.channels * info.bits / 8) {
        error = "block size " + std::to_string(info.blockAlign) + " does not match the format";
        return false;
      }
      haveFormat = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      // The frame count is worked out from blockAlign, which is known only after the format chunk.
      if (!haveFormat) {
        error = "data chunk comes before the format chunk";
        return false;
      }
      if (body + size > fileSize) {
        error = "data chunk is truncated (" + std::to_string(size) + " bytes declared, " +
                std::to_string(fileSize - body) + " present)";
        return false;
      }
      info.dataOffset = body;
      // A partial frame at the end is dropped: 1003 bytes at 4 bytes a frame give 250 frames. An
      // empty data chunk gives 0 frames and still counts as a valid file.
      info.frames = size / info.blockAlign;
      return !TooLong(info.frames, info.channels, info.frequency, error);
    }
    // With a 5-byte chunk at offset 12, the body starts at 20 and the next header is looked for at
    // 26.
    offset = body + size + (size & 1);  // chunks are padded to even sizes
  }
  error = haveFormat ? "no data chunk" : "no format chunk";
  return false;
}

// Used for Vorbis output and for samples handed in by code, where one bad value becomes silence.
// Float WAV data is treated more strictly: ConvertWav refuses it.
float Finite(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.f; }

// Converts `values` samples; false with `bad` set to the index of the first float sample that is not
// a finite number within float's range, which would poison every mix it reaches.
bool ConvertWav(const WavInfo& info, const unsigned char* in, size_t values, float* out, size_t& bad) {
  const int bytes = info.bits / 8;
  for (size_t i = 0; i < values; ++i, in += bytes) {
    float v;
    if (info.isFloat) {
      double d;
      if (bytes == 4) {
        float f;
        std::memcpy(&f, in, 4);
        d = f;
      } else {
        std::memcpy(&d, in, 8);
      }
      // Tested as a double, before narrowing, because a 64-bit sample can be finite and still lie
      // outside float's range.
      if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) {
        bad = i;
        return false;
      }
      v = static_cast<float>(d);
    } else {
      switch (bytes) {
        // 8-bit samples are unsigned with silence at 128: 0 becomes -1 and 255 becomes 127/128.
        // The wider sizes are signed.
        case 1: v = (static_cast<int>(in[0]) - 128) / 128.f; break;
        case 2: v = static_cast<int16_t>(U16(in)) / 32768.f; break;
        case 3: {
          // The three bytes go into the top of the word so that the shift back down copies the
          // sign: FF FF FF becomes 0xFFFFFF00, then -1. Placed in the low bytes, it would read as
          // 16777215.
          int32_t s = static_cast<int32_t>(static_cast<uint32_t>(in[0]) << 8 | static_cast<uint32_t>(in[1]) << 16 |
                                           static_cast<uint32_t>(in[2]) << 24) >>
                      8;
          v = static_cast<float>(s) / 8388608.f;
          break;
        }
        // Four bytes is the one size left here, since ReadWavInfo admits no other PCM width.
        default: v = static_cast<float>(static_cast<double>(static_cast<int32_t>(U32(in))) / 2147483648.0); break;
      }
    }
    out[i] = v;
  }
  return true;
}

// Drops the folders and the last extension only: "sounds/door.open.wav" gives "door.open".
std::string StemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// Judges by the first bytes and not by the file extension. The error_code overloads keep file
// system failures from throwing, and kind is set only when the result is true.
bool Sniff(const std::string& path, FileKind& kind, int64_t& size, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "no such file";
    return false;
  }
  size = static_cast<int64_t>(std::filesystem::file_size(path, ec));
  if (ec) {
    error = "cannot read the file size";
    return false;
  }
  if (size < 12) {
    error = "file is too short to be a sound";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  unsigned char magic[12] = {};
  if (!in || !ReadExact(in, magic, 12)) {
    error = "cannot read the file";
    return false;
  }
  if (std::memcmp(magic, "RIFF", 4) == 0) {
    kind = FileKind::Wav;
    return true;
  }
  if (std::memcmp(magic, "OggS", 4) == 0) {
    kind = FileKind::Ogg;
    return true;
  }
  error = "not a WAV or Ogg Vorbis file";
  return false;
}

// An open Vorbis file, cleared on every path out.
class OggFile {
 public:
  bool Open(const std::string& path, std::string& error) {
    const int code = ov_fopen(path.c_str(), &file_);  // closes the file itself when it fails
    if (code != 0) {
      error = "not a readable Ogg Vorbis stream (" + Reason(code) + ")";
      return false;
    }
    // Set only after success, because a failed open has already cleaned up and the destructor must
    // not clear the file a second time.
    open_ = true;
    return true;
  }
  ~OggFile() {
    if (open_) ov_clear(&file_);
  }
  // The pointer refers to a member, so it is good only as long as this object lives.
  OggVorbis_File* Get() { return &file_; }

  static std::string Reason(long code) {
    switch (code) {
      case OV_ENOTVORBIS: return "not Vorbis data";
      case OV_EBADHEADER: return "a damaged header";
      case OV_EVERSION: return "an unknown Vorbis version";
      case OV_EREAD: return "a read error";
      case OV_EFAULT: return "a decoder fault";
      case OV_EBADLINK: return "a damaged link in the stream";
      case OV_HOLE: return "a gap in the data";
      default: return "decoder error " + std::to_string(code);
    }
  }

 private:
  OggVorbis_File file_{};
  bool open_ = false;
};

// A link of -1 asks for the current one, which just after opening is the first.
bool OggFormat(OggVorbis_File* file, int link, int& channels, int& frequency, std::string& error) {
  const vorbis_info* info = ov_info(file, link);
  if (!info || info->channels < 1 || info->channels > kMaxChannels || info->rate < 1 || info->rate > kMaxFrequency) {
    error = info ? "unsupported Ogg Vorbis format (" + std::to_string(info->channels) + " channels at " +
                       std::to_string(info->rate) + " Hz)"
                 : "Ogg Vorbis stream has no format";
    return false;
  }
  channels = info->channels;
  frequency = static_cast<int>(info->rate);
  return true;
}

bool OpenOgg(const std::string& path, int& channels, int& frequency, int64_t& frames, std::string& error) {
  OggFile ogg;
  if (!ogg.Open(path, error) || !OggFormat(ogg.Get(), -1, channels, frequency, error)) return false;
  // Every link of a chained stream must share the first one's format, as the clip holds one.
  for (int link = 1; link < ov_streams(ogg.Get()); ++link) {
    int c = 0, f = 0;
    if (!OggFormat(ogg.Get(), link, c, f, error)) return false;
    if (c != channels || f != frequency) {
      error = "Ogg Vorbis stream changes format between its links";
      return false;
    }
  }
  // Totals the frames of the whole chain. The library answers with a negative code when it cannot
  // tell, so the check below covers that as well as an empty stream.
  frames = ov_pcm_total(ogg.Get(), -1);
  if (frames <= 0) {
    error = "Ogg Vorbis stream holds no samples or is truncated";
    return false;
  }
  return !TooLong(frames, channels, frequency, error);
}

// Decodes the whole stream. Memory grows with what is decoded rather than with what the header
// claims, and never beyond `frames`.
bool DecodeOgg(const std::string& path, int channels, int64_t frames, std::vector<float>& samples, std::string& error) {
  OggFile ogg;
  if (!ogg.Open(path, error)) return false;
  samples.clear();
  // Reserves at most 65536 frames up front, which is 131072 floats for stereo; the vector grows
  // from there as data really arrives.
  samples.reserve(static_cast<size_t>(std::min<int64_t>(frames, int64_t{1} << 16) * channels));
  int64_t done = 0;
  while (done < frames) {
    float** pcm = nullptr;
    int link = 0;
    // Asking for no more than what is missing keeps the result within `frames`. The decoder may
    // return fewer than asked, hence the loop.
    const long got = ov_read_float(ogg.Get(), &pcm, static_cast<int>(std::min<int64_t>(frames - done, 4096)), &link);
    if (got == 0) break;
    if (got < 0) {
      if (got == OV_HOLE) continue;  // a gap is skipped, as players do
      error = "Ogg Vorbis stream cannot be decoded (" + OggFile::Reason(got) + ")";
      return false;
    }
    // The decoder supplies one array per channel of the current link, so the copy below would read
    // past them if this link had fewer channels than the clip.
    const vorbis_info* info = ov_info(ogg.Get(), link);
    if (!info || info->channels != channels) {
      error = "Ogg Vorbis stream changes format between its links";
      return false;
    }
    // The decoder's arrays are separate for each channel; pushing channel by channel within a
    // frame interleaves them as left, right, left, right.
    for (long i = 0; i < got; ++i)
      for (int c = 0; c < channels; ++c) samples.push_back(Finite(pcm[c][i]));
    done += got;
  }
  // Makes success mean exactly `frames` frames, the count the clip has announced since it was
  // opened.
  if (done < frames) {
    error = "Ogg Vorbis stream ends after " + std::to_string(done) + " of " + std::to_string(frames) + " frames";
    return false;
  }
  return true;
}

// Carries the outcome back from a worker, with the error as text so that LoadAudioData does the
// logging. After a failure, samples may hold part of the clip and must not be used.
struct Decoded {
  bool ok = false;
  std::vector<float> samples;
  std::string error;
};

// The whole decode of a clip opened from `path`, touching nothing shared: it runs on the engine's
// thread or on a worker.
Decoded DecodeFile(const std::string& path, int channels, int frequency, int64_t frames) {
  FileKind kind;
  int64_t size = 0;
  Decoded out;
  std::string& error = out.error;
  std::vector<float>& samples = out.samples;
  bool ok = Sniff(path, kind, size, error);
  if (ok && kind == FileKind::Wav) {
    std::ifstream in(path, std::ios::binary);
    WavInfo info;
    ok = ReadWavInfo(in, size, info, error);
    // The clip keeps the format it was opened with, so samples of another shape would be played
    // with the wrong channel count, speed or length.
    if (ok && (info.channels != channels || info.frequency != frequency || info.frames != frames)) {
      ok = false;
      error = "file changed since it was opened";
    }
    if (ok) {
      // Cannot overflow: ReadWavInfo has limited the product to 2^27 values, so even 64-bit
      // samples need at most 1 GiB of raw bytes.
      const size_t values = static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels);
      std::vector<unsigned char> raw(values * static_cast<size_t>(info.bits / 8));
      in.seekg(info.dataOffset);
      if (!ReadExact(in, raw.data(), raw.size())) {
        ok = false;
        error = "data ends early";
      } else {
        samples.resize(values);
        size_t bad = 0;
        if (!ConvertWav(info, raw.data(), values, samples.data(), bad)) {
          ok = false;
          // Splits the interleaved index into frame and channel: index 7 in stereo is frame 3,
          // channel 1.
          error = "sample " + std::to_string(bad / static_cast<size_t>(info.channels)) + " of channel " +
                  std::to_string(bad % static_cast<size_t>(info.channels)) + " is not a finite number in range";
        }
      }
    }
  } else if (ok) {
    ok = DecodeOgg(path, channels, frames, samples, error);
  }
  out.ok = ok;
  return out;
}

// A WAV file's data read in pieces, converted as the whole decode converts it.
class WavReader final : public detail::ClipReader {
 public:
  // Has to succeed before Seek or Read, which both work from the header kept in info_. The file
  // then stays open for the reader's life.
  bool Open(const std::string& path, int channels, int frequency, int64_t frames, std::string& error) {
    FileKind kind;
    int64_t size = 0;
    if (!Sniff(path, kind, size, error)) return false;
    in_.open(path, std::ios::binary);
    if (!ReadWavInfo(in_, size, info_, error)) return false;
    if (info_.channels != channels || info_.frequency != frequency || info_.frames != frames) {
      error = "file changed since it was opened";
      return false;
    }
    return Seek(0, error);
  }
  bool Seek(int64_t frame, std::string& error) override {
    // A read that hit the end leaves the fail bit set, and seekg would then do nothing.
    in_.clear();
    // With data at byte 44 and 4 bytes a frame, frame 1000 lies at byte 4044. The frame is not
    // checked against the length here; from the end onwards, Read returns 0.
    in_.seekg(info_.dataOffset + frame * info_.blockAlign);
    if (!in_) {
      error = "cannot read the file";
      return false;
    }
    at_ = frame;
    return true;
  }
  // Returns the frames delivered, 0 at the end, or -1 with `error` set. With 1000 frames in the
  // file and 900 read, a request for 256 gives 100 and the next one 0. `out` needs room for frames
  // times channels floats.
  int64_t Read(float* out, int64_t frames, std::string& error) override {
    frames = std::min(frames, info_.frames - at_);
    if (frames <= 0) return 0;
    const size_t values = static_cast<size_t>(frames) * static_cast<size_t>(info_.channels);
    // A member and not a local, so repeated reads of similar size reuse its memory.
    raw_.resize(static_cast<size_t>(frames) * static_cast<size_t>(info_.blockAlign));
    if (!ReadExact(in_, raw_.data(), raw_.size())) {
      error = "data ends early";
      return -1;
    }
    size_t bad = 0;
    if (!ConvertWav(info_, raw_.data(), values, out, bad)) {
      // at_ still marks the start of this piece, so adding it gives a frame counted from the start
      // of the clip: index 5 in stereo, read from frame 1000, is reported as frame 1002, channel
      // 1.
      error = "sample " + std::to_string(at_ + static_cast<int64_t>(bad / static_cast<size_t>(info_.channels))) +
              " of channel " + std::to_string(bad % static_cast<size_t>(info_.channels)) +
              " is not a finite number in range";
      return -1;
    }
    // Moves only on success. After a failure the file position and at_ may disagree until the next
    // Seek sets both.
    at_ += frames;
    return frames;
  }

 private:
  std::ifstream in_;
  WavInfo info_;
  int64_t at_ = 0;
  std::vector<unsigned char> raw_;
};

// An Ogg Vorbis stream decoded in pieces from any frame; libvorbisfile's seek is sample-exact, so a
// piece holds the values the whole decode holds for the same frames.
class OggReader final : public detail::ClipReader {
 public:
  bool Open(const std::string& path, int channels, int frequency, int64_t frames, std::string& error) {
    int c = 0, f = 0;
    if (!ogg_.Open(path, error) || !OggFormat(ogg_.Get(), -1, c, f, error)) return false;
    // Compares the total over the whole chain, as OpenOgg measured it, while the format compared
    // is that of the first link; Read checks the channels of later links as it reaches them.
    if (c != channels || f != frequency || ov_pcm_total(ogg_.Get(), -1) != frames) {
      error = "file changed since it was opened";
      return false;
    }
    channels_ = channels;
    return true;
  }
  bool Seek(int64_t frame, std::string& error) override {
    const int code = ov_pcm_seek(ogg_.Get(), frame);
    if (code != 0) {
      error =
          "Ogg Vorbis stream cannot be read from frame " + std::to_string(frame) + " (" + OggFile::Reason(code) + ")";
      return false;
    }
    return true;
  }
  // Gives one decoder piece per call, at most 4096 frames and often fewer than asked, so a short
  // count does not mean the end; 0 does. The loop repeats only to step over gaps.
  int64_t Read(float* out, int64_t frames, std::string& error) override {
    for (;;) {
      float** pcm = nullptr;
      int link = 0;
      const long got = ov_read_float(ogg_.Get(), &pcm, static_cast<int>(std::min<int64_t>(frames, 4096)), &link);
      if (got == 0) return 0;
      if (got == OV_HOLE) continue;  // a gap is skipped, as the whole decode skips it
      if (got < 0) {
        error = "Ogg Vorbis stream cannot be decoded (" + OggFile::Reason(got) + ")";
        return -1;
      }
      const vorbis_info* info = ov_info(ogg_.Get(), link);
      if (!info || info->channels != channels_) {
        error = "Ogg Vorbis stream changes format between its links";
        return -1;
      }
      for (long i = 0; i < got; ++i)
        for (int c = 0; c < channels_; ++c) out[i * channels_ + c] = Finite(pcm[c][i]);
      return got;
    }
  }

 private:
  OggFile ogg_;
  int channels_ = 0;
};

}  // namespace

// The channels, frequency and frames are those the clip was opened with, and a file that no longer
// matches is refused. On failure it returns null with the bare reason in `error`, without the
// clip's name.
std::unique_ptr<detail::ClipReader> detail::ClipReader::Open(const std::string& path, int channels, int frequency,
                                                             int64_t frames, std::string& error) {
  FileKind kind;
  int64_t size = 0;
  if (!Sniff(path, kind, size, error)) return nullptr;
  if (kind == FileKind::Wav) {
    auto reader = std::make_unique<WavReader>();
    if (!reader->Open(path, channels, frequency, frames, error)) return nullptr;
    return reader;
  }
  auto reader = std::make_unique<OggReader>();
  if (!reader->Open(path, channels, frequency, frames, error)) return nullptr;
  return reader;
}

AudioClip::AudioClip(std::string name, std::string path, int channels, int frequency, int64_t frames)
    : name_(std::move(name)), path_(std::move(path)), channels_(channels), frequency_(frequency), frames_(frames) {
  // An empty path marks a clip made from samples in memory, which has no file to stream from.
  streaming_ = !path_.empty() && Length() > kStreamAboveSeconds;
}

void AudioClip::SetStreaming(bool streaming) { streaming_ = streaming && !path_.empty(); }

// Reads no samples, so damage inside the audio data shows up only at decoding. `error` is written
// only on failure.
std::shared_ptr<AudioClip> AudioClip::Open(const std::string& path, std::string& error) {
  FileKind kind;
  int64_t size = 0;
  std::string what;
  if (!Sniff(path, kind, size, what)) {
    error = ClipError(path, what);
    return nullptr;
  }
  if (kind == FileKind::Wav) {
    std::ifstream in(path, std::ios::binary);
    WavInfo info;
    if (!ReadWavInfo(in, size, info, what)) {
      error = ClipError(path, what);
      return nullptr;
    }
    return std::make_shared<AudioClip>(StemOf(path), path, info.channels, info.frequency, info.frames);
  }
  int channels = 0, frequency = 0;
  int64_t frames = 0;
  if (!OpenOgg(path, channels, frequency, frames, what)) {
    error = ClipError(path, what);
    return nullptr;
  }
  return std::make_shared<AudioClip>(StemOf(path), path, channels, frequency, frames);
}

std::shared_ptr<AudioClip> AudioClip::Open(const std::string& path) {
  std::string error;
  auto clip = Open(path, error);
  if (!clip) Log::Error(error);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
  auto clip = Open(path);
  // LoadAudioData has already logged the reason, as Open has for its own failures, so nothing is
  // logged again here.
  if (clip && !clip->LoadAudioData()) return nullptr;
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int channels, int frequency,
                                                  std::vector<float> samples) {
  if (channels < 1 || frequency < 1) {
    Log::Error("Audio clip \"" + name + "\": needs at least one channel and a positive sample rate");
    return nullptr;
  }
  for (float& s : samples) s = Finite(s);
  // Rounds down to whole frames, and the resize drops the rest: 7 values in stereo become 3 frames
  // and 6 values.
  const int64_t frames = static_cast<int64_t>(samples.size()) / channels;
  samples.resize(static_cast<size_t>(frames * channels));
  auto clip = std::make_shared<AudioClip>(std::move(name), std::string(), channels, frequency, frames);
  clip->samples_ = std::move(samples);
  // Marked as loaded at once, so LoadAudioData returns early and never tries to decode the empty
  // path.
  clip->state_ = LoadState::Loaded;
  return clip;
}

// Defined here because Decoded is private to this source; the destructor below is defined after
// it, where the type is complete.
struct AudioClip::Decoding {
  std::future<Decoded> result;
};

AudioClip::~AudioClip() = default;  // a decode under way is waited for by its future

void AudioClip::LoadAudioDataInBackground() {
  // Does nothing when the samples are present, a decode has failed or is already running, or the
  // clip has no file or is to be streamed.
  if (state_ != LoadState::Unloaded || pending_ || path_.empty() || streaming_) return;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  // A browser build without threads has none to start (and no exception to say so): the play
  // decodes, on the page's thread.
  return;
#endif
  auto decoding = std::make_unique<Decoding>();
  try {
    // std::async copies its arguments, so the worker has its own path and numbers and does not
    // touch the clip while the owner goes on using it.
    decoding->result = std::async(std::launch::async, DecodeFile, path_, channels_, frequency_, frames_);
  } catch (const std::system_error&) {
    return;  // no thread to be had: the play decodes, as without this call
  }
  // state_ stays Unloaded while the worker runs, and even after it finishes; LoadAudioData makes
  // the change when it collects the result.
  pending_ = std::move(decoding);
}

bool AudioClip::LoadAudioData() {
  if (state_ == LoadState::Loaded) return true;
  // A failure is final for this clip object: later calls return at once, without reading the file
  // or logging again.
  if (state_ == LoadState::Failed) return false;
  Decoded decoded;
  if (pending_) {
    // Waits if the worker is still busy. A future gives its result only once, so pending_ is
    // dropped right after.
    decoded = pending_->result.get();
    pending_.reset();
  } else {
    decoded = DecodeFile(path_, channels_, frequency_, frames_);
  }
  if (!decoded.ok) {
    Log::Error(ClipError(path_, decoded.error));
    state_ = LoadState::Failed;
    return false;
  }
  samples_ = std::move(decoded.samples);
  state_ = LoadState::Loaded;
  return true;
}

}  // namespace procession
