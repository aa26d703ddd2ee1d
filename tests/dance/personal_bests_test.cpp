/*
 * Checks that a level's best result is kept per judging mode, outlives a restart and survives a
 * damaged scores file. The fixture makes a settings store in a fresh temporary folder the current
 * one, and the scores file is expected beside that store's file. Restart swaps in a new store
 * halfway through a test, so what is read afterwards has to come from disk. The percent text is
 * tested without the fixture because it needs no store.
 */
#include "dance/personal_bests.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/core/log.h"
#include "platform/io/settings.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

class PersonalBestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable string;
    // afterwards it holds the real folder name.
    std::string pattern = (fs::temp_directory_path() / "procession-bests-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    settings = std::make_unique<SettingsStore>(folder / "settings.json");
    Settings::SetCurrent(settings.get());
  }
  void TearDown() override {
    Settings::SetCurrent(nullptr);
    settings.reset();
    fs::remove_all(folder);
  }
  // A running copy of the game starting afresh: the files are read again.
  void Restart() {
    // The current pointer is cleared first because the assignment below destroys the store it
    // points to.
    Settings::SetCurrent(nullptr);
    settings = std::make_unique<SettingsStore>(folder / "settings.json");
    Settings::SetCurrent(settings.get());
  }

  fs::path folder;
  std::unique_ptr<SettingsStore> settings;
};

TEST_F(PersonalBestsTest, AWonRunIsABestUntilABetterOneAndEachModeKeepsItsOwn) {
  EXPECT_FALSE(PersonalBests::Get("Lantern Walk", Judging::Classic));
  EXPECT_TRUE(PersonalBests::Record("Lantern Walk", Judging::Classic, {"B", 8896, 81})) << "the first is a best";
  // The score ties, so the call returns false, yet the combo of 90 replaces 81, as the check after
  // the restart shows.
  EXPECT_FALSE(PersonalBests::Record("Lantern Walk", Judging::Classic, {"B", 8896, 90})) << "equal is no new best";
  EXPECT_FALSE(PersonalBests::Record("Lantern Walk", Judging::Classic, {"C", 7500, 20}));
  EXPECT_TRUE(PersonalBests::Record("Lantern Walk", Judging::Precise, {"D", 1200, 3})) << "modes apart";
  Restart();
  auto classic = PersonalBests::Get("Lantern Walk", Judging::Classic);
  ASSERT_TRUE(classic);
  EXPECT_EQ(classic->rank, "B");
  EXPECT_EQ(classic->hundredths, 8896);
  EXPECT_EQ(classic->combo, 90) << "the longest combo of any won run";
  EXPECT_EQ(PersonalBests::Get("Lantern Walk", Judging::Precise)->rank, "D");
  EXPECT_FALSE(PersonalBests::Get("River Crossing", Judging::Classic));

  EXPECT_TRUE(PersonalBests::Record("Lantern Walk", Judging::Classic, {"S", 10000, 5}));
  EXPECT_EQ(PersonalBests::Get("Lantern Walk", Judging::Classic)->rank, "S");
  EXPECT_TRUE(fs::exists(folder / PersonalBests::kFileName)) << "beside the settings file";
  EXPECT_FALSE(settings->HasInt("Lantern Walk/Classic/Rank")) << "not in the settings file";
}

TEST_F(PersonalBestsTest, ADamagedScoresFileIsKeptAsideWithOneWarningAndBestsStartAgain) {
  // The text stops after a comma, so it cannot parse as JSON. The unnamed stream closes at the end
  // of the statement, which puts the bytes on disk before Get reads them.
  std::ofstream(folder / PersonalBests::kFileName) << "{\"Lantern Walk/Classic/Rank\": 5,";
  LogCapture log;
  EXPECT_FALSE(PersonalBests::Get("Lantern Walk", Judging::Classic));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  EXPECT_TRUE(fs::exists(folder / "scores.json.bad-1"));
  EXPECT_TRUE(PersonalBests::Record("Lantern Walk", Judging::Classic, {"A", 9100, 30}));
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u) << "one warning";
  // A separate store opened on the same path proves that Record reached the disk; 9100 hundredths
  // stand for 91.00%.
  EXPECT_EQ(SettingsStore(folder / PersonalBests::kFileName).GetInt("Lantern Walk/Classic/Percent", 0), 9100);
}

TEST(PersonalBestsText, PercentReadsAsTheResultPageWritesIt) {
  EXPECT_EQ(PersonalBests::PercentText(9742), "97.42%");
  EXPECT_EQ(PersonalBests::PercentText(10000), "100.00%");
  EXPECT_EQ(PersonalBests::PercentText(5), "0.05%");
  EXPECT_EQ(PersonalBests::PercentText(0), "0.00%");
}

}  // namespace
}  // namespace procession
