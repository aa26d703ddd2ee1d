/*
 * Writes usage events to a local file as one JSON object per line, and provides the offline and
 * recording analytics backends. A start on the offline backend goes to AppendUsageEvent, which
 * checks the player's switch, finds the file beside the settings and appends the line. The switch
 * and the path are looked up again for each event, so a change takes effect at the next one. The
 * backend's own log flag has no influence on what is recorded.
 */
#include "platform/services/analytics.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>

#include "platform/core/engine.h"
#include "platform/io/secret.h"
#include "platform/io/settings.h"
#include "platform/services/internal/service_slot.h"

namespace procession {

namespace {

// One random id per launch, so that a launch's events can be told apart without naming the player.
const std::string& LaunchId() {
  // A function-local static is initialised once, at the first event that needs it, and every later
  // line of the run repeats the same id.
  static const std::string id = [] {
    std::random_device device;
    const uint64_t value = (static_cast<uint64_t>(device()) << 32) ^ device();
    // Sixteen hex digits and the terminator; the zero padding keeps the length fixed, so a value
    // of 0x2a becomes "000000000000002a".
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(value));
    return std::string(buffer);
  }();
  return id;
}

std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Taken from the same clock reading as the seconds, so both parts describe one moment. The
  // remainder keeps the part below a second: 1234567 ms leaves 567, and 7 is printed as "007".
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[96];
  // The tm fields count years from 1900 and months from 0, hence the two additions.
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return buffer;
}

class OfflineAnalytics final : public Analytics {
 public:
  void Start(const std::string& appKey, const std::string& channelId) override {
    // The flag silences only this diagnostic line; the event below is still subject to the
    // player's switch. The key is masked in both places.
    if (logEnabled_) Log::Debug("analytics: offline start, app key " + MaskSecret(appKey) + ", channel " + channelId);
    AppendUsageEvent("analytics", "start", {{"channel", channelId}, {"appKey", MaskSecret(appKey)}});
  }
  void SetLogEnabled(bool enabled) override { logEnabled_ = enabled; }

 private:
  bool logEnabled_ = true;
};

}  // namespace

std::filesystem::path EventFilePath() {
  const std::filesystem::path& settings = Settings::Current().Path();
  if (settings.empty()) return {};
  // Settings at "cfg/settings.json" put the events in "cfg/events.jsonl".
  return settings.parent_path() / "events.jsonl";
}

bool AnalyticsAllowed() { return Settings::GetInt(kAnalyticsSettingKey, 0) != 0; }

void AppendUsageEvent(std::string_view sdk, std::string_view name,
                      const std::vector<std::pair<std::string, std::string>>& extra) {
  // Checked before anything touches the disk, so with the switch off neither the directory nor the
  // file is created.
  if (!AnalyticsAllowed()) return;
  const std::filesystem::path path = EventFilePath();
  if (path.empty()) return;
  // The ordered variant writes fields in the order they are added. An extra field named like one
  // of the first four replaces its value instead of adding a second.
  nlohmann::ordered_json line;
  line["sdk"] = std::string(sdk);
  line["name"] = std::string(name);
  line["time"] = UtcNow();
  line["launch"] = LaunchId();
  for (const auto& [key, value] : extra) line[key] = value;
  std::error_code ec;
  // The error code keeps this from throwing and is not examined: if the directory is missing, the
  // open below fails and the check at the end reports it.
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::app);
  // No indentation keeps the object on one line, and newlines inside values are escaped. Invalid
  // UTF-8 is replaced, where the default handler would throw.
  out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  // Flushed before the test because a buffered write may fail only when it reaches the file.
  out.flush();
  if (!out) Log::Warning("usage events: cannot append to " + path.string() + "; the event is dropped");
}

std::shared_ptr<Analytics> MakeOfflineAnalytics() { return std::make_shared<OfflineAnalytics>(); }

Analytics& CurrentAnalytics() { return detail::ServiceSlot<Analytics, &MakeOfflineAnalytics>::Current(); }

std::shared_ptr<Analytics> SetAnalytics(std::shared_ptr<Analytics> analytics) {
  return detail::ServiceSlot<Analytics, &MakeOfflineAnalytics>::Set(std::move(analytics));
}

void RecordingAnalytics::Start(const std::string& appKey, const std::string& channelId) {
  calls->push_back("analytics.Start " + appKey + " " + channelId);
}
void RecordingAnalytics::SetLogEnabled(bool enabled) {
  calls->push_back(std::string("analytics.SetLogEnabled ") + (enabled ? "true" : "false"));
}

}  // namespace procession
