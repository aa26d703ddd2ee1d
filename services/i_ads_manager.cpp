/*
 * Starts the outside services on the first frame, then carries calls and events between them and
 * the game. OnCreate hooks the application's pause signal; OnFirstFrame subscribes the manager's
 * own handlers before it asks for an interstitial, so that they are in place for the outcome.
 * OnDestroy undoes the pause hook and those subscriptions, while handlers registered by callers
 * stay until removed by id.
 */
#include "services/i_ads_manager.h"

#include "platform/audio/application.h"
#include "platform/services/analytics.h"
#include "platform/services/attribution.h"
#include "platform/services/social.h"

namespace procession {

namespace {

// For " key\n" the first kept index is 1 and the last 3, so 3 - 1 + 1 = 3 characters remain. Text
// of blanks alone returns early, since substr would throw on npos.
std::string Trimmed(const std::string& text) {
  constexpr const char* kBlank = " \t\n\r\f\v";
  const size_t first = text.find_first_not_of(kBlank);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

}  // namespace

void IAdsManager::OnCreate() {
  SingletonMonoBehavior::OnCreate();
  // The base call above decides whether this is a duplicate, so it has to come first. A duplicate
  // leaves without hooking the pause signal.
  if (IsDuplicate()) return;
  // The callback holds a Ref instead of `this`, so a signal that comes after the manager is gone
  // reaches nothing.
  Ref<IAdsManager> self(this);
  pauseHandle_ = Application::PauseChanged().Add([self](bool paused) {
    if (IAdsManager* manager = self.Get()) manager->OnApplicationPause(paused);
  });
  listensToPause_ = true;
}

void IAdsManager::OnDestroy() {
  // The flag, not the handle, tells whether a hook exists; a duplicate has none to remove.
  if (listensToPause_) Application::PauseChanged().Remove(pauseHandle_);
  listensToPause_ = false;
  for (AdsMediation::Handle h : subscriptions_) CurrentAdsMediation().Unsubscribe(h);
  subscriptions_.clear();
}

// Runs on the first frame and at every resume. Until the social service is initialised, activation
// waits for the callback of Init.
void IAdsManager::ActivateSocial() {
  Social& social = CurrentSocial();
  if (social.IsInitialized()) {
    social.ActivateApp();
  } else {
    social.Init([] { CurrentSocial().ActivateApp(); });
  }
}

// Wraps a handler so that it runs only while the manager lives, and keeps the handle for
// OnDestroy.
void IAdsManager::Subscribe(AdsEvent event, std::function<void(IAdsManager&, const AdsEventInfo&)> call) {
  Ref<IAdsManager> self(this);
  subscriptions_.push_back(CurrentAdsMediation().Subscribe(event, [self, call](const AdsEventInfo& info) {
    if (IAdsManager* manager = self.Get()) call(*manager, info);
  }));
}

void IAdsManager::OnFirstFrame() {
  // A duplicate may still get a first frame before it is removed; going on would start the
  // services a second time.
  if (IsDuplicate()) return;
  ActivateSocial();
  // Comes before the adsConfig check because the token is not taken from that configuration.
  InitAttribution(AttributionAppToken());
  if (!adsConfig) {
    Log::Error("IAdsManager: no adsConfig set; analytics and ads are not started");
    return;
  }
  CurrentAnalytics().Start(Trimmed(adsConfig->Anroid_AnalyticsAppKey), kChannelId);
  AdsMediation& ads = CurrentAdsMediation();
  ads.Init(adsConfig->Anroid_AdsAppKey, {kRewardedVideoUnit, kInterstitialUnit});
  CurrentAnalytics().SetLogEnabled(false);
  ads.ShouldTrackNetworkState(true);

  Subscribe(AdsEvent::RewardedVideoStarted,
            [](IAdsManager& m, const AdsEventInfo&) { m.RewardedVideoAdStartedEvent(); });
  Subscribe(AdsEvent::RewardedVideoEnded, [](IAdsManager& m, const AdsEventInfo&) { m.RewardedVideoAdEndedEvent(); });
  Subscribe(AdsEvent::RewardedVideoShowFailed, [](IAdsManager& m, const AdsEventInfo& i) {
    // An event may come without an error; an empty AdsError then stands in, as the handler takes a
    // reference. The two interstitial failures below do the same.
    m.RewardedVideoAdShowFailedEvent(i.error ? *i.error : AdsError{});
  });
  Subscribe(AdsEvent::InterstitialReady, [](IAdsManager& m, const AdsEventInfo&) { m.InterstitialAdReadyEvent(); });
  Subscribe(AdsEvent::InterstitialLoadFailed, [](IAdsManager& m, const AdsEventInfo& i) {
    m.InterstitialAdLoadFailedEvent(i.error ? *i.error : AdsError{});
  });
  Subscribe(AdsEvent::InterstitialShowSucceeded,
            [](IAdsManager& m, const AdsEventInfo&) { m.InterstitialAdShowSucceededEvent(); });
  Subscribe(AdsEvent::InterstitialShowFailed, [](IAdsManager& m, const AdsEventInfo& i) {
    m.InterstitialAdShowFailedEvent(i.error ? *i.error : AdsError{});
  });
  Subscribe(AdsEvent::InterstitialClicked, [](IAdsManager& m, const AdsEventInfo&) { m.InterstitialAdClickedEvent(); });
  Subscribe(AdsEvent::InterstitialOpened, [](IAdsManager& m, const AdsEventInfo&) { m.InterstitialAdOpenedEvent(); });
  Subscribe(AdsEvent::InterstitialClosed, [](IAdsManager& m, const AdsEventInfo&) { m.InterstitialAdClosedEvent(); });

  ads.LoadInterstitial();
  if (adsConfig->isShowvValidateIntegration) ads.ValidateIntegration();
}

// OnFirstFrame already makes this call; a further one would create another agent object and start
// the service again.
void IAdsManager::InitAttribution(const std::string& appToken) {
  AttributionConfig config(appToken, AttributionEnvironment::Production, true);
  config.logLevel = AttributionLogLevel::Info;
  config.sendInBackground = true;
  Owner().GetEngine().CreateObject("Attribution").AddComponent<AttributionAgent>();
  CurrentAttribution().Start(config);
}

void IAdsManager::showRewardedVideo(const std::string& placementName) {
  CurrentAdsMediation().ShowRewardedVideo(placementName);
}

void IAdsManager::showInterstitial() { CurrentAdsMediation().ShowInterstitial(); }

bool IAdsManager::isRewardedVideoAvailable() { return CurrentAdsMediation().IsRewardedVideoAvailable(); }

// Subscribes directly, not through Subscribe, so the handle goes to the caller and OnDestroy knows
// nothing of it. Whatever the handler captures must stay valid until the caller unregisters it.
IAdsManager::HandlerId IAdsManager::RegisterRewardedEvent(RewardedHandler handler) {
  return CurrentAdsMediation().Subscribe(
      AdsEvent::RewardedVideoRewarded, [handler = std::move(handler)](const AdsEventInfo& i) { handler(i.placement); });
}

void IAdsManager::UnRegisterRewardedEvent(HandlerId id) { CurrentAdsMediation().Unsubscribe(id); }

IAdsManager::HandlerId IAdsManager::RegisterRewardedVideoAvailabilityChangedEvent(AvailabilityHandler handler) {
  return CurrentAdsMediation().Subscribe(
      AdsEvent::RewardedVideoAvailabilityChanged,
      [handler = std::move(handler)](const AdsEventInfo& i) { handler(i.available); });
}

void IAdsManager::UnRegisterRewardedVideoAvailabilityChangedEvent(HandlerId id) {
  CurrentAdsMediation().Unsubscribe(id);
}

void IAdsManager::LogLevel_achievedEvent() { CurrentSocial().LogAppEvent("level_achieved"); }
void IAdsManager::LogUnlocked_unitEvent() { CurrentSocial().LogAppEvent("unlocked_unit"); }
void IAdsManager::LogRewarded_shownEvent() { CurrentSocial().LogAppEvent("rewarded_shown"); }

void IAdsManager::OnApplicationPause(bool paused) {
  // Only a resume activates the social service, and it does so before the ads service hears of the
  // change; a pause goes to the ads service alone.
  if (!paused) ActivateSocial();
  CurrentAdsMediation().OnApplicationPause(paused);
}

void IAdsManager::RewardedVideoAdShowFailedEvent(const AdsError& error) {
  Log::Info("RewardedVideoAdShowFailedEvent: " + error.Text());
}

void IAdsManager::InterstitialAdLoadFailedEvent(const AdsError& error) {
  Log::Info("InterstitialAdLoadFailedEvent: " + error.Text());
}

void IAdsManager::InterstitialAdShowFailedEvent(const AdsError& error) {
  Log::Info("InterstitialAdShowFailedEvent: " + error.Text());
}

// Apart from the load on the first frame, this is where the manager asks for another interstitial.
void IAdsManager::InterstitialAdClosedEvent() { CurrentAdsMediation().LoadInterstitial(); }

void IAdsManager::RewardedVideoAdRewardedEvent(const AdsPlacement* placement) {
  if (placement) Log::Info("RewardedVideoAdRewardedEvent: " + placement->name);
}

}  // namespace procession
