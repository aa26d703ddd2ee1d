// Contents: the byte writer and reader, the replay file, the level files' hash, the comparison of
// results.
#include "dance/replay.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "dance/level_loader.h"
#include "dance/score.h"
#include "platform/io/assets.h"
#include "platform/io/data_file.h"

namespace procession {

// Every field counts whatever the kind, although WriteEvent stores only the ones that kind uses.
// An event equals its copy read back from a file only if its unused fields hold the defaults
// ReadReplay leaves in them.
bool ReplayEvent::operator==(const ReplayEvent& o) const {
  const InputEvent& a = input;
  const InputEvent& b = o.input;
  return kind == o.kind && step == o.step && a.kind == b.kind && a.time == b.time && a.position.x == b.position.x &&
         a.position.y == b.position.y && a.pointerId == b.pointerId && a.key == b.key && position.x == o.position.x &&
         position.y == o.position.y && count == o.count;
}

namespace {

constexpr char kMagic[8] = {'P', 'R', 'C', 'R', 'E', 'P', 'L', 'Y'};
constexpr size_t kHeaderSize = sizeof kMagic + 2;
constexpr size_t kChecksumSize = 4;
constexpr uint32_t kMaxText = 4096;  // a result text or a setting key is short; more is damage
// 21,600 seconds, compared with the run's end step times the step length: at 0.02 s a step, the
// last end step allowed is 1,080,000.
constexpr double kMaxRunSeconds = 6 * 3600.0;
// The highest kinds ReadEvent accepts. Quit and Pause have to stay the last of their enums: a kind
// declared after them would be written, but refused as unknown on reading.
constexpr int kLastInputKind = static_cast<int>(InputEvent::Kind::Quit);
constexpr int kLastEventKind = static_cast<int>(ReplayEvent::Kind::Pause);

// CRC-32 with the reflected polynomial. The table, built on the first call, holds the result of
// eight single-bit steps for each byte value, so the loop below needs one lookup a byte. If its
// results ever changed, replays already saved would read as damaged.
uint32_t Crc32(const char* data, size_t size) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ static_cast<uint8_t>(data[i])) & 0xff] ^ (crc >> 8);
  return crc ^ 0xffffffffu;
}

// Builds the file's bytes in memory, integers lowest byte first whatever the machine, so 0x0102 as
// a U16 becomes 02 01. ByteReader's U8 to Text read the values back, so the two classes have to
// change together.
class ByteWriter {
 public:
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) { Little(v, 2); }
  void U32(uint32_t v) { Little(v, 4); }
  void U64(uint64_t v) { Little(v, 8); }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  // Floating-point values go out as their bit patterns and come back exactly equal; rounding them
  // to text could shift a replay's moments and placements.
  void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
  void F64(double v) { U64(std::bit_cast<uint64_t>(v)); }
  void Text(const std::string& v) {
    U32(static_cast<uint32_t>(v.size()));
    out_ += v;
  }
  void Raw(const char* data, size_t size) { out_.append(data, size); }
  std::string& Bytes() { return out_; }

 private:
  void Little(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  }
  std::string out_;
};

// Reads from a span; the first shortfall or bad value is kept as the reason and every later read
// gives zeros, so a caller checks once at the end.
class ByteReader {
 public:
  ByteReader(const char* data, size_t size) : data_(data), size_(size) {}

