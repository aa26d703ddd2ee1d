#pragma once
// The keys of the ads, attribution and analytics services, read from a data asset:
//   {"isShowvValidateIntegration": false, "Anroid_AdsAppKey": "...", "Anroid_AnalyticsAppKey": "...",
//    "Anroid_GooglePlayId": "...", "iOS_AdsAppKey": "...", "iOS_AnalyticsAppKey": "...",
//    "iOS_AppStoreId": "...", "isGameCenterActive": false, "leaderboardId": "..."}
// Every member is required and no other is allowed, so that a misspelt name (the Android members
// are spelt "Anroid_") is caught at load. The keys are secrets: no message shows their values.
#include <memory>
#include <string>

namespace procession {

class AdsConfig {
 public:
  static constexpr const char* kAsset = "ads/ads_config.json";

  bool isShowvValidateIntegration = false;
  std::string Anroid_AdsAppKey;        // used exactly as authored
  std::string Anroid_AnalyticsAppKey;  // used with surrounding white space trimmed
  std::string Anroid_GooglePlayId;
  std::string iOS_AdsAppKey;
  std::string iOS_AnalyticsAppKey;
  std::string iOS_AppStoreId;
  bool isGameCenterActive = false;
  std::string leaderboardId;

  // nullptr with one line in `error` naming the file, the member and what was expected.
  static std::shared_ptr<AdsConfig> Load(const std::string& path, std::string& error);
  // The asset under the asset folder.
  static std::shared_ptr<AdsConfig> LoadAsset(std::string& error);
};

}  // namespace procession
