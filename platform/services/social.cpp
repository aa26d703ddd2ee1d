/*
 * Keeps one Social backend in a service slot, made on first use as an offline one that counts
 * itself ready at once and passes activations and named events to AppendUsageEvent under "social".
 * The recording backend adds its calls to a shared list and can hold back the completion callback.
 * Replacing the backend returns the previous one, so a caller can put it back.
 */
#include "platform/services/social.h"

#include "platform/services/analytics.h"
#include "platform/services/internal/service_slot.h"

namespace procession {

namespace {

class OfflineSocial final : public Social {
 public:
  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void()> onComplete) override {
    // Set before the callback runs, so a callback that asks IsInitialized gets true.
    initialized_ = true;
    if (onComplete) onComplete();
  }
  void ActivateApp() override { AppendUsageEvent("social", "activate_app"); }
  void LogAppEvent(const std::string& name) override { AppendUsageEvent("social", name); }

 private:
  bool initialized_ = false;
};

}  // namespace

std::shared_ptr<Social> MakeOfflineSocial() { return std::make_shared<OfflineSocial>(); }

Social& CurrentSocial() { return detail::ServiceSlot<Social, &MakeOfflineSocial>::Current(); }

std::shared_ptr<Social> SetSocial(std::shared_ptr<Social> social) {
  return detail::ServiceSlot<Social, &MakeOfflineSocial>::Set(std::move(social));
}

void RecordingSocial::Init(std::function<void()> onComplete) {
  calls->push_back("social.Init");
  if (completeAtOnce) {
    initialized = true;
    if (onComplete) onComplete();
  } else {
    pending = std::move(onComplete);
  }
}
void RecordingSocial::ActivateApp() { calls->push_back("social.ActivateApp"); }
void RecordingSocial::LogAppEvent(const std::string& name) { calls->push_back("social.LogAppEvent " + name); }

}  // namespace procession