  uint8_t U8() { return static_cast<uint8_t>(Little(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Little(2)); }
  uint32_t U32() { return static_cast<uint32_t>(Little(4)); }
  uint64_t U64() { return Little(8); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() { return std::bit_cast<float>(U32()); }
  double F64() { return std::bit_cast<double>(U64()); }
  std::string Text(const char* what) {
    const uint32_t size = U32();
    if (size > kMaxText) Fail(std::string(what) + " is longer than " + std::to_string(kMaxText) + " bytes");
    if (!Take(size)) return {};
    return std::string(data_ + at_ - size, size);
  }
  // A list's count, checked against the bytes left at `itemSize` bytes at least an item.
  uint32_t Count(const char* what, size_t itemSize) {
    // The count comes from the file and sizes vectors in ReadReplay, so it is held to what the
    // remaining bytes could contain before anything is allocated. With 23 bytes left and 5 an
    // item, 4 passes and 5 fails. A failure gives 0, which skips the caller's loop.
    const uint32_t count = U32();
    if (!failed_ && count > (size_ - at_) / itemSize)
      Fail(std::string(what) + " hold more items than the file has bytes for");
    return failed_ ? 0 : count;
  }
  void Fail(const std::string& why) {
    if (failed_) return;
    failed_ = true;
    why_ = why;
  }
  bool Failed() const { return failed_; }
  const std::string& Why() const { return why_; }
  bool AtEnd() const { return at_ == size_; }

 private:
  bool Take(size_t n) {
    if (failed_) return false;
    if (size_ - at_ < n) {
      Fail("it ends early");
      return false;
    }
    at_ += n;
    return true;
  }
  uint64_t Little(int bytes) {
    if (!Take(static_cast<size_t>(bytes))) return 0;
    uint64_t v = 0;
    // Take has already moved at_ past the value, so its bytes lie just before at_. The cast to
    // uint8_t comes before the widening: a negative char would otherwise fill the upper bytes with
    // ones.
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(data_[at_ - bytes + i])) << (8 * i);
    return v;
  }

  const char* data_;
  size_t size_;
  size_t at_ = 0;
  bool failed_ = false;
  std::string why_;
};

// The kind and the step, five bytes, lead each event, and the kind decides what follows, so a
// reader has to know the kind before it can find the next event. Left and Right end there, which
// is why ReadReplay takes five bytes as the least an event can need.
void WriteEvent(ByteWriter& w, const ReplayEvent& e) {
  w.U8(static_cast<uint8_t>(e.kind));
  w.U32(e.step);
  switch (e.kind) {
    case ReplayEvent::Kind::Input:
      w.U8(static_cast<uint8_t>(e.input.kind));
      w.F64(e.input.time);
      w.F32(e.input.position.x);
      w.F32(e.input.position.y);
      w.I32(e.input.pointerId);
      w.I32(e.input.key);
      break;
    case ReplayEvent::Kind::Tap:
      w.F32(e.position.x);
      w.F32(e.position.y);
      break;
    case ReplayEvent::Kind::Draws: w.U32(e.count); break;
    case ReplayEvent::Kind::Pause: w.U8(e.count != 0 ? 1 : 0); break;
    case ReplayEvent::Kind::Left:
    case ReplayEvent::Kind::Right: break;
  }
}

bool Finite(float v) { return std::isfinite(v); }

// Reads the fields in WriteEvent's order. It does not return at a bad value: the reader holds the
// first failure and ReadReplay then drops the whole replay, so an unknown kind simply matches no
// case below. Messages count events from 1.
void ReadEvent(ByteReader& r, ReplayEvent& e, size_t index) {
  const std::string where = "event " + std::to_string(index + 1);
  const uint8_t kind = r.U8();
  if (kind > kLastEventKind) r.Fail(where + " has an unknown kind " + std::to_string(kind));
  e.kind = static_cast<ReplayEvent::Kind>(kind);
  e.step = r.U32();
  switch (e.kind) {
    case ReplayEvent::Kind::Input: {
      const uint8_t inputKind = r.U8();
      if (inputKind > kLastInputKind) r.Fail(where + " has an unknown input kind " + std::to_string(inputKind));
      e.input.kind = static_cast<InputEvent::Kind>(inputKind);
      e.input.time = r.F64();
      // Items in braces are evaluated left to right, so x is read before y, as they were written.
      // As arguments of an ordinary function call their order would be open.
      e.input.position = {r.F32(), r.F32()};
      e.input.pointerId = r.I32();
      e.input.key = r.I32();
      if (!std::isfinite(e.input.time) || !Finite(e.input.position.x) || !Finite(e.input.position.y))
        r.Fail(where + " has a time or position that is not a finite number");
      break;
    }
    case ReplayEvent::Kind::Tap:
      e.position = {r.F32(), r.F32()};
      if (!Finite(e.position.x) || !Finite(e.position.y)) r.Fail(where + " has a position that is not a finite number");
      break;
    case ReplayEvent::Kind::Draws: e.count = r.U32(); break;
    case ReplayEvent::Kind::Pause:
      e.count = r.U8();
      if (e.count > 1) r.Fail(where + " pauses with " + std::to_string(e.count) + " (0 or 1 expected)");
      break;
    case ReplayEvent::Kind::Left:
    case ReplayEvent::Kind::Right: break;
  }
}

void ReadPress(ByteReader& r, ReplayPress& p, size_t index) {
  const std::string where = "press " + std::to_string(index + 1);
  p.step = r.U32();
  const uint8_t side = r.U8();
  if (side > 1) r.Fail(where + " has side " + std::to_string(side) + " (0 or 1 expected)");
  p.side = side;
  p.marker = r.U32();
  p.placement = r.F32();
  if (!Finite(p.placement)) r.Fail(where + " has a placement that is not a finite number");
  const uint8_t grade = r.U8();
  if (grade >= kGradeCount) r.Fail(where + " has an unknown grade " + std::to_string(grade));
  p.grade = static_cast<Grade>(grade);
}

}  // namespace

