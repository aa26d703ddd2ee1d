#pragma once
// The ads mediation service: initialised with an app key and ad unit names, it loads and shows
// interstitial ads and rewarded videos and reports what happens through its events. Handlers are
// called on the game's thread.
//
// Contents: AdsError, AdsPlacement, AdsEvent, AdsEventInfo, AdsMediation (the interface and its
// handlers), the installed backend, the offline backend, RecordingAdsMediation (for tests).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace procession {

struct AdsError {
  int code = 0;
  std::string description;
  const std::string& Text() const { return description; }
};

struct AdsPlacement {
  std::string name;
  std::string rewardName;
  int rewardAmount = 0;
};

enum class AdsEvent {
  RewardedVideoStarted,
  RewardedVideoEnded,
  RewardedVideoShowFailed,  // with an error
  InterstitialReady,
  InterstitialLoadFailed,  // with an error
  InterstitialShowSucceeded,
  InterstitialShowFailed,  // with an error
  InterstitialClicked,
  InterstitialOpened,
  InterstitialClosed,
  RewardedVideoOpened,
  RewardedVideoClosed,
  RewardedVideoAvailabilityChanged,  // with `available`
  RewardedVideoRewarded,             // with a placement, which may be absent
};
const char* AdsEventName(AdsEvent event);

struct AdsEventInfo {
  AdsEvent event = AdsEvent::RewardedVideoStarted;
  const AdsError* error = nullptr;
  const AdsPlacement* placement = nullptr;
  bool available = false;
};

class AdsMediation {
 public:
  using Handler = std::function<void(const AdsEventInfo&)>;
  using Handle = uint64_t;

  virtual ~AdsMediation() = default;
  virtual void Init(const std::string& appKey, const std::vector<std::string>& adUnits) = 0;
  virtual void ShouldTrackNetworkState(bool track) = 0;
  virtual void LoadInterstitial() = 0;
  virtual void ShowInterstitial() = 0;
  virtual void ShowRewardedVideo(const std::string& placementName) = 0;
  virtual bool IsRewardedVideoAvailable() = 0;
  virtual void ValidateIntegration() = 0;
  virtual void OnApplicationPause(bool paused) = 0;

  // Handlers of one event run in the order added; one removed while the event runs is skipped.
  virtual Handle Subscribe(AdsEvent event, Handler handler);
  virtual void Unsubscribe(Handle handle);
  size_t HandlerCount() const { return handlers_.size(); }
  // Delivers an event to its handlers (backends, and tests standing in for the vendor).
  void Raise(const AdsEventInfo& info);

 private:
  struct Entry {
    Handle handle;
    AdsEvent event;
    std::shared_ptr<Handler> call;
  };
  std::vector<Entry> handlers_;
  Handle next_ = 0;
};

// The service in use; by default the offline backend.
AdsMediation& CurrentAdsMediation();
// Installs `ads` (nullptr: a fresh offline backend) and returns the one it replaces.
std::shared_ptr<AdsMediation> SetAdsMediation(std::shared_ptr<AdsMediation> ads);

// A desktop build has no ad network: every load and show fails at once with "no fill" through the
// failure events, no rewarded video is ever available, and nothing waits on a network.
std::shared_ptr<AdsMediation> MakeOfflineAdsMediation();

// Records each call as "ads.<Operation> <arguments>" in `calls`, which several fakes may share; for
// tests. Loads and shows do nothing else; tests raise events with Raise.
class RecordingAdsMediation : public AdsMediation {
 public:
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  bool rewardedVideoAvailable = false;

  void Init(const std::string& appKey, const std::vector<std::string>& adUnits) override;
  void ShouldTrackNetworkState(bool track) override;
  void LoadInterstitial() override;
  void ShowInterstitial() override;
  void ShowRewardedVideo(const std::string& placementName) override;
  bool IsRewardedVideoAvailable() override;
  void ValidateIntegration() override;
  void OnApplicationPause(bool paused) override;
  Handle Subscribe(AdsEvent event, Handler handler) override;
};

}  // namespace procession
