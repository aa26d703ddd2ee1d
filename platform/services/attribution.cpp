/*
 * Provides the app token fixed at build time, the scene agent that reports its coming and going,
 * and the offline and recording attribution backends. The agent and the code that starts the
 * service meet only in the current backend, which counts agents as they attach and detach. A start
 * reads that count merely to word its log line, so it works without an agent, but one created
 * afterwards is not mentioned.
 */
#include "platform/services/attribution.h"

#include <algorithm>

#include "platform/io/secret.h"
#include "platform/services/internal/service_slot.h"

#ifndef PROCESSION_ATTRIBUTION_APP_TOKEN
#error "the build sets PROCESSION_ATTRIBUTION_APP_TOKEN (a CMake cache variable of the same name)"
#endif

namespace procession {

const char* AttributionAppToken() { return PROCESSION_ATTRIBUTION_APP_TOKEN; }

// The service is looked up at each call and not remembered, so if it is replaced during the
// agent's life, the attach goes to the old backend and the detach to the new one.
void AttributionAgent::OnCreate() { CurrentAttribution().AgentAttached(); }
void AttributionAgent::OnDestroy() { CurrentAttribution().AgentDetached(); }

namespace {

// The length is tested first, so 11 or 13 characters fail whatever they are. Plain character
// ranges keep the answer independent of the locale.
bool IsTokenForm(const std::string& token) {
  return token.size() == 12 && std::all_of(token.begin(), token.end(),
                                           [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

const char* LevelName(AttributionLogLevel level) {
  switch (level) {
    case AttributionLogLevel::Verbose: return "verbose";
    case AttributionLogLevel::Debug: return "debug";
    case AttributionLogLevel::Info: return "info";
    case AttributionLogLevel::Warn: return "warn";
    case AttributionLogLevel::Error: return "error";
    case AttributionLogLevel::Assert: return "assert";
    case AttributionLogLevel::Suppress: return "suppress";
  }
  return "?";
}

class OfflineAttribution final : public Attribution {
 public:
  void Start(const AttributionConfig& config) override {
    // A refusal shows only in the log: Start returns nothing and does not throw, so the caller
    // goes on as after a successful start.
    if (!IsTokenForm(config.appToken)) {
      Log::Error("attribution: app token " + MaskSecret(config.appToken) +
                 " is not 12 lower-case letters and digits; not started");
      return;
    }
    // Either ending closes the parenthesis opened before the token. No state changes here, so a
    // second start simply logs again.
    Log::Debug(std::string("attribution: offline, start recorded (app token ") + MaskSecret(config.appToken) + ", " +
               (config.environment == AttributionEnvironment::Production ? "production" : "sandbox") + ", log level " +
               LevelName(config.logLevel) + (agents_ > 0 ? ")" : "; no agent in the scene)"));
  }
  void AgentAttached() override { ++agents_; }
  // A backend installed after an agent attached sees only its detach. Stopping at 0 instead of
  // reaching -1 lets the next attach count as 1.
  void AgentDetached() override { agents_ = std::max(0, agents_ - 1); }

 private:
  int agents_ = 0;
};

}  // namespace

std::shared_ptr<Attribution> MakeOfflineAttribution() { return std::make_shared<OfflineAttribution>(); }

// Shares its slot with SetAttribution because both name the same interface and factory; change
// them together.
Attribution& CurrentAttribution() { return detail::ServiceSlot<Attribution, &MakeOfflineAttribution>::Current(); }

std::shared_ptr<Attribution> SetAttribution(std::shared_ptr<Attribution> attribution) {
  return detail::ServiceSlot<Attribution, &MakeOfflineAttribution>::Set(std::move(attribution));
}

// Keeps a copy of the whole configuration besides the text line, and accepts any token without the
// offline backend's form check. Flags appear only when set: token "t", sandbox, suppression
// allowed and the default level give "attribution.Start t sandbox allowSuppress level info".
void RecordingAttribution::Start(const AttributionConfig& config) {
  starts.push_back(config);
  calls->push_back(std::string("attribution.Start ") + config.appToken +
                   (config.environment == AttributionEnvironment::Production ? " production" : " sandbox") +
                   (config.allowSuppressLogLevel ? " allowSuppress" : "") + " level " + LevelName(config.logLevel) +
                   (config.sendInBackground ? " background" : ""));
}
void RecordingAttribution::AgentAttached() { calls->push_back("attribution.AgentAttached"); }
void RecordingAttribution::AgentDetached() { calls->push_back("attribution.AgentDetached"); }

}  // namespace procession
