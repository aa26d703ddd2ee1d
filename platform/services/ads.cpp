/*
 * Keeps the list of ad event handlers and delivers events to them, and supplies two backends on
 * top of it: one that answers loads and shows with failure events, and one that writes calls down
 * for tests. Game code reaches a backend through CurrentAdsMediation and subscribes on that
 * object. The handlers belong to the backend object, so installing another one does not carry them
 * over. Delivery is synchronous, so a handler runs inside the call that raised its event.
 */
#include "platform/services/ads.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/io/secret.h"
#include "platform/services/internal/service_slot.h"

namespace procession {

const char* AdsEventName(AdsEvent event) {
  switch (event) {
    case AdsEvent::RewardedVideoStarted: return "RewardedVideoStarted";
    case AdsEvent::RewardedVideoEnded: return "RewardedVideoEnded";
    case AdsEvent::RewardedVideoShowFailed: return "RewardedVideoShowFailed";
    case AdsEvent::InterstitialReady: return "InterstitialReady";
    case AdsEvent::InterstitialLoadFailed: return "InterstitialLoadFailed";
    case AdsEvent::InterstitialShowSucceeded: return "InterstitialShowSucceeded";
    case AdsEvent::InterstitialShowFailed: return "InterstitialShowFailed";
    case AdsEvent::InterstitialClicked: return "InterstitialClicked";
    case AdsEvent::InterstitialOpened: return "InterstitialOpened";
    case AdsEvent::InterstitialClosed: return "InterstitialClosed";
    case AdsEvent::RewardedVideoOpened: return "RewardedVideoOpened";
    case AdsEvent::RewardedVideoClosed: return "RewardedVideoClosed";
    case AdsEvent::RewardedVideoAvailabilityChanged: return "RewardedVideoAvailabilityChanged";
    case AdsEvent::RewardedVideoRewarded: return "RewardedVideoRewarded";
  }
  // Reached only by a value outside the enumeration; leaving the switch without a default lets the
  // compiler point out an enumerator that has no name here.
  return "?";
}

// Handles count up from 1 and are not reused after a removal, so 0 can stand for "not subscribed",
// and Raise can tell a removed handler from a newer one.
AdsMediation::Handle AdsMediation::Subscribe(AdsEvent event, Handler handler) {
  handlers_.push_back({++next_, event, std::make_shared<Handler>(std::move(handler))});
  return next_;
}

// An unknown or already removed handle matches nothing, so a repeated call is harmless. The
// remaining handlers keep their order.
void AdsMediation::Unsubscribe(Handle handle) {
  std::erase_if(handlers_, [handle](const Entry& e) { return e.handle == handle; });
}

void AdsMediation::Raise(const AdsEventInfo& info) {
  // Handlers may subscribe or unsubscribe while they run, which would invalidate iterators into
  // handlers_, so the matching ones are copied out first. The shared pointer keeps a handler alive
  // even when it removes itself in mid-call. One added during the event waits for the next Raise.
  std::vector<std::pair<Handle, std::shared_ptr<Handler>>> due;
  for (const Entry& e : handlers_)
    if (e.event == info.event) due.emplace_back(e.handle, e.call);
  for (auto& [handle, call] : due) {
    // Looks the handle up again just before each call: if handlers 1 and 2 are due and 1
    // unsubscribes 2, then 2 is still in `due` but no longer in handlers_, and is skipped.
    const bool still =
        std::any_of(handlers_.begin(), handlers_.end(), [h = handle](const Entry& e) { return e.handle == h; });
    if (still) (*call)(info);
  }
}

namespace {

constexpr int kNoFillCode = 509;

class OfflineAdsMediation final : public AdsMediation {
 public:
  void Init(const std::string& appKey, const std::vector<std::string>& adUnits) override {
    Log::Debug("ads: offline, no ad network on this build (app key " + MaskSecret(appKey) + ", " +
               std::to_string(adUnits.size()) + " ad units)");
  }
  void ShouldTrackNetworkState(bool) override {}
  void LoadInterstitial() override { Fail(AdsEvent::InterstitialLoadFailed); }
  void ShowInterstitial() override { Fail(AdsEvent::InterstitialShowFailed); }
  void ShowRewardedVideo(const std::string&) override { Fail(AdsEvent::RewardedVideoShowFailed); }
  bool IsRewardedVideoAvailable() override { return false; }
  void ValidateIntegration() override { Log::Info("ads: integration check: offline backend, no ad networks"); }
  void OnApplicationPause(bool) override {}

 private:
  // The error lives on this stack frame and the info only points at it, so a handler that wants it
  // later must copy it. Handlers finish before the load or show returns; one that calls the same
  // operation again from inside its failure event re-enters here.
  void Fail(AdsEvent event) {
    const AdsError error{kNoFillCode, "no fill"};
    AdsEventInfo info;
    info.event = event;
    info.error = &error;
    Raise(info);
  }
};

}  // namespace

std::shared_ptr<AdsMediation> MakeOfflineAdsMediation() { return std::make_shared<OfflineAdsMediation>(); }

// This and SetAdsMediation must name the same interface and factory, since other template
// arguments would select a different slot.
AdsMediation& CurrentAdsMediation() { return detail::ServiceSlot<AdsMediation, &MakeOfflineAdsMediation>::Current(); }

std::shared_ptr<AdsMediation> SetAdsMediation(std::shared_ptr<AdsMediation> ads) {
  return detail::ServiceSlot<AdsMediation, &MakeOfflineAdsMediation>::Set(std::move(ads));
}

// The arguments are joined by single spaces and the key is written unmasked: key "k" with units
// "a" and "b" gives "ads.Init k a b".
void RecordingAdsMediation::Init(const std::string& appKey, const std::vector<std::string>& adUnits) {
  std::string line = "ads.Init " + appKey;
  for (const auto& unit : adUnits) line += " " + unit;
  calls->push_back(line);
}
void RecordingAdsMediation::ShouldTrackNetworkState(bool track) {
  calls->push_back(std::string("ads.ShouldTrackNetworkState ") + (track ? "true" : "false"));
}
void RecordingAdsMediation::LoadInterstitial() { calls->push_back("ads.LoadInterstitial"); }
void RecordingAdsMediation::ShowInterstitial() { calls->push_back("ads.ShowInterstitial"); }
void RecordingAdsMediation::ShowRewardedVideo(const std::string& placementName) {
  calls->push_back("ads.ShowRewardedVideo " + placementName);
}
bool RecordingAdsMediation::IsRewardedVideoAvailable() {
  calls->push_back("ads.IsRewardedVideoAvailable");
  return rewardedVideoAvailable;
}
void RecordingAdsMediation::ValidateIntegration() { calls->push_back("ads.ValidateIntegration"); }
void RecordingAdsMediation::OnApplicationPause(bool paused) {
  calls->push_back(std::string("ads.OnApplicationPause ") + (paused ? "true" : "false"));
}
// Records the call, then registers the handler in the base class, so that an event raised by a
// test reaches it. Unsubscribe is not overridden and leaves no line.
AdsMediation::Handle RecordingAdsMediation::Subscribe(AdsEvent event, Handler handler) {
  calls->push_back(std::string("ads.Subscribe ") + AdsEventName(event));
  return AdsMediation::Subscribe(event, std::move(handler));
}

}  // namespace procession
