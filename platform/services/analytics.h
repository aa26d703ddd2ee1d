#pragma once
// The usage-analytics service: started with an app key and a channel, with a switch for its own
// diagnostic logging.
//
// Contents: Analytics (the interface), the installed and offline backends, the local usage-event
// file and its switch, RecordingAnalytics (for tests).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace procession {

class Analytics {
 public:
  virtual ~Analytics() = default;
  virtual void Start(const std::string& appKey, const std::string& channelId) = 0;
  virtual void SetLogEnabled(bool enabled) = 0;
};

Analytics& CurrentAnalytics();
std::shared_ptr<Analytics> SetAnalytics(std::shared_ptr<Analytics> analytics);

// Desktop analytics: each event becomes one JSON line in the local event file, and only while the
// settings store's "Analytics" switch is on (it is off unless the player turns it on).
std::shared_ptr<Analytics> MakeOfflineAnalytics();

// The local event file shared by the offline analytics and social backends, beside the settings
// file; empty when the settings are kept in memory only.
std::filesystem::path EventFilePath();
// Whether the player allows usage events to be recorded: the settings int "Analytics", off by default.
bool AnalyticsAllowed();
inline constexpr const char* kAnalyticsSettingKey = "Analytics";
// Appends {"sdk", "name", "time", "launch", extra fields...} as one line, when allowed. `extra` are
// name/value pairs, written as strings. A write that fails logs one warning line; nothing is retried.
void AppendUsageEvent(std::string_view sdk, std::string_view name,
                      const std::vector<std::pair<std::string, std::string>>& extra = {});

class RecordingAnalytics : public Analytics {
 public:
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  void Start(const std::string& appKey, const std::string& channelId) override;
  void SetLogEnabled(bool enabled) override;
};

}  // namespace procession