// The file has no field names or tags, so each value is found only by its place: magic, version,
// body, checksum. ReadReplay has to read the same fields in the same order and widths. A change
// here needs the same change there, and a new kFormatVersion to tell it from files already
// written.
std::string WriteReplay(const Replay& replay) {
  ByteWriter w;
  w.Raw(kMagic, sizeof kMagic);
  w.U16(Replay::kFormatVersion);
  w.Text(replay.programVersion);
  w.I32(replay.levelPlace);
  w.U64(replay.levelHash);
  w.Text(replay.language);
  w.U64(replay.seed);
  w.U64(replay.randomState[0]);
  w.U64(replay.randomState[1]);
  w.F64(replay.realClock);
  w.F64(replay.scaledClock);
  w.F64(replay.step);
  w.F32(replay.timeScale);
  w.U32(static_cast<uint32_t>(replay.settings.size()));
  for (const auto& [key, value] : replay.settings) {
    w.Text(key);
    w.I32(value);
  }
  w.U32(static_cast<uint32_t>(replay.events.size()));
  for (const ReplayEvent& e : replay.events) WriteEvent(w, e);
  const ReplayResult& result = replay.result;
  w.U32(result.runStartStep);
  w.U32(result.runEndStep);
  w.U8(result.success ? 1 : 0);
  w.I32(result.hits);
  w.I32(result.misses);
  w.I32(result.maxCombo);
  // No count goes before the texts, unlike the lists around them, so their fixed number is part of
  // the format.
  for (const std::string& text : result.texts) w.Text(text);
  w.U32(static_cast<uint32_t>(result.presses.size()));
  for (const ReplayPress& p : result.presses) {
    w.U32(p.step);
    w.U8(static_cast<uint8_t>(p.side));
    w.U32(p.marker);
    w.F32(p.placement);
    w.U8(static_cast<uint8_t>(p.grade));
  }
  // The argument is worked out before U32 appends anything, so the checksum covers the magic, the
  // version and the body, but not itself.
  w.U32(Crc32(w.Bytes().data(), w.Bytes().size()));
  return std::move(w.Bytes());
}

