/*
 * Covers the replay file's round trip, the reader's refusals, the hash over a level's files and
 * the text that names the first difference between two runs. Most cases start from one sample
 * replay and change a single thing in it, so a failure points at that change. Damage meant to get
 * past the checksum is followed by Reseal, or is written by WriteReplay itself, which computes a
 * matching checksum. The hash tests instead build a small asset folder on disk and point the asset
 * directory at it.
 */
#include "dance/replay.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/io/assets.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

// Gives the fields distinct values so that a swapped or dropped one shows up in the round trip.
// The events are in step order, which the reader insists on, and several tests rely on the exact
// numbers here.
Replay Sample() {
  Replay r;
  r.programVersion = "0.1.0";
  r.levelPlace = 2;
  r.levelHash = 0x0123456789abcdefull;
  r.language = "ar";
  r.seed = 77;
  r.randomState = {0xdeadbeefcafef00dull, 42};
  r.realClock = 12.5;
  r.scaledClock = 11.25;
  r.step = 1.0 / 1024;
  r.timeScale = 1;
  r.settings = {{"Judging", 1}, {"level", 2}};
  ReplayEvent down;
  down.step = 3;
  down.input.kind = InputEvent::Kind::PointerDown;
  down.input.time = 12.5 + 2.0 / 1024;
  down.input.position = {-120.5f, 400};
  down.input.pointerId = 1;
  ReplayEvent key;
  key.step = 900;
  key.input.kind = InputEvent::Kind::KeyDown;
  key.input.time = 13.1;
  key.input.key = 102;
  ReplayEvent draws;
  draws.kind = ReplayEvent::Kind::Draws;
  draws.step = 901;
  draws.count = 3;
  ReplayEvent tap;
  tap.kind = ReplayEvent::Kind::Tap;
  tap.step = 901;
  tap.position = {10, -700};
  ReplayEvent left;
  left.kind = ReplayEvent::Kind::Left;
  left.step = 950;
  ReplayEvent pause;
  pause.kind = ReplayEvent::Kind::Pause;
  pause.step = 960;
  pause.count = 1;
  r.events = {down, key, draws, tap, left, pause};
  // At 1/1024 s a step, step 2048 lies 2 s after step 0; times in the difference texts count from
  // here.
  r.result.runStartStep = 2048;
  r.result.runEndStep = 99000;
  r.result.success = true;
  r.result.hits = 120;
  r.result.misses = 3;
  r.result.maxCombo = 61;
  r.result.texts = {"laid to rest", "a funeral to remember", "A", "61 COMBO", "97.56% Hit"};
  // The fields are step, side (0 is LEFT, 1 is RIGHT), marker counted from zero, placement and
  // grade. The texts count markers from one, so marker 1 here prints as "marker 2".
  r.result.presses = {{2900, 0, 0, 1.03125f, Grade::Perfect}, {3100, 1, 1, 0.4f, Grade::OK}};
  return r;
}

// For bytes that must be refused: an accepted file fails the test here, and the returned error is
// left for the caller to check.
std::string Read(const std::string& bytes, Replay& out) {
  std::string error;
  EXPECT_FALSE(ReadReplay(bytes, "run.replay", out, error));
  return error;
}

TEST(ReplayFile, WritesAndReadsBackEveryField) {
  const Replay sample = Sample();
  Replay back;
  std::string error;
  ASSERT_TRUE(ReadReplay(WriteReplay(sample), "run.replay", back, error)) << error;
  EXPECT_EQ(back, sample);
  // Written again, the bytes are the same: nothing is lost or reordered.
  EXPECT_EQ(WriteReplay(back), WriteReplay(sample));
}

// Little endian u32 of the CRC-32 the file ends with, for cases that change a byte on purpose.
void Reseal(std::string& bytes);

