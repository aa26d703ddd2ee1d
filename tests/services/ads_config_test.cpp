/*
 * Checks that AdsConfig loads the shipped asset, and that a faulty file is refused with a message
 * that starts with the path, names the member and stays on one line. The key values must not
 * appear in that message, since it may end up in a log.
 */
#include "services/ads_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace procession {
namespace {

namespace fs = std::filesystem;

TEST(AdsConfig, TheShippedAssetLoads) {
  std::string error;
  auto config = AdsConfig::LoadAsset(error);
  ASSERT_TRUE(config) << error;
  EXPECT_FALSE(config->Anroid_AdsAppKey.empty());
  EXPECT_FALSE(config->Anroid_AnalyticsAppKey.empty());
}

TEST(AdsConfig, BadFilesAreRefusedWithOneLineThatNeverShowsAKey) {
  // All nine members without the enclosing braces, so that a case can load them as they are or
  // append a tenth.
  const std::string full =
      R"("isShowvValidateIntegration": true, "Anroid_AdsAppKey": "SECRETKEY123", "Anroid_AnalyticsAppKey": " k ",
         "Anroid_GooglePlayId": "", "iOS_AdsAppKey": "", "iOS_AnalyticsAppKey": "", "iOS_AppStoreId": "",
         "isGameCenterActive": false, "leaderboardId": "")";
  struct Case {
    std::string text;
    const char* message;  // empty: loads
  };
  // The raw string passes \n to the JSON reader, which turns it into a real line break inside the
  // member name. The message must show it escaped again or it would no longer be one line. The
  // later cases lack several members, and the message names the first one at fault.
  const Case cases[] = {
      {"{" + full + "}", ""},
      {"{" + full + R"(, "Android_AdsAppKey": "SECRETKEY123"})", "Android_AdsAppKey: not a member"},
      {"{" + full + R"(, "Android\nAdsAppKey": ""})", "Android\\nAdsAppKey: not a member"},
      {R"({"isShowvValidateIntegration": "yes"})",
       "isShowvValidateIntegration: expected true or false, found a string"},
      {R"({"isShowvValidateIntegration": true, "Anroid_AdsAppKey": 12345678})",
       "Anroid_AdsAppKey: expected a string, found a number"},
      {R"({"isShowvValidateIntegration": true})", "Anroid_AdsAppKey: expected a string, found nothing"},
      {"[]", "(top): expected an object"},
  };
  const fs::path path = fs::temp_directory_path() / "procession-ads-config-test.json";
  for (const Case& c : cases) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Load opens it.
    std::ofstream(path) << c.text;
    std::string error;
    auto config = AdsConfig::Load(path.string(), error);
    if (*c.message == 0) {
      ASSERT_TRUE(config) << error;
      EXPECT_TRUE(config->isShowvValidateIntegration);
      EXPECT_EQ(config->Anroid_AnalyticsAppKey, " k ") << "kept as authored; the manager trims it";
      continue;
    }
    EXPECT_FALSE(config) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    EXPECT_EQ(error.find(path.string()), 0u) << error;
    EXPECT_EQ(error.find("SECRETKEY123"), std::string::npos) << error;
    EXPECT_EQ(error.find("12345678"), std::string::npos) << error;
  }
  fs::remove(path);
}

}  // namespace
}  // namespace procession
