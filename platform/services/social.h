#pragma once
// The social service: initialised once with a completion callback, then records app activations
// and named app events.
//
// Contents: Social (the interface), the installed and offline backends, RecordingSocial (for tests).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace procession {

class Social {
 public:
  virtual ~Social() = default;
  virtual bool IsInitialized() const = 0;
  // `onComplete` runs once the service is ready (it may run before Init returns).
  virtual void Init(std::function<void()> onComplete) = 0;
  virtual void ActivateApp() = 0;
  virtual void LogAppEvent(const std::string& name) = 0;
};

Social& CurrentSocial();
std::shared_ptr<Social> SetSocial(std::shared_ptr<Social> social);

// Desktop social events: initialisation completes at once; activations ("activate_app") and app
// events go to the local event file while the "Analytics" switch is on.
std::shared_ptr<Social> MakeOfflineSocial();

class RecordingSocial : public Social {
 public:
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  bool initialized = false;
  bool completeAtOnce = true;  // else the callback waits in `pending`
  std::function<void()> pending;
  bool IsInitialized() const override { return initialized; }
  void Init(std::function<void()> onComplete) override;
  void ActivateApp() override;
  void LogAppEvent(const std::string& name) override;
};

}  // namespace procession
