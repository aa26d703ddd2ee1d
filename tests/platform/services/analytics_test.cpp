/*
 * Follows usage events from the offline analytics and social services into events.jsonl, which
 * lies beside the settings file. Both services obey a switch in the current settings store, so the
 * fixture installs a store of its own in a scratch folder. Once the switch is on, each event is
 * one line with a time and the id of the launch.
 */
#include "platform/services/analytics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/io/settings.h"
#include "platform/services/social.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

class UsageEventsTest : public ::testing::Test {
 protected:
  UsageEventsTest() { Settings::SetCurrent(&store); }
  ~UsageEventsTest() override {
    // Cleared while the store member is still alive, so the global pointer does not outlast it.
    Settings::SetCurrent(nullptr);
    fs::remove_all(dir);
  }
  std::string Events() const {
    std::ifstream in(dir / "events.jsonl");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir = fs::temp_directory_path() /
                 ("procession-usage-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Must stay below dir: members are initialised in declaration order, and this path is built from
  // dir.
  SettingsStore store{dir / "settings.json"};
};

TEST_F(UsageEventsTest, NothingIsRecordedUntilThePlayerTurnsTheSwitchOn) {
  auto analytics = MakeOfflineAnalytics();
  auto social = MakeOfflineSocial();
  analytics->Start("ANALYTICSKEY42", "Google Play");
  social->ActivateApp();
  EXPECT_FALSE(fs::exists(dir / "events.jsonl"));
  store.SetInt(kAnalyticsSettingKey, 1);
  analytics->Start("ANALYTICSKEY42", "Google Play");
  social->Init(nullptr);
  social->ActivateApp();
  social->LogAppEvent("level_achieved");
  const std::string events = Events();
  std::istringstream lines(events);
  std::string line, launch;
  int count = 0;
  for (; std::getline(lines, line); ++count) {
    const size_t at = line.find("\"launch\":\"");
    ASSERT_NE(at, std::string::npos) << line;
    // The searched text is 10 characters long, so at + 10 is where the 16 compared characters of
    // the id begin.
    const std::string id = line.substr(at + 10, 16);
    if (launch.empty()) launch = id;
    EXPECT_EQ(id, launch) << "one id per launch";
    EXPECT_NE(line.find("\"time\":\""), std::string::npos) << line;
  }
  // Start, activate_app and level_achieved make three; social's Init adds no line.
  EXPECT_EQ(count, 3);
  EXPECT_NE(events.find(R"("sdk":"analytics","name":"start")"), std::string::npos) << events;
  EXPECT_NE(events.find(R"("name":"activate_app")"), std::string::npos) << events;
  EXPECT_NE(events.find(R"("name":"level_achieved")"), std::string::npos) << events;
  EXPECT_NE(events.find(R"("appKey":"****EY42")"), std::string::npos) << events;
  EXPECT_EQ(events.find("ANALYTICSKEY42"), std::string::npos) << events;
}

TEST_F(UsageEventsTest, SettingsKeptInMemoryOnlyWriteNoEventFile) {
  SettingsStore memory{""};
  Settings::SetCurrent(&memory);
  // The switch is on here, so the absent file comes from the store having no path.
  memory.SetInt(kAnalyticsSettingKey, 1);
  EXPECT_TRUE(EventFilePath().empty());
  AppendUsageEvent("social", "activate_app");
  EXPECT_FALSE(fs::exists(dir / "events.jsonl"));
}

}  // namespace
}  // namespace procession
