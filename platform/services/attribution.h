#pragma once
// The install-attribution service: started once with a configuration naming the app by its token.
// The service also wants an agent component of its own in the scene while it runs.
//
// Contents: AttributionEnvironment, AttributionLogLevel, AttributionConfig, Attribution (the
// interface), AttributionAgent, the build's token, the installed and offline backends,
// RecordingAttribution (for tests).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"

namespace procession {

enum class AttributionEnvironment { Sandbox, Production };
enum class AttributionLogLevel { Verbose, Debug, Info, Warn, Error, Assert, Suppress };

struct AttributionConfig {
  AttributionConfig(std::string token, AttributionEnvironment env, bool allowSuppress)
      : appToken(std::move(token)), environment(env), allowSuppressLogLevel(allowSuppress) {}
  std::string appToken;  // a secret: shown only masked
  AttributionEnvironment environment;
  bool allowSuppressLogLevel;
  AttributionLogLevel logLevel = AttributionLogLevel::Info;
  bool sendInBackground = false;
};

class Attribution {
 public:
  virtual ~Attribution() = default;
  virtual void Start(const AttributionConfig& config) = 0;
  // Called by the agent component when it is created and destroyed.
  virtual void AgentAttached() {}
  virtual void AgentDetached() {}
};

// The service's agent in the scene; it tells the current service when it comes and goes.
class AttributionAgent : public Component {
 public:
  void OnCreate() override;
  void OnDestroy() override;
};

// The build's attribution app token: twelve lower-case letters and digits, fixed when the build is
// configured.
const char* AttributionAppToken();

Attribution& CurrentAttribution();
// Installs `attribution` (nullptr: a fresh offline backend) and returns the one it replaces.
std::shared_ptr<Attribution> SetAttribution(std::shared_ptr<Attribution> attribution);

// Nothing is sent from a desktop build: the start is recorded as one log line with the masked
// token, the environment and the log level. A token that is not twelve lower-case letters and digits
// is refused with an error line.
std::shared_ptr<Attribution> MakeOfflineAttribution();

class RecordingAttribution : public Attribution {
 public:
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  std::vector<AttributionConfig> starts;
  void Start(const AttributionConfig& config) override;
  void AgentAttached() override;
  void AgentDetached() override;
};

}  // namespace procession
