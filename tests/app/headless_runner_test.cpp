#include "app/headless_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "support/audio_fixtures.h"

namespace procession {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome Invoke(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = RunHeadless(args, out, err);
  return {status, out.str(), err.str()};
}

TEST(HeadlessRunner, BadInputExitsNonZeroWithOneClearLine) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {{}, "no scene given"},
      {{"--scene", "nowhere"}, "unknown scene 'nowhere'"},
      {{"--scene", "metronome", "--step", "0"}, "--step takes a positive"},
      {{"--scene", "metronome", "--step", "-0.1"}, "--step takes a positive"},
      {{"--scene", "metronome", "--step", "nan"}, "--step takes a positive"},
      {{"--scene", "metronome", "--seconds", "ten"}, "--seconds takes"},
      {{"--scene", "metronome", "--seconds", "1e999"}, "--seconds takes"},
      {{"--scene", "metronome", "--seed", "-3"}, "--seed takes"},
      {{"--scene", "metronome", "--time-scale", "-1"}, "--time-scale takes"},
      {{"--scene"}, "--scene needs a value"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--scene", "metronome", "--assets", "/no/such/folder"}, "--assets takes an existing folder"},
      {{"--scene", "metronome", "--wav", ""}, "--wav takes a file path"},
      {{"--scene", "metronome", "--seconds", "0.1", "--wav", "/no/such/folder/mix.wav"}, "cannot write the mix"},
  };
  for (const auto& c : cases) {
    auto r = Invoke(c.args);
    EXPECT_NE(r.status, 0) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(HeadlessRunner, HelpVersionAndSceneList) {
  auto help = Invoke({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--scene NAME"), std::string::npos);
  auto version = Invoke({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("procession-headless ", 0), 0u);
  auto list = Invoke({"--list-scenes"});
  EXPECT_NE(list.out.find("metronome\n"), std::string::npos);
}

TEST(HeadlessRunner, StepsTheSceneAndPrintsTheLog) {
  auto r = Invoke({"--scene", "metronome", "--seconds", "1.25", "--time-scale", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  // 2.5 s of game time: beats at 0.5, 1.0, ... 2.5, each exactly on the routine's timeline.
  EXPECT_NE(r.out.find("info: beat 1 at 0.5000 s\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("info: beat 5 at 2.5000 s\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("beat 6"), std::string::npos);
}

TEST(HeadlessRunner, RecordsTheMixOfTheRunAsWav) {
  testing::ScratchDir dir;
  const std::string wav = dir.File("mix.wav");
  auto r = Invoke({"--scene", "metronome", "--seconds", "1.25", "--wav", wav});
  ASSERT_EQ(r.status, 0) << r.err;
  const testing::WavContent content = testing::ReadWav16(wav);
  EXPECT_EQ(content.channels, 2);
  EXPECT_EQ(content.rate, 48000);
  // The null output mixes exactly the frames that the run's real time covers.
  EXPECT_NEAR(static_cast<double>(content.samples.size()) / 2, 1.25 * 48000, 48);
  // The first beat's tick is heard half a second in, and nothing before it.
  auto loudest = [&](double from, double to) {
    int peak = 0;
    for (size_t i = static_cast<size_t>(from * 48000) * 2; i < static_cast<size_t>(to * 48000) * 2; ++i)
      peak = std::max(peak, std::abs(static_cast<int>(content.samples[i])));
    return peak;
  };
  EXPECT_EQ(loudest(0, 0.49), 0);
  EXPECT_GT(loudest(0.5, 0.6), 1000);
}

}  // namespace
}  // namespace procession