// Reads in stages, each a condition for the next: magic, version, checksum, then the fields with
// their range checks. The result is built in a local and moved to out only at the end, so on false
// out keeps its old value and error says why.
bool ReadReplay(const std::string& bytes, const std::string& origin, Replay& out, std::string& error) {
  const std::string name = "replay '" + origin + "'";
  if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    error = name + " is not a replay file (it does not start with PRCREPLY)";
    return false;
  }
  ByteReader header(bytes.data() + sizeof kMagic, 2);
  const uint16_t version = header.U16();
  // The version is judged before the checksum and the body, since a newer format may lay those out
  // differently; such a file is called newer, not damaged. Versions from 1 up to the current one
  // share the reading below.
  if (version > Replay::kFormatVersion) {
    error = name + " was written in replay format " + std::to_string(version) + ", newer than this program reads (" +
            std::to_string(Replay::kFormatVersion) + ")";
    return false;
  }
  auto damaged = [&](const std::string& why) {
    error = name + " is damaged: " + why;
    return false;
  };
  if (version == 0) return damaged("its format number is 0");
  if (bytes.size() < kHeaderSize + kChecksumSize) return damaged("it ends early");
  const size_t bodyEnd = bytes.size() - kChecksumSize;
  ByteReader tail(bytes.data() + bodyEnd, kChecksumSize);
  if (tail.U32() != Crc32(bytes.data(), bodyEnd)) return damaged("its checksum does not match its contents");

  ByteReader r(bytes.data() + kHeaderSize, bodyEnd - kHeaderSize);
  Replay replay;
  replay.programVersion = r.Text("the program version");
  replay.levelPlace = r.I32();
  if (replay.levelPlace < 0) r.Fail("its level place " + std::to_string(replay.levelPlace) + " is below 0");
  replay.levelHash = r.U64();
  replay.language = r.Text("the language");
  replay.seed = r.U64();
  replay.randomState = {r.U64(), r.U64()};
  replay.realClock = r.F64();
  replay.scaledClock = r.F64();
  replay.step = r.F64();
  replay.timeScale = r.F32();
  if (!std::isfinite(replay.realClock) || !std::isfinite(replay.scaledClock) || replay.realClock < 0 ||
      replay.scaledClock < 0)
    r.Fail("its clocks are not finite moments of at least 0");
  if (!(std::isfinite(replay.step) && replay.step > 0)) r.Fail("its step length is not a positive, finite number");
  if (!(Finite(replay.timeScale) && replay.timeScale >= 0))
    r.Fail("its time scale is not a finite number of at least 0");
  // The least a setting can take: four bytes for the key's length and four for the value. Events
  // use five, the kind and step alone, and presses their fixed 14 (4 + 1 + 4 + 4 + 1).
  const uint32_t settings = r.Count("its settings", 8);
  for (uint32_t i = 0; i < settings && !r.Failed(); ++i) {
    std::string key = r.Text("a setting key");
    const int value = r.I32();
    if (!r.Failed() && !replay.settings.emplace(std::move(key), value).second)
      r.Fail("setting " + std::to_string(i + 1) + " repeats a key");
  }
  const uint32_t events = r.Count("its events", 5);
  replay.events.resize(events);
  for (uint32_t i = 0; i < events && !r.Failed(); ++i) {
    ReadEvent(r, replay.events[i], i);
    if (i > 0 && replay.events[i].step < replay.events[i - 1].step)
      r.Fail("event " + std::to_string(i + 1) + " comes before the event ahead of it");
  }
  ReplayResult& result = replay.result;
  result.runStartStep = r.U32();
  result.runEndStep = r.U32();
  if (!r.Failed() && result.runEndStep < result.runStartStep) r.Fail("its run ends before it begins");
  // Playing a replay steps through everything from its scene's load; no run of the game is that long.
  if (!r.Failed() && static_cast<double>(result.runEndStep) * replay.step > kMaxRunSeconds)
    r.Fail("its run ends more than " + std::to_string(static_cast<int>(kMaxRunSeconds / 3600)) +
           " hours after its scene's load");
  const uint8_t success = r.U8();
  if (success > 1) r.Fail("its outcome is " + std::to_string(success) + " (0 or 1 expected)");
  result.success = success == 1;
  result.hits = r.I32();
  result.misses = r.I32();
  result.maxCombo = r.I32();
  for (std::string& text : result.texts) text = r.Text("a result text");
  const uint32_t presses = r.Count("its presses", 14);
  result.presses.resize(presses);
  for (uint32_t i = 0; i < presses && !r.Failed(); ++i) {
    ReadPress(r, result.presses[i], i);
    if (i > 0 && result.presses[i].step < result.presses[i - 1].step)
      r.Fail("press " + std::to_string(i + 1) + " comes before the press ahead of it");
  }
  // Leftover bytes mean the counts and the contents disagree even though the checksum matched, so
  // the file is refused.
  if (!r.Failed() && !r.AtEnd()) r.Fail("bytes follow its last press");
  if (r.Failed()) return damaged(r.Why());
  out = std::move(replay);
  return true;
}

namespace {

// FNV-1a, 64 bits.
void Mix(uint64_t& hash, const char* data, size_t size) {
  // The hash carries on from its value at entry, so calls over several pieces give the same as one
  // call over the pieces joined. That is why LevelFilesHash has to mix in the sizes as well.
  for (size_t i = 0; i < size; ++i) {
    hash ^= static_cast<uint8_t>(data[i]);
    hash *= 0x100000001b3ull;
  }
}

std::optional<std::string> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

// One hash over the level file, its music's beat sheet and its score, in that order. The list only
// leads to the level file and is not hashed itself. An unreadable list or level file, or a place
// without a valid name, returns false and leaves hash untouched; a missing beat sheet or score is
// no failure and only changes the hash.
bool LevelFilesHash(int place, uint64_t& hash, std::string& error) {
  const std::filesystem::path listPath = AssetPath(LevelLoader::kLevelListAsset);
  DataValue list;
  if (!ReadDataFile(listPath.string(), list, error)) return false;
  const DataValue* levels = list.Find("danceDatas");
  // The tests run left to right and lean on the ones before them: the array must exist and place
  // must be in range before the item is looked at. The name is checked before it is joined to the
  // list's folder.
  if (!levels || !levels->IsArray() || place < 0 || place >= static_cast<int>(levels->items.size()) ||
      !levels->items[static_cast<size_t>(place)].IsString() ||
      !IsNameInsideFolder(levels->items[static_cast<size_t>(place)].text)) {
    error = listPath.string() + ": danceDatas has no level file at place " + std::to_string(place);
    return false;
  }
  const std::filesystem::path levelPath = listPath.parent_path() / levels->items[static_cast<size_t>(place)].text;
  DataValue level;
  if (!ReadDataFile(levelPath.string(), level, error)) return false;
  const DataValue* music = level.Find("music");
  const std::string musicName = music && music->IsString() ? music->text : std::string();
  uint64_t h = 0xcbf29ce484222325ull;
  // Each file's size goes in before its bytes, so moving bytes from one file to the next shows.
  for (const std::filesystem::path& file :
       {levelPath, FindAsset(Score::BeatSheetAssetFor(musicName)), FindAsset(Score::AssetFor(musicName))}) {
    const std::optional<std::string> bytes = ReadBytes(file);
    const std::string text = bytes ? *bytes : std::string();
    const uint64_t size = bytes ? text.size() : ~0ull;  // a missing file hashes apart from an empty one
    char sizeBytes[8];
    // Shifting out the lowest byte first, rather than copying memory, gives the same hash on
    // machines of either byte order.
    for (int i = 0; i < 8; ++i) sizeBytes[i] = static_cast<char>((size >> (8 * i)) & 0xff);
    Mix(h, sizeBytes, sizeof sizeBytes);
    Mix(h, text.data(), text.size());
  }
  hash = h;
  return true;
}

namespace {

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f s", s);
  return text;
}

std::string Placement(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
  return text;
}

const char* SideName(int side) { return side == 0 ? "LEFT" : "RIGHT"; }

std::string PressText(const ReplayPress& p) {
  return std::string(GradeName(p.grade)) + " on marker " + std::to_string(p.marker + 1) + " at placement " +
         Placement(p.placement);
}

}  // namespace

