/*
 * Checks two ad services: the offline one, which answers a load or show with a failure event whose
 * error reads "no fill", and the recording one, whose Raise shows how subscribed handlers are run.
 */
#include "platform/services/ads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"

namespace procession {
namespace {

TEST(OfflineAdsMediation, EveryLoadAndShowFailsAtOnceWithNoFill) {
  auto ads = MakeOfflineAdsMediation();
  std::vector<std::string> failures;
  for (AdsEvent e :
       {AdsEvent::InterstitialLoadFailed, AdsEvent::InterstitialShowFailed, AdsEvent::RewardedVideoShowFailed})
    ads->Subscribe(e, [&](const AdsEventInfo& i) {
      failures.push_back(std::string(AdsEventName(i.event)) + " " + (i.error ? i.error->Text() : "?"));
    });
  Log::SetMinimumLevel(LogLevel::Debug);
  {
    LogCapture log;
    ads->Init("key", {"rewardedvideo", "interstitial"});
    // The level goes back up before the ASSERT below, because a failed ASSERT leaves the test at
    // once and would keep Debug on for later tests.
    Log::SetMinimumLevel(LogLevel::Info);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, LogLevel::Debug) << "the offline layer's own detail: " << log.Lines()[0].text;
  }
  ads->LoadInterstitial();
  ads->ShowInterstitial();
  ads->ShowRewardedVideo("Home");
  EXPECT_FALSE(ads->IsRewardedVideoAvailable());
  EXPECT_EQ(failures, (std::vector<std::string>{"InterstitialLoadFailed no fill", "InterstitialShowFailed no fill",
                                                "RewardedVideoShowFailed no fill"}));
}

TEST(AdsMediation, HandlersRunInOrderAndOneRemovedDuringTheEventIsSkipped) {
  RecordingAdsMediation ads;
  std::vector<int> order;
  // Declared ahead of the first handler, which captures it by reference and reads it only during
  // Raise, after the second Subscribe has filled it in.
  AdsMediation::Handle second = 0;
  ads.Subscribe(AdsEvent::InterstitialClosed, [&](const AdsEventInfo&) {
    order.push_back(1);
    ads.Unsubscribe(second);
  });
  second = ads.Subscribe(AdsEvent::InterstitialClosed, [&](const AdsEventInfo&) { order.push_back(2); });
  ads.Subscribe(AdsEvent::InterstitialOpened, [&](const AdsEventInfo&) { order.push_back(3); });
  AdsEventInfo info;
  info.event = AdsEvent::InterstitialClosed;
  // The first Raise pushes 1 and removes the second handler before its turn; the next pushes 1
  // again.
  ads.Raise(info);
  ads.Raise(info);
  EXPECT_EQ(order, (std::vector<int>{1, 1}));
}

}  // namespace
}  // namespace procession
