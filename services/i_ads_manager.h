#pragma once
// The one component that talks to the ads, attribution, analytics and social services. Its first
// frame starts all four in a fixed order, subscribes its handlers to the ads service's events and
// loads the first interstitial; afterwards it shows ads, answers whether a rewarded video is ready,
// logs three app events and forwards the application's pause and resume.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/services/ads.h"
#include "services/ads_config.h"
#include "services/singleton_mono_behavior.h"

namespace procession {

class IAdsManager : public SingletonMonoBehavior<IAdsManager> {
 public:
  static constexpr const char* kTypeName = "IAdsManager";
  static constexpr const char* kChannelId = "Google Play";
  static constexpr const char* kRewardedVideoUnit = "rewardedvideo";
  static constexpr const char* kInterstitialUnit = "interstitial";

  std::shared_ptr<AdsConfig> adsConfig;  // must be set; without it only social and attribution start

  using RewardedHandler = std::function<void(const AdsPlacement*)>;
  using AvailabilityHandler = std::function<void(bool)>;
  using HandlerId = AdsMediation::Handle;

  void InitAttribution(const std::string& appToken);
  void showRewardedVideo(const std::string& placementName);
  void showInterstitial();
  bool isRewardedVideoAvailable();
  // The returned id removes the handler again.
  HandlerId RegisterRewardedEvent(RewardedHandler handler);
  void UnRegisterRewardedEvent(HandlerId id);
  HandlerId RegisterRewardedVideoAvailabilityChangedEvent(AvailabilityHandler handler);
  void UnRegisterRewardedVideoAvailabilityChangedEvent(HandlerId id);
  void LogLevel_achievedEvent();
  void LogUnlocked_unitEvent();
  void LogRewarded_shownEvent();
  void Rate() {}

  // The application paused (true) or resumed (false).
  void OnApplicationPause(bool paused);

  // Handlers of the ads service's events; the first ten are subscribed at start, in this order.
  void RewardedVideoAdStartedEvent() {}
  void RewardedVideoAdEndedEvent() {}
  void RewardedVideoAdShowFailedEvent(const AdsError& error);
  void InterstitialAdReadyEvent() {}
  void InterstitialAdLoadFailedEvent(const AdsError& error);
  void InterstitialAdShowSucceededEvent() {}
  void InterstitialAdShowFailedEvent(const AdsError& error);
  void InterstitialAdClickedEvent() {}
  void InterstitialAdOpenedEvent() {}
  void InterstitialAdClosedEvent();
  void RewardedVideoAdOpenedEvent() {}
  void RewardedVideoAdClosedEvent() {}
  void RewardedVideoAvailabilityChangedEvent(bool) {}
  void RewardedVideoAdRewardedEvent(const AdsPlacement* placement);

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroy() override;

 private:
  void ActivateSocial();
  void Subscribe(AdsEvent event, std::function<void(IAdsManager&, const AdsEventInfo&)> call);

  std::vector<AdsMediation::Handle> subscriptions_;  // removed when the manager goes
  Delegate<bool>::Handle pauseHandle_ = 0;
  bool listensToPause_ = false;
};

}  // namespace procession
