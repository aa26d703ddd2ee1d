/*
 * Reads the ads configuration from a data file into an AdsConfig, all or nothing. Load parses the
 * file, refuses unknown names, then fills the fields through one table of members; the first
 * problem ends it with nullptr and a message.
 */
#include "services/ads_config.h"

#include <string_view>

#include "platform/io/assets.h"
#include "platform/io/data_file.h"

namespace procession {

namespace {

// Ties a name in the file to the field that receives it. isBool tells which of flag and text is
// set; Load uses that pointer without a test, so the two must agree in every row.
struct Member {
  const char* name;
  bool isBool;
  bool AdsConfig::*flag;
  std::string AdsConfig::*text;
};

// Serves as the list of allowed names and of required ones, so a field added to the class needs a
// row here to be read at all.
constexpr Member kMembers[] = {
    {"isShowvValidateIntegration", true, &AdsConfig::isShowvValidateIntegration, nullptr},
    {"Anroid_AdsAppKey", false, nullptr, &AdsConfig::Anroid_AdsAppKey},
    {"Anroid_AnalyticsAppKey", false, nullptr, &AdsConfig::Anroid_AnalyticsAppKey},
    {"Anroid_GooglePlayId", false, nullptr, &AdsConfig::Anroid_GooglePlayId},
    {"iOS_AdsAppKey", false, nullptr, &AdsConfig::iOS_AdsAppKey},
    {"iOS_AnalyticsAppKey", false, nullptr, &AdsConfig::iOS_AnalyticsAppKey},
    {"iOS_AppStoreId", false, nullptr, &AdsConfig::iOS_AppStoreId},
    {"isGameCenterActive", true, &AdsConfig::isGameCenterActive, nullptr},
    {"leaderboardId", false, nullptr, &AdsConfig::leaderboardId},
};

// Names the kind found, never the value: the members hold keys.
std::string Problem(const std::string& path, std::string_view member, std::string_view expected,
                    const DataValue* found) {
  return path + ": " + std::string(member) + ": expected " + std::string(expected) + ", found " +
         (found ? DataValue::KindName(found->kind) : "nothing");
}

}  // namespace

std::shared_ptr<AdsConfig> AdsConfig::Load(const std::string& path, std::string& error) {
  DataValue root;
  if (!ReadDataFile(path, root, error)) return nullptr;
  if (!root.IsObject()) {
    error = Problem(path, "(top)", "an object", &root);
    return nullptr;
  }
  // Runs before the check for missing members, so a misspelt name is reported as it stands in the
  // file rather than as the absence of the right one.
  for (const auto& [name, value] : root.members) {
    bool known = false;
    for (const Member& m : kMembers) known = known || name == m.name;
    if (!known) {
      error = path + ": " + DataKeyText(name) + ": not a member of the ads configuration";
      return nullptr;
    }
  }
  auto config = std::make_shared<AdsConfig>();
  for (const Member& m : kMembers) {
    const DataValue* value = root.Find(m.name);
    if (m.isBool) {
      // A missing member and one of the wrong kind fail alike: without isGameCenterActive the
      // message ends "expected true or false, found nothing", and a quoted "true" is refused as
      // well.
      if (!value || !value->IsBool()) {
        error = Problem(path, m.name, "true or false", value);
        return nullptr;
      }
      (*config).*m.flag = value->boolean;
    } else {
      if (!value || !value->IsString()) {
        error = Problem(path, m.name, "a string", value);
        return nullptr;
      }
      (*config).*m.text = value->text;
    }
  }
  return config;
}

std::shared_ptr<AdsConfig> AdsConfig::LoadAsset(std::string& error) { return Load(AssetPath(kAsset).string(), error); }

}  // namespace procession
