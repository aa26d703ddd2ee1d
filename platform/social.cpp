/*
 * Holds the social backend of the process in one static pointer, filled with an offline backend
 * when it is asked for and found empty. That backend is ready as soon as Init runs and hands its
 * events to AppendUsageEvent, while the recording one lists calls and may keep the completion
 * callback for later.
 */
#include "platform/social.h"

#include "platform/analytics.h"

namespace procession {

namespace {

class OfflineSocial final : public Social {
 public:
  bool IsInitialized() const override { return initialized_; }
  void Init(std::function<void()> onComplete) override {
    initialized_ = true;
    if (onComplete) onComplete();
  }
  void ActivateApp() override { AppendUsageEvent("social", "activate_app"); }
  void LogAppEvent(const std::string& name) override { AppendUsageEvent("social", name); }

 private:
  bool initialized_ = false;
};

std::shared_ptr<Social>& Installed() {
  static std::shared_ptr<Social> social;
  return social;
}

}  // namespace

std::shared_ptr<Social> MakeOfflineSocial() { return std::make_shared<OfflineSocial>(); }

Social& CurrentSocial() {
  auto& s = Installed();
  if (!s) s = MakeOfflineSocial();
  return *s;
}

std::shared_ptr<Social> SetSocial(std::shared_ptr<Social> social) {
  // Moving out leaves the pointer null, so passing nullptr makes the next CurrentSocial build a
  // fresh offline backend.
  auto previous = std::move(Installed());
  Installed() = std::move(social);
  return previous;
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
