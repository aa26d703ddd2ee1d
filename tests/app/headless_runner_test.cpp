/*
 * Runs the headless program inside the test process: each test hands an argument list to
 * RunHeadless through Invoke, then judges the exit status, the two captured streams and the files
 * left behind. The tests go from refused arguments through logs, pictures and recordings to
 * autoplayed runs, calibration and replays. The replay tests read a stored run into a Replay,
 * alter it or its bytes, and play the result back through PlayAltered. The settings store is
 * shared by the whole process, so the tests that pass --settings end by clearing the override with
 * Settings::SetFileOverride({}).
 */
#include "app/headless_runner.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dance/replay.h"
#include "platform/io/settings.h"
#include "support/audio_fixtures.h"
#include "support/file_size_limit.h"
#include "support/song_fixtures.h"
#include "tools/import/song_import.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

// What one run left behind. The tests expect status 0 for success, 1 for an output that could not
// be made or a replay that played differently, and 2 for arguments or input files that were
// refused.
struct Outcome {
  int status;
  std::string out, err;
};

// The arguments come without a program name. The run shares this process, so anything it sets
// globally, such as the settings file override, is still in force after the call returns.
Outcome Invoke(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = RunHeadless(args, out, err);
  return {status, out.str(), err.str()};
}

// The table mixes requests refused at once with runs that start and then fail, such as the dance
// run still unfinished after 1 second, so the status is just compared with 0. That case's text
// ends in a newline to pin the singular "second" as the end of the line.
TEST(HeadlessRunner, BadInputExitsNonZeroWithOneClearLine) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // clang-format off
  const Case cases[] = {
      {{}, "no scene given"},
      {{"--scene", "nowhere"}, "unknown scene 'nowhere'"},
      {{"--scene", "metronome", "--step", "0"}, "--step takes a positive"},
      {{"--scene", "metronome", "--step", "-0.1"}, "--step takes a positive"},
      {{"--scene", "metronome", "--step", "nan"}, "--step takes a positive"},
      {{"--scene", "metronome", "--seconds", "ten"}, "--seconds takes"},
      {{"--scene", "metronome", "--seconds", "1e999"}, "--seconds takes"},
      {{"--scene", "metronome", "--seed", "-3"}, "--seed takes"},
      {{"--scene", "metronome", "--time-scale", "-1"}, "--time-scale takes a number from 0 to 100"},
      {{"--scene", "metronome", "--time-scale", "1e39"}, "--time-scale takes a number from 0 to 100"},
      {{"--scene", "metronome", "--time-scale=inf"}, "--time-scale takes a number from 0 to 100, not 'inf'"},
      {{"--scene", "metronome", "--seconds", "1", "--step", "5"}, "--step of 5 s is longer than the run of 1 s"},
      {{"--scene=metronome", "--list-scenes=yes"}, "--list-scenes takes no value"},
      {{"--scene="}, "--scene takes a scene name"},
      {{"--scene"}, "--scene needs a value"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--scene", "SC Main", "--level", "2"}, "--level needs --autoplay"},
      {{"--scene", "dance-run-demo", "--autoplay", "--level", "2"}, "--level works on the scene SC Main only"},
      {{"--scene", "SC Main", "--autoplay", "--level", "0"}, "--level takes a whole number from 1, not '0'"},
      {{"--scene", "SC Main", "--autoplay", "--level", "5"}, "--level takes a level from 1 to 4, not 5"},
      {{"--scene", "dance-run-demo", "--song", "a.json"}, "--song works on the scene SC Main only"},
      {{"--scene", "SC Main", "--song="}, "--song takes the level file of an imported song"},
      {{"--scene", "metronome", "--assets", "/no/such/folder"}, "--assets takes an existing folder"},
      {{"--scene", "metronome", "--png", "out", "--every", "0"}, "--every takes a positive"},
      {{"--scene", "metronome", "--png", "out", "--every", "-1"}, "--every takes a positive"},
      {{"--scene", "metronome", "--png", "out", "--every", "inf"}, "--every takes a positive"},
      {{"--scene", "metronome", "--png", "out", "--every", "nan"}, "--every takes a positive"},
      {{"--scene", "metronome", "--seconds", "1e300", "--step", "1e-300"}, "more than 10^15 steps"},
      {{"--scene", "metronome", "--every", "1"}, "--every needs --png DIR"},
      {{"--scene", "metronome", "--png-size", "54x96"}, "--png-size needs --png DIR"},
      {{"--scene", "metronome", "--png", "out", "--png-size", "54"}, "--png-size takes WIDTHxHEIGHT"},
      {{"--scene", "metronome", "--png", "out", "--png-size", "0x96"}, "--png-size takes WIDTHxHEIGHT"},
      {{"--scene", "metronome", "--png", ""}, "--png takes a folder path"},
      {{"--scene", "metronome", "--png", "/proc/version"}, "--png cannot use '/proc/version' as a folder"},
      {{"--scene", "metronome", "--wav", ""}, "--wav takes a file path"},
      {{"--scene", "metronome", "--seconds", "0.1", "--wav", "/no/such/folder/mix.wav"},
       "--wav: cannot write '/no/such/folder/mix.wav': No such file or directory"},
      {{"--scene", "dance-run-demo", "--autoplay", "1.5"}, "--autoplay takes an accuracy from 0 to 1 or 'mash', not '1.5'"},
      {{"--scene", "dance-run-demo", "--judging", "strict"}, "--judging takes 'classic' or 'precise', not 'strict'"},
      {{"--scene", "dance-run-demo", "--judging"}, "--judging needs a value"},
      {{"--scene", "dance-run-demo", "--autoplay=most"}, "--autoplay takes an accuracy"},
      {{"--scene", "metronome", "--autoplay"}, "--autoplay needs a scene with a dance run"},
      {{"--scene", "SC Main", "--record-replay", "run.replay"}, "--record-replay needs --autoplay on the scene SC Main"},
      {{"--scene", "dance-run-demo", "--autoplay", "--record-replay", "r"}, "--record-replay needs --autoplay on the scene SC Main"},
      {{"--replay", "run.replay", "--seed", "3"}, "--seed cannot be given with --replay"},
      {{"--replay", "run.replay", "--language", "ar"}, "--language cannot be given with --replay"},
      {{"--replay", "run.replay", "--scene", "metronome"}, "--replay plays on the scene SC Main only"},
      {{"--replay", ""}, "--replay takes a file path"},
      {{"--replay", "/no/such/run.replay"}, "cannot read the replay '/no/such/run.replay': No such file or directory"},
      {{"--scene", "dance-run-demo", "--autoplay", "--seconds", "1"}, "had not reached its result page after 1 second\n"},
      {{"--scene", "metronome", "--device-buffer", "8"}, "--device-buffer takes a whole number of frames from 16"},
      {{"--scene", "metronome", "--device-buffer", "100.5"}, "--device-buffer takes a whole number of frames"},
      {{"--scene", "metronome", "--device-latency", "-1"}, "--device-latency takes milliseconds from 0 to 1000"},
      {{"--scene", "metronome", "--device-clock-error", "2e4"}, "--device-clock-error takes parts per million"},
      {{"--scene", "metronome", "--device-stall", "0.3"}, "--device-stall takes SECONDS@AT"},
      {{"--scene", "metronome", "--device-stall", "0@4"}, "--device-stall takes SECONDS@AT"},
      {{"--scene", "metronome", "--device-stall", "0.3@-1"}, "--device-stall takes SECONDS@AT"},
      {{"--scene", "metronome", "--timing-report"}, "--timing-report needs --autoplay"},
      {{"--scene", "SC Main", "--calibrate", "video"}, "--calibrate takes audio or visual, not 'video'"},
      {{"--scene", "SC Main", "--autoplay-offset", "10"}, "--autoplay-offset needs --calibrate"},
      {{"--scene", "SC Main", "--calibrate", "audio", "--autoplay-offset", "301"},
       "--autoplay-offset takes milliseconds from -300 to 300"},
      {{"--scene", "SC Main", "--calibrate", "audio", "--autoplay"}, "--calibrate and --autoplay cannot be used"},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto r = Invoke(c.args);
    EXPECT_NE(r.status, 0) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // One newline in the whole stream means one complete line: a usage text, a second complaint or
    // a stray log line would raise the count.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(HeadlessRunner, HelpVersionAndSceneList) {
  auto help = Invoke({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--scene NAME"), std::string::npos);
  auto version = Invoke({"--version"});
  EXPECT_EQ(version.status, 0);
  // Searching backwards from position 0 can match at the very start and nowhere else, so this asks
  // whether the output begins with the program's name.
  EXPECT_EQ(version.out.rfind("procession-headless ", 0), 0u);
  auto list = Invoke({"--list-scenes"});
  // The newline makes the match run to the end of the line, so a scene whose name merely starts
  // with "metronome" would not do.
  EXPECT_NE(list.out.find("metronome\n"), std::string::npos);
}

TEST(HeadlessRunner, StepsTheSceneAndLogsToStandardError) {
  // --seconds counts real time and --time-scale multiplies it, so 1.25 s at scale 2 gives the 2.5
  // s below. The arguments mix both spellings, --name=value and --name value.
  auto r = Invoke({"--scene=metronome", "--seconds=1.25", "--time-scale", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  // 2.5 s of game time: beats at 0.5, 1.0, ... 2.5, each exactly on the routine's timeline.
  EXPECT_NE(r.err.find("info: beat 1 at 0.5000 s\n"), std::string::npos) << r.err;
  // Beat 5 is due at the very moment the run ends and must still be played; beat 6 would be due at
  // 3.0 s.
  EXPECT_NE(r.err.find("info: beat 5 at 2.5000 s\n"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("beat 6"), std::string::npos);
  EXPECT_EQ(r.out, "") << "nothing was asked for on standard output";
}

// Gives each picture test an empty folder of its own under the system's temporary folder, and
// reads back what a run wrote there.
class HeadlessPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string,
    // and root takes its value after the call. If the assertion fails, the test body does not run.
    std::string pattern = (fs::temp_directory_path() / "procession-frames-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }
  // A directory is listed in no particular order, hence the sort. The frame numbers are padded
  // with zeros to four digits, so alphabetical order is also the order in which the pictures were
  // taken.
  std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Decodes a picture to four bytes per pixel whatever the file stores, so pixel i starts at byte
  // 4 * i. A file that cannot be decoded gives an empty vector, which callers must check before
  // using w, h or the bytes.
  std::vector<unsigned char> Read(const fs::path& file, int& w, int& h) {
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 4);
    if (!data) return {};
    // The cast comes first so that the product is computed in size_t rather than int. The bytes
    // are copied because the decoder's buffer has to be released with stbi_image_free.
    std::vector<unsigned char> out(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return out;
  }
  fs::path root;
};

// The first picture comes after one interval, not at time 0. With --every 0.25, a run of 1 s gives
// 0.25, 0.5, 0.75 and 1.0, where the last interval and the end share one picture. A run of 1.1 s
// gives those four and one more at 1.1, and a run of 0 s gives just the picture of its end.
TEST_F(HeadlessPictures, WritesAFrameAtEveryIntervalAndOneOfTheEnd) {
  struct Case {
    const char* seconds;
    std::vector<std::string> expected;
  };
  // clang-format off
  const Case cases[] = {
      {"1", {"frame_0000.png", "frame_0001.png", "frame_0002.png", "frame_0003.png"}},  // the last is the end
      {"1.1", {"frame_0000.png", "frame_0001.png", "frame_0002.png", "frame_0003.png", "frame_0004.png"}},
      {"0", {"frame_0000.png"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The length is part of the path, so each run writes to a fresh folder and the list of names
    // cannot include pictures of the run before. The pixel check after the loop relies on the name
    // "run-1".
    const fs::path dir = root / (std::string("run-") + c.seconds) / "made";  // created with its parent
    auto r = Invoke({"--scene", "metronome", "--seconds", c.seconds, "--every", "0.25", "--png", dir.string(),
                     "--png-size", "54x96"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Names(dir), c.expected) << c.seconds;
    const std::string wrote =
        c.expected.size() == 1 ? "wrote 1 picture to " : "wrote " + std::to_string(c.expected.size()) + " pictures to ";
    EXPECT_NE(r.out.find(wrote), std::string::npos) << r.out;
  }
  int w = 0, h = 0;
  auto pixels = Read(root / "run-1" / "made" / "frame_0000.png", w, h);
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(w, 54);
  EXPECT_EQ(h, 96);
  // Byte 3 is the alpha value of the first pixel.
  EXPECT_EQ(pixels[3], 255) << "opaque";
}

TEST_F(HeadlessPictures, TheGalleryMovesFromFrameToFrame) {
  auto r = Invoke({"--scene", "tween-gallery", "--seconds", "1", "--every", "0.5", "--png", root.string(), "--png-size",
                   "108x192"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Two pictures, taken at 0.5 s and at 1 s, the second being also the end of the run.
  ASSERT_EQ(Names(root), (std::vector<std::string>{"frame_0000.png", "frame_0001.png"}));
  int w = 0, h = 0;
  auto first = Read(root / "frame_0000.png", w, h);
  auto second = Read(root / "frame_0001.png", w, h);
  // The loop below indexes both pictures with one counter, so their sizes have to agree first.
  ASSERT_EQ(first.size(), second.size());
  size_t differing = 0;
  // Each pixel adds at most 1, when its red or its green differs. A picture of 108x192 has 20736
  // pixels, so the 200 asked for are about one in a hundred.
  for (size_t i = 0; i < first.size(); i += 4) differing += first[i] != second[i] || first[i + 1] != second[i + 1];
  EXPECT_GT(differing, 200u) << "the members animate";
}

TEST_F(HeadlessPictures, AFolderThatCannotBeMadeStopsTheRunBeforeItStarts) {
  const fs::path file = root / "taken";
  // A regular file now stands where the parent of "sub" would have to be, so no folder can be
  // created under it. The unnamed stream is closed at the end of this statement, before the run
  // looks at the path.
  std::ofstream(file) << "not a folder";
  auto r = Invoke({"--scene", "metronome", "--seconds", "1", "--png", (file / "sub").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--png cannot use"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.out.find("beat"), std::string::npos) << "nothing ran";
}

TEST(HeadlessRunner, RecordsTheMixOfTheRunAsWav) {
  testing::ScratchDir dir;
  const std::string wav = dir.File("mix.wav");
  auto r = Invoke({"--scene", "metronome", "--seconds", "1.25", "--wav", wav});
  ASSERT_EQ(r.status, 0) << r.err;
  // The samples of the two channels alternate, so the frame count is half the sample count: 1.25 s
  // at 48000 Hz is 60000 frames or 120000 samples. The tolerance of 48 frames is one millisecond.
  const testing::WavContent content = testing::ReadWav16(wav);
  EXPECT_EQ(content.channels, 2);
  EXPECT_EQ(content.rate, 48000);
  // The null output mixes exactly the frames that the run's real time covers.
  EXPECT_NEAR(static_cast<double>(content.samples.size()) / 2, 1.25 * 48000, 48);
  // The first beat's tick is heard half a second in, and nothing before it.
  auto loudest = [&](double from, double to) {
    // Finds the peak of both channels from the first time up to, but not including, the second.
    // The frame number is doubled to reach its left sample: 0.5 s is frame 24000, at index 48000.
    int peak = 0;
    for (size_t i = static_cast<size_t>(from * 48000) * 2; i < static_cast<size_t>(to * 48000) * 2; ++i)
      peak = std::max(peak, std::abs(static_cast<int>(content.samples[i])));
    return peak;
  };
  // The silence has to be exact: any non-zero sample before the beat would mean the tick was mixed
  // early.
  EXPECT_EQ(loudest(0, 0.5), 0);
  EXPECT_GT(loudest(0.5, 0.6), 1000);
  // Frame 24000 is the moment of the beat and may itself be zero, because the tick starts from a
  // zero crossing. The frame after it must already sound, which pins the start to a single frame.
  EXPECT_NE(content.samples[2 * 24001], 0) << "the tick (from its zero crossing) begins when it was played";
}

// The volumes of the settings file reach the recording: the metronome's tick is an effect, the
// dance run's song is music.
TEST(HeadlessRunner, TheRecordingHonoursTheSettingsVolumes) {
  testing::ScratchDir dir;
  // Each call overwrites the same settings file and the same recording, so a peak belongs to the
  // latest run alone. The file is closed before the run reads it, as the stream lasts for one
  // statement.
  auto peak = [&](const std::string& scene, const std::string& settings, const char* seconds) {
    const std::string file = dir.File("settings.json");
    std::ofstream(file) << settings;
    const std::string wav = dir.File("mix.wav");
    auto r = Invoke({"--scene", scene, "--seconds", seconds, "--settings", file, "--wav", wav});
    EXPECT_EQ(r.status, 0) << r.err;
    int loudest = 0;
    for (int16_t sample : testing::ReadWav16(wav).samples) loudest = std::max(loudest, std::abs(int{sample}));
    return loudest;
  };
  // A run of 0.75 s holds the tick at 0.5 s and ends before the one at 1.0 s.
  const int full = peak("metronome", R"({"EffectsVolume": 100})", "0.75");
  EXPECT_GT(full, 1000);
  // Half the volume must halve the peak, within 2 % of the full one: a full peak of 10000 would
  // allow 4800 to 5200.
  EXPECT_NEAR(peak("metronome", R"({"EffectsVolume": 50})", "0.75"), full / 2.0, full * 0.02);
  EXPECT_EQ(peak("metronome", R"({"EffectsVolume": 0})", "0.75"), 0);
  EXPECT_GT(peak("dance-run-demo", R"({"MusicVolume": 80})", "2"), 1000);
  EXPECT_EQ(peak("dance-run-demo", R"({"MusicVolume": 0})", "2"), 0);
  // The runs above named a file in this test's own folder; later tests must not go on using it.
  Settings::SetFileOverride({});
}

TEST(HeadlessRunner, AnOutputThatCannotBeWrittenWholeLeavesNothingAndExitsOne) {
  testing::ScratchDir dir;
  const std::string fifo = dir.File("pipe");
  // Nothing reads from this pipe, and an ordinary open for writing would wait for a reader. The
  // run therefore has to look at the kind of file before opening it, or the test would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto refused = Invoke({"--scene", "metronome", "--seconds", "1", "--wav", fifo});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("not a regular file"), std::string::npos) << refused.err;
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;

  Outcome full;
  {
    // One second of 16-bit stereo at 48000 Hz takes 192000 bytes, far above this limit, so the
    // recording cannot be completed. The braces end the limit's lifetime before the checks and the
    // next run; full is declared outside them to keep the result.
    testing::FileSizeLimit limit(20000);
    full = Invoke({"--scene", "metronome", "--seconds", "1", "--wav", dir.File("mix.wav"), "--png", dir.File("frames"),
                   "--png-size", "540x960"});
  }
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find(std::strerror(EFBIG)), std::string::npos) << full.err;
  size_t ours = 0;
  // Counts the messages that carry the program's own prefix instead of counting lines, because the
  // metronome's beats are logged to the same stream. One message is expected although both a
  // recording and pictures were asked for.
  for (size_t at = full.err.find("procession-headless: "); at != std::string::npos;
       at = full.err.find("procession-headless: ", at + 1))
    ++ours;
  EXPECT_EQ(ours, 1u) << full.err;
  EXPECT_FALSE(fs::exists(dir.File("mix.wav")));
  EXPECT_TRUE(fs::is_empty(dir.File("frames"))) << "no partial picture";
  // The metronome has no dance run to autoplay, so this request is refused with status 2, not 1.
  auto refusedLate = Invoke({"--scene", "metronome", "--autoplay", "--wav", dir.File("late.wav")});
  EXPECT_EQ(refusedLate.status, 2);
  EXPECT_FALSE(fs::exists(dir.File("late.wav"))) << "a run refused after the recording opened leaves none";
}

TEST(HeadlessRunner, AutoplayPlaysTheDanceRunToItsResultAndPrintsTheTexts) {
  const fs::path settings = fs::temp_directory_path() / "procession-headless-autoplay.json";
  // A file left by an earlier run of the suite would bring its settings into this one.
  fs::remove(settings);
  auto r = Invoke({"--scene", "dance-run-demo", "--autoplay", "--settings", settings.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string tail =
      "title: laid to rest\ndescription: a funeral to remember\nrank: S\ncombo: 35 COMBO\n"
      "hit: 100.00% Hit\n";
  // Without this check a shorter output would make the unsigned subtraction below wrap round, and
  // substr would throw. The end of the output is compared because other text may come before the
  // result.
  ASSERT_GE(r.out.size(), tail.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  Settings::SetFileOverride({});
  fs::remove(settings);
}

TEST(HeadlessRunner, CalibratePrintsTheAudioOffsetFoundAndSavesItInTheSettingsFile) {
  testing::ScratchDir dir;  // a folder of its own: runs of the suite side by side share no file
  const fs::path settings = dir.File("settings.json");
  fs::remove(settings);
  // The autoplay taps 173 ms early and the calibration has to find that same figure. The value is
  // negative and not round, so a lost sign or a coarse rounding would show.
  const Outcome r = Invoke({"--scene", "SC Main", "--calibrate", "audio", "--autoplay-offset", "-173", "--seed", "4",
                            "--settings", settings.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "audio offset: -173 ms\n");
  // A second store opened on the same path shows what reached the file, not what the run held in
  // memory. A missing entry would give the default 0 and fail.
  EXPECT_EQ(SettingsStore(settings).GetInt("AudioOffsetMs", 0), -173);
  Settings::SetFileOverride({});
  fs::remove(settings);
}

// The shortest level through pretended devices whose clocks run 500 ppm either way, with small and
// large buffers and a 300 ms stall: every marker is drawn at its button's centre, and every press is
// judged, within 1 ms of its note as heard, and the result is the frame clock's.
TEST(HeadlessRunner, TheShortestLevelKeepsToItsHeardMusicWithinAMillisecondThroughAnyDevice) {
  testing::ScratchDir dir;  // a folder of its own: runs of the suite side by side share no file
  const fs::path settings = dir.File("settings.json");
  {
    // The braces close the file before any run reads it. The stored level counts from 0 while
    // --level counts from 1, so this 3 unlocks all four levels, and with them the --level 2 played
    // here.
    std::ofstream file(settings);
    file << "{\"level\": 3}\n";
  }
  // Accuracy 0.8 misses the mark on purpose, and the fixed seed makes each run miss in the same
  // way, so results can be compared as text.
  const std::vector<std::string> run = {"--scene", "SC Main", "--autoplay", "0.8",        "--seed",
                                        "7",       "--level", "2",          "--settings", settings.string()};
  // The same run on the null output without a device, where the clock is the frame clock.
  const Outcome frameClock = Invoke(run);
  ASSERT_EQ(frameClock.status, 0) << frameClock.err;
  const std::string result = frameClock.out;
  ASSERT_NE(result.find("combo: 184 COMBO\n"), std::string::npos) << result;
  const std::vector<std::vector<std::string>> devices = {
      {"--device-buffer", "2048", "--device-clock-error", "500", "--device-stall", "0.3@40.3"},
      {"--device-buffer", "256", "--device-clock-error", "-500", "--device-latency", "25", "--device-stall",
       "0.3@20.7"},
  };
  for (const auto& device : devices) {
    std::vector<std::string> args = run;
    args.push_back("--timing-report");
    args.insert(args.end(), device.begin(), device.end());
    const Outcome r = Invoke(args);
    // The indices pick the values of --device-buffer and --device-clock-error, so each list above
    // has to begin with these two options in this order.
    SCOPED_TRACE(device[1] + " frames, " + device[3] + " ppm");
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole result text of the frame clock run must appear unchanged, next to the lines that
    // --timing-report adds.
    EXPECT_NE(r.out.find(result), std::string::npos) << r.out;
    for (const auto& [kind, bound] : {std::pair{"marker timing: ", 1.0}, {"press timing: ", 1.0}}) {
      const size_t at = r.out.find(kind);
      ASSERT_NE(at, std::string::npos) << r.out;
      // stod reads the number that follows the label and stops at the first character that is not
      // part of it.
      const double ms = std::stod(r.out.substr(at + std::strlen(kind)));
      EXPECT_LE(ms, bound) << r.out;
      // Exactly 0 would mean that nothing had been measured, since devices with a drifting clock
      // leave some error.
      EXPECT_GT(ms, 0.0) << "a report of nothing";
    }
    EXPECT_NE(r.out.find("over 184 markers"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("timing unknown"), std::string::npos) << r.out;
  }
  Settings::SetFileOverride({});
  fs::remove(settings);
}

// The first level autoplayed at accuracy 0.8 with seed 1, recorded with --record-replay. A change
// of its level's files or of how a run plays is meant to fail here: record it again with
//   procession-headless --scene "SC Main" --autoplay 0.8 --level 1 --record-replay FILE
const fs::path kStoredReplay = fs::path(PROCESSION_TEST_DATA) / "replays" / "lantern_walk.replay";

// Reads the file afresh on each call, so a test can alter its copy freely. The check is an EXPECT
// because a fatal assertion cannot be used in a function that returns a value; after a failure the
// caller gets whatever was read.
Replay StoredReplay() {
  std::ifstream in(kStoredReplay, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Replay replay;
  std::string error;
  EXPECT_TRUE(ReadReplay(bytes, kStoredReplay.string(), replay, error)) << error;
  return replay;
}

// Writes the bytes to a temporary file, plays it and removes it. The process id in the name keeps
// test processes that run at the same time from sharing a file.
Outcome PlayAltered(const std::string& name, const std::string& bytes) {
  const fs::path file =
      fs::temp_directory_path() / ("procession-" + name + "-" + std::to_string(::getpid()) + ".replay");
  std::ofstream(file, std::ios::binary) << bytes;
  Outcome r = Invoke({"--replay", file.string()});
  fs::remove(file);
  return r;
}

// Skips newlines at the end, then takes what follows the newline before. For "a\nb\n" end is 2 and
// start is 1, which gives "b". Text without an earlier newline is returned from its beginning, and
// empty text gives an empty string. The replay tests use it because log lines may come before the
// message.
std::string LastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  const size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// Every build (default, sanitize, clang) must judge the stored run as it was judged when recorded.
TEST(HeadlessReplay, AStoredReplayPlaysToItsOwnTextsAndPresses) {
  const Outcome r = Invoke({"--replay", kStoredReplay.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "title: laid to rest\ndescription: a funeral to remember\nrank: B\ncombo: 78 COMBO\nhit: 87.67% Hit\n");
}

// A run of the first level played in the game window with the keys (under Xvfb, keys sent by
// xdotool) and kept by the window: its presses are input events with the window's time stamps.
TEST(HeadlessReplay, ARunPlayedWithTheKeysInTheWindowPlaysToItsOwnResult) {
  const fs::path file = fs::path(PROCESSION_TEST_DATA) / "replays" / "window_keys.replay";
  const Outcome r = Invoke({"--replay", file.string()});
  // The run was lost, yet the status is 0: it tells whether the replay played as recorded, not
  // whether the dance was won.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "title: failed\ndescription: you ruined the funeral\nrank: None\ncombo: 2 COMBO\nhit: 39.44% Hit\n");
}

// The autoplay's presses, by place in the event list.
std::vector<size_t> Presses(const Replay& replay) {
  // The result holds positions in replay.events, not copies, so a test can change or erase the
  // event itself. Erasing one shifts the later positions.
  std::vector<size_t> at;
  for (size_t i = 0; i < replay.events.size(); ++i)
    if (replay.events[i].kind == ReplayEvent::Kind::Left || replay.events[i].kind == ReplayEvent::Kind::Right)
      at.push_back(i);
  return at;
}

TEST(HeadlessReplay, APressMovedByOneStepIsReportedAtThatPress) {
  Replay replay = StoredReplay();
  const std::vector<size_t> presses = Presses(replay);
  ASSERT_GT(presses.size(), 10u);
  // Index 10 is the eleventh press, and the report counts from 1, hence "press 11". The change is
  // made before WriteReplay, so the file is well formed and the difference comes out while it
  // plays.
  ReplayEvent& moved = replay.events[presses[10]];
  moved.step += 1;  // 1/1024 s later: still in its window, but judged at another placement
  const Outcome r = PlayAltered("moved", WriteReplay(replay));
  EXPECT_EQ(r.status, 1) << r.err;
  const std::string line = LastLine(r.err);
  EXPECT_NE(line.find("plays differently: press 11 ("), std::string::npos) << line;
  EXPECT_NE(line.find(": expected "), std::string::npos) << line;
  EXPECT_NE(line.find(", found "), std::string::npos) << line;
}

TEST(HeadlessReplay, APressRemovedIsReportedAtThatPress) {
  Replay replay = StoredReplay();
  const std::vector<size_t> presses = Presses(replay);
  ASSERT_GT(presses.size(), 20u);
  // The twenty-first press goes, so from there on the run no longer matches what the file expects.
  replay.events.erase(replay.events.begin() + static_cast<long>(presses[20]));
  const Outcome r = PlayAltered("removed", WriteReplay(replay));
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(LastLine(r.err).find("plays differently: press 21 ("), std::string::npos) << r.err;
}

TEST(HeadlessReplay, AReplayOfOtherLevelFilesADamagedOrANewerOneIsRefusedWithOneLine) {
  Replay otherLevel = StoredReplay();
  // Changed before writing, so the file is intact and just names other level contents.
  otherLevel.levelHash ^= 1;
  std::string damaged = WriteReplay(StoredReplay());
  // Changed after writing, so the checksum no longer fits. Flipping a bit changes the byte
  // whatever its value was.
  damaged[damaged.size() / 2] ^= 0x40;
  std::string newer = WriteReplay(StoredReplay());
  // Byte 8 carries the format version. The checksum is not renewed here, yet the message must
  // speak of the version, so the version has to be looked at before the checksum.
  newer[8] = static_cast<char>(Replay::kFormatVersion + 1);
  struct Case {
    const char* name;
    std::string bytes;
    std::string says;
  };
  const Case cases[] = {
      {"other level", WriteReplay(otherLevel), "was made with other files for level 1"},
      {"damaged", damaged, "is damaged: its checksum does not match its contents"},
      {"newer", newer, "newer than this program reads"},
  };
  for (const Case& c : cases) {
    const Outcome r = PlayAltered(c.name, c.bytes);
    // Status 2 marks a replay that was refused before playing; one that plays differently gives 1.
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(LastLine(r.err).find(c.says), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.name;
  }
}

// The level file itself changed, by one space: the replay is refused before anything runs.
TEST(HeadlessReplay, AReplayOfALevelFileChangedSinceIsRefused) {
  const fs::path assets = fs::temp_directory_path() / ("procession-changed-assets-" + std::to_string(::getpid()));
  // A recursive copy without an overwrite option fails on files that already exist, so leftovers
  // under the same process id have to go first.
  fs::remove_all(assets);
  fs::copy(PROCESSION_ASSET_DIR, assets, fs::copy_options::recursive);
  const fs::path level = assets / "levels" / "lantern_walk.json";
  std::string text;
  {
    // The text is read whole and the stream closed before the file is truncated and written again.
    // A space at the end leaves the JSON valid, so the refusal comes from comparing contents, not
    // from a parse error.
    std::ifstream in(level);
    text.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::ofstream(level, std::ios::trunc) << text << " ";
  const Outcome r = Invoke({"--assets", assets.string(), "--replay", kStoredReplay.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(LastLine(r.err).find("was made with other files for level 1"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  fs::remove_all(assets);
}

TEST(HeadlessReplay, RecordsTheReplayOfAnAutoplayedRunThatPlaysBackToItsResult) {
  const fs::path file = fs::temp_directory_path() / ("procession-recorded-" + std::to_string(::getpid()) + ".replay");
  const fs::path settings = fs::temp_directory_path() / ("procession-recorded-" + std::to_string(::getpid()) + ".json");
  const Outcome recorded = Invoke({"--scene", "SC Main", "--autoplay", "0.5", "--seed", "9", "--settings",
                                   settings.string(), "--record-replay", file.string()});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  EXPECT_NE(recorded.out.find("wrote the replay to " + file.string()), std::string::npos) << recorded.out;
  const Outcome played = Invoke({"--replay", file.string()});
  EXPECT_EQ(played.status, 0) << played.err;
  // The recording run prints its result and then the line about the replay file. The part before
  // "wrote" must equal everything the playback prints.
  EXPECT_EQ(recorded.out.substr(0, recorded.out.find("wrote")), played.out);
  fs::remove(file);
  fs::remove(settings);
  Settings::SetFileOverride({});
}

// An imported song is played by the same run as the game's levels, every marker hit at full accuracy,
// and winning it unlocks no level of the game.
TEST(HeadlessRunner, AutoplayPlaysAnImportedSongToRankSAndUnlocksNothing) {
  testing::ScratchDir dir;
  std::string error;
  // The import gets a generated song with a steady beat, so the test needs no music file and the
  // marker count is taken from the chart the import returns.
  ASSERT_TRUE(testing::WriteBeatSong(dir.File("beat.wav"), {.tempo = 132, .seconds = 31}, error)) << error;
  SongImportOptions options;
  options.folder = dir.File("songs");
  options.difficulty = ChartDifficulty::Hard;
  SongImport song;
  ASSERT_TRUE(ImportSong(dir.File("beat.wav"), options, song, error)) << error;
  const std::string settings = dir.File("settings.json");
  auto r = Invoke({"--scene", "SC Main", "--autoplay", "--song", song.level.string(), "--settings", settings});
  EXPECT_EQ(r.status, 0) << r.err;
  // The expected combo is the number of markers in the chart: one missed marker would break the
  // combo as well as the 100 %.
  const std::string tail =
      "rank: S\ncombo: " + std::to_string(song.chart.markers.size()) + " COMBO\nhit: 100.00% Hit\n";
  ASSERT_GE(r.out.size(), tail.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  std::ifstream stored(settings);
  const std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
  // The entry would be written like this if a win had unlocked the second level. A file that was
  // never written reads as empty text, which equally means that nothing was unlocked.
  EXPECT_EQ(text.find("\"level\": 1"), std::string::npos) << text;
  Settings::SetFileOverride({});
}

// Sets an environment variable (nullptr: unsets it) for the scope, then puts back what was there.
class ScopedEnvironment {
 public:
  // The old value is copied into a string because the pointer from getenv may not survive the
  // setenv that follows. The name is kept as a pointer, so it has to outlive the object, as a
  // string literal does.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // A variable that was unset is unset again rather than left empty, since programs can tell the
  // two apart.
  ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The player's file (at the usual place, under XDG_DATA_HOME here) has the second level unlocked.
// A run that names no file neither reads it nor writes it; one that names it uses it.
TEST(HeadlessRunner, WithoutANamedFileARunKeepsItsSettingsInMemoryAndLeavesThePlayersFileAlone) {
  testing::ScratchDir home;
  const std::string playersFile = home.File("procession/settings.json");
  fs::create_directories(home.File("procession"));
  const std::string text = "{\n  \"level\": 1\n}\n";
  std::ofstream(playersFile) << text;
  const std::vector<std::string> level2 = {"--scene", "SC Main", "--autoplay", "--level", "2", "--seconds", "0.1"};
  {
    // With this variable gone, the place of the default file is decided by XDG_DATA_HOME, set on
    // the next line to the scratch folder.
    const ScopedEnvironment named("PROCESSION_SETTINGS", nullptr);
    const ScopedEnvironment xdg("XDG_DATA_HOME", home.Path().c_str());
    Settings::SetFileOverride({});  // reopens the default store at the place the variables now give
    const Outcome r = Invoke(level2);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--level 2 is locked"), std::string::npos) << "the run starts from the defaults: " << r.err;
    std::vector<std::string> named2 = level2;
    named2.insert(named2.end(), {"--settings", playersFile});
    // A tenth of a second is too short to finish the level, so this run may well fail for that
    // reason. Just the absence of the lock message is checked, not the status.
    const Outcome n = Invoke(named2);
    EXPECT_EQ(n.err.find("is locked"), std::string::npos) << "a named file is read: " << n.err;
    // Called inside the braces, while the variables still lead to the scratch folder, so the store
    // it reopens is not the real one of whoever runs the tests.
    Settings::SetFileOverride({});
  }
  std::ifstream in(playersFile);
  // The comparison covers both runs, the one that named the file and the one that did not. The
  // empty braces stand for the end-of-stream iterator.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
}

}  // namespace
}  // namespace procession