TEST(ReplayFile, RefusesEveryDamageWithOneLineAndLeavesTheTargetAlone) {
  const std::string good = WriteReplay(Sample());
  std::string flipped = good;
  // Byte 40 falls inside the seed, which takes bytes 37 to 44 in this sample. Any seed is a
  // plausible value, so only the checksum can notice the change.
  flipped[40] ^= 0x10;
  std::string newer = good;
  // The format number is two bytes, low byte first, at offset 8. The checksum is deliberately not
  // renewed: the expected message names the format, so the format has to be checked before the
  // checksum.
  newer[8] = 2;
  std::string zero = good;
  zero[8] = 0;
  zero[9] = 0;
  Replay badGrade = Sample();
  // WriteReplay stores this bad value as it is and seals it with a correct checksum, so the
  // refusal must come from the reader's check of the field itself.
  badGrade.result.presses[1].grade = static_cast<Grade>(9);
  Replay badOrder = Sample();
  // Puts the event of step 900 ahead of the one of step 3, which makes the second event the one
  // reported.
  std::swap(badOrder.events[0], badOrder.events[1]);
  Replay badStep = Sample();
  badStep.step = 0;
  Replay endless = Sample();
  // 4000000000 steps of 1/1024 s are 3906250 s, about 45 days, and the number still fits in 32
  // bits.
  endless.result.runEndStep = 4000000000u;
  std::string trailing = good;
  // The extra byte goes in front of the last four, so the checksum stays at the end where the
  // reader looks for it.
  trailing.insert(trailing.size() - 4, "x");
  Reseal(trailing);
  struct Case {
    std::string name, bytes, says;
  };
  const Case cases[] = {
      {"empty", "", "is not a replay file"},
      {"another file", "{\"level\": 2}", "is not a replay file"},
      {"a byte changed", flipped, "is damaged: its checksum does not match"},
      {"cut short", good.substr(0, good.size() / 2), "is damaged: its checksum does not match"},
      {"only the header", good.substr(0, 10), "is damaged: it ends early"},
      {"newer format", newer, "was written in replay format 2, newer than this program reads (1)"},
      {"format 0", zero, "is damaged: its format number is 0"},
      {"unknown grade", WriteReplay(badGrade), "is damaged: press 2 has an unknown grade 9"},
      {"events out of order", WriteReplay(badOrder), "is damaged: event 2 comes before the event ahead of it"},
      {"no step length", WriteReplay(badStep), "is damaged: its step length is not a positive"},
      {"bytes after the end", trailing, "is damaged: bytes follow its last press"},
      {"a run of days", WriteReplay(endless), "is damaged: its run ends more than 6 hours after its scene's load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replay out = Sample();
    // The damaged files carry seed 77 from the sample, so a reader that filled the target before
    // finding the fault would overwrite this 5.
    out.seed = 5;
    const std::string error = Read(c.bytes, out);
    EXPECT_NE(error.find("replay 'run.replay' "), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(out.seed, 5u);  // untouched
  }
}

// Replaces the last four bytes with the CRC-32 of all bytes before them, low byte first. The
// buffer must hold at least four bytes, since the final loop writes at size minus four.
void Reseal(std::string& bytes) {
  // The reader's own CRC, recomputed the plain way.
  uint32_t crc = 0xffffffffu;
  // Written as i + 4 < size, not i < size - 4, because the unsigned subtraction would wrap round
  // for a short buffer.
  for (size_t i = 0; i + 4 < bytes.size(); ++i) {
    crc ^= static_cast<uint8_t>(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
  }
  crc ^= 0xffffffffu;
  for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xff);
}

TEST(ReplayFile, ACountLargerThanTheFileIsRefusedBeforeAnythingIsMade) {
  Replay r = Sample();
  // With no settings the stored count is zero, so the byte changed below is the only thing that
  // makes it large.
  r.settings.clear();
  std::string bytes = WriteReplay(r);
  // The settings count sits after the fixed fields: version, level, hash, language, seed, state,
  // clocks, step, time scale.
  const size_t at = 8 + 2 + (4 + r.programVersion.size()) + 4 + 8 + (4 + r.language.size()) + 8 + 16 + 16 + 8 + 4;
  // This is the top byte of a little endian count, which becomes 0x7f000000, over two thousand
  // million items. The offset works out at 89 for this sample and must follow any change to the
  // fixed fields.
  bytes[at + 3] = 0x7f;
  Reseal(bytes);
  Replay out;
  EXPECT_NE(Read(bytes, out).find("its settings hold more items than the file has bytes for"), std::string::npos);
}

class LevelFilesHashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder;
    // what an earlier run left under the same id is removed first.
    dir = fs::temp_directory_path() / ("procession-level-hash-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "levels");
    fs::create_directories(dir / "scores");
    Write("levels/levels.json", R"({"danceDatas": ["walk.json"]})");
    // The music name ties the three files together: "Slow Walk" leads to slow_walk_beats.json and
    // slow_walk.json.
    Write("levels/walk.json", R"({"name": "Walk", "music": "Slow Walk"})");
    Write("levels/slow_walk_beats.json", R"({"beats": [{"pos": "L"}]})");
    Write("scores/slow_walk.json", R"({"tempo": 90})");
    SetAssetDirectory(dir);
  }
  void TearDown() override {
    SetAssetDirectory({});
    fs::remove_all(dir);
  }
  void Write(const std::string& file, const std::string& text) { std::ofstream(dir / file) << text; }
  uint64_t Hash() {
    uint64_t hash = 0;
    std::string error;
    EXPECT_TRUE(LevelFilesHash(0, hash, error)) << error;
    return hash;
  }
  fs::path dir;
};

TEST_F(LevelFilesHashTest, ChangesWithTheLevelItsBeatSheetAndItsScore) {
  const uint64_t first = Hash();
  EXPECT_EQ(Hash(), first);
  struct Case {
    const char* file;
    const char* text;
  };
  const Case cases[] = {{"levels/walk.json", R"({"name": "Walk", "music": "Slow Walk", "beatTime": 1})"},
                        {"levels/slow_walk_beats.json", R"({"beats": [{"pos": "R"}]})"},
                        {"scores/slow_walk.json", R"({"tempo": 91})"}};
  // The edits pile up, so each hash is compared with the one just before it. That shows each of
  // the three files changing the hash by itself.
  uint64_t previous = first;
  for (const Case& c : cases) {
    Write(c.file, c.text);
    const uint64_t now = Hash();
    EXPECT_NE(now, previous) << c.file;
    previous = now;
  }
}

TEST_F(LevelFilesHashTest, APlaceOutsideTheListIsOneLine) {
  uint64_t hash = 0;
  std::string error;
  EXPECT_FALSE(LevelFilesHash(1, hash, error));
  EXPECT_NE(error.find("danceDatas has no level file at place 1"), std::string::npos) << error;
  // The loader refuses a name that leaves the list's folder; the hash reads no such file either.
  Write("levels/levels.json", R"({"danceDatas": ["../scores/slow_walk.json"]})");
  // The named file does exist, written by SetUp, so the refusal comes from its path and not from a
  // missing file.
  EXPECT_FALSE(LevelFilesHash(0, hash, error));
  EXPECT_NE(error.find("danceDatas has no level file at place 0"), std::string::npos) << error;
}

TEST(ReplayDifference, NamesTheFirstPressThatDiffersWithItsTimeOnTheRunsClock) {
  const Replay expected = Sample();
  ReplayResult moved = expected.result;
  // One step later is 853 / 1024 = 0.8330 s after the run's start, against 852 / 1024 = 0.8320 s.
  moved.presses[0].step += 1;
  moved.presses[0].placement = 1.04f;
  ReplayResult removed = expected.result;
  // Presses are compared by position, so the former second press is now set against the expected
  // first one.
  removed.presses.erase(removed.presses.begin());
  ReplayResult extra = expected.result;
  // (4100 - 2048) / 1024 = 2.0039 s, the time the expected text gives.
  extra.presses.push_back({4100, 0, 2, 1, Grade::Perfect});
  ReplayResult rank = expected.result;
  rank.texts[2] = "B";
  ReplayResult late = expected.result;
  late.runStartStep += 1;
  ReplayResult misses = expected.result;
  misses.misses = 4;
  struct Case {
    const char* name;
    ReplayResult found;
    std::string says;
  };
  // Press 1 is judged 852 steps after the run's start: 0.8320 s.
  const Case cases[] = {
      {"moved", moved,
       "press 1 (LEFT) at 0.8320 s: expected Perfect on marker 1 at placement 1.03125, found Perfect on marker 1 at "
       "placement 1.04 at 0.8330 s"},
      {"removed", removed,
       "press 1 (LEFT) at 0.8320 s: expected Perfect on marker 1 at placement 1.03125, found RIGHT OK on marker 2"},
      {"extra", extra, "press 3 (LEFT) at 2.0039 s: expected no press, found Perfect on marker 3"},
      {"rank", rank, "the result's rank: expected \"A\", found \"B\""},
      {"run start", late, "the run began at step 2049, expected step 2048"},
      {"misses", misses, "the run's misses: expected 3, found 4"},
  };
  // Searching backwards from position 0 can only match at the very start, so this is a prefix test
  // and leaves the rest of the text free.
  for (const Case& c : cases)
    EXPECT_EQ(FirstReplayDifference(expected, c.found).rfind(c.says, 0), 0u)
        << c.name << ": " << FirstReplayDifference(expected, c.found);
  EXPECT_EQ(FirstReplayDifference(expected, expected.result), "");
}

}  // namespace
}  // namespace procession