// Compares in a fixed order and returns the first difference as one line, or an empty string when
// the results agree. The start step comes first because the times in the later lines count from
// it. Presses come before the texts and totals, so where both differ the line names the press.
std::string FirstReplayDifference(const Replay& expected, const ReplayResult& found) {
  const ReplayResult& want = expected.result;
  auto runTime = [&](uint32_t step, uint32_t start) {
    // Steps are unsigned, so they become doubles before the subtraction; a step before the start
    // then gives a negative time instead of wrapping. With start 200, step 260 and 0.02 s a step,
    // this gives 1.2000 s.
    return Seconds((static_cast<double>(step) - static_cast<double>(start)) * expected.step);
  };
  if (found.runStartStep != want.runStartStep)
    return "the run began at step " + std::to_string(found.runStartStep) + ", expected step " +
           std::to_string(want.runStartStep);
  const size_t common = std::min(want.presses.size(), found.presses.size());
  for (size_t i = 0; i < common; ++i) {
    const ReplayPress& a = want.presses[i];
    const ReplayPress& b = found.presses[i];
    if (a == b) continue;
    return "press " + std::to_string(i + 1) + " (" + SideName(a.side) + ") at " + runTime(a.step, want.runStartStep) +
           ": expected " + PressText(a) + ", found " + (a.side == b.side ? "" : std::string(SideName(b.side)) + " ") +
           PressText(b) + (a.step == b.step ? "" : " at " + runTime(b.step, found.runStartStep));
  }
  // Reaching this point means the shared presses agree, so the entry at common is the first one
  // that only the longer list has.
  if (want.presses.size() > common) {
    const ReplayPress& a = want.presses[common];
    return "press " + std::to_string(common + 1) + " (" + SideName(a.side) + ") at " +
           runTime(a.step, want.runStartStep) + ": expected " + PressText(a) + ", found no press";
  }
  if (found.presses.size() > common) {
    const ReplayPress& b = found.presses[common];
    return "press " + std::to_string(common + 1) + " (" + SideName(b.side) + ") at " +
           runTime(b.step, found.runStartStep) + ": expected no press, found " + PressText(b);
  }
  for (int i = 0; i < ReplayResult::kTextCount; ++i)
    if (want.texts[i] != found.texts[i])
      return std::string("the result's ") + ReplayResult::kTextNames[i] + ": expected \"" + want.texts[i] +
             "\", found \"" + found.texts[i] + "\"";
  auto counted = [](const char* what, int a, int b) {
    return std::string("the run's ") + what + ": expected " + std::to_string(a) + ", found " + std::to_string(b);
  };
  if (want.success != found.success)
    return std::string("the run's outcome: expected ") + (want.success ? "a win" : "a failure") + ", found " +
           (found.success ? "a win" : "a failure");
  if (want.hits != found.hits) return counted("hits", want.hits, found.hits);
  if (want.misses != found.misses) return counted("misses", want.misses, found.misses);
  if (want.maxCombo != found.maxCombo) return counted("longest combo", want.maxCombo, found.maxCombo);
  // The start steps are known to be equal by now, so both times count from the same moment.
  if (found.runEndStep != want.runEndStep)
    return "the run ended at " + runTime(found.runEndStep, found.runStartStep) + ", expected at " +
           runTime(want.runEndStep, want.runStartStep);
  return {};
}

}  // namespace procession
