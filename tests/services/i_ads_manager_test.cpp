/*
 * Runs IAdsManager against recording fakes and checks what it asks of the social, attribution,
 * analytics and ads services, and in what order. Start-up waits for the first engine frame, so a
 * test makes the manager, may still change its config or the fakes, and then steps. Most tests
 * after that clear the journal and drive the manager through ads events, its own methods or
 * Application pauses. The last test uses the offline backends instead and searches their output
 * for keys. The services are global, so both set-ups put the previous ones back.
 */
#include "services/i_ads_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/audio/application.h"
#include "platform/io/settings.h"
#include "platform/services/analytics.h"
#include "platform/services/attribution.h"
#include "platform/services/social.h"

namespace procession {
namespace {

using Calls = std::vector<std::string>;
namespace fs = std::filesystem;

// The four services replaced by recording fakes that write to one shared journal.
class IAdsManagerTest : public ::testing::Test {
 protected:
  IAdsManagerTest() {
    // One journal shared by all four fakes is what makes the order between services visible;
    // separate lists would show only the order within each.
    social->calls = attribution->calls = analytics->calls = ads->calls = journal;
    previousSocial = SetSocial(social);
    previousAttribution = SetAttribution(attribution);
    previousAnalytics = SetAnalytics(analytics);
    previousAds = SetAdsMediation(ads);
    // The blanks around the keys are deliberate. Analytics must receive its key trimmed, while the
    // ads key is handed on as authored, which is why the expected "ads.Init" line has three spaces
    // before the key and two after it.
    config->Anroid_AdsAppKey = "  ads-key-1234 ";
    config->Anroid_AnalyticsAppKey = " \tanalytics-key-5678\n";
  }
  // This body runs before the members are destroyed, so the engine and its manager go away with
  // the previous services already back in place. The fakes are declared above the engine and
  // therefore outlive it.
  ~IAdsManagerTest() override {
    SetSocial(previousSocial);
    SetAttribution(previousAttribution);
    SetAnalytics(previousAnalytics);
    SetAdsMediation(previousAds);
  }
  // The config is set after AddComponent has returned, which is early enough because it is not
  // read until the first frame. Tests rely on this to replace it or take it away.
  IAdsManager& MakeManager(const char* name = "Services") {
    IAdsManager& m = engine.CreateObject(name).AddComponent<IAdsManager>();
    m.adsConfig = config;
    return m;
  }
  // The error and placement are passed on as pointers, so they must outlive the call. Left out,
  // they reach the handlers as null.
  void Raise(AdsEvent event, const AdsError* error = nullptr, const AdsPlacement* placement = nullptr) {
    AdsEventInfo info;
    info.event = event;
    info.error = error;
    info.placement = placement;
    ads->Raise(info);
  }

  std::shared_ptr<Calls> journal = std::make_shared<Calls>();
  std::shared_ptr<RecordingSocial> social = std::make_shared<RecordingSocial>();
  std::shared_ptr<RecordingAttribution> attribution = std::make_shared<RecordingAttribution>();
  std::shared_ptr<RecordingAnalytics> analytics = std::make_shared<RecordingAnalytics>();
  std::shared_ptr<RecordingAdsMediation> ads = std::make_shared<RecordingAdsMediation>();
  std::shared_ptr<Social> previousSocial;
  std::shared_ptr<Attribution> previousAttribution;
  std::shared_ptr<Analytics> previousAnalytics;
  std::shared_ptr<AdsMediation> previousAds;
  std::shared_ptr<AdsConfig> config = std::make_shared<AdsConfig>();
  Engine engine;
};

TEST_F(IAdsManagerTest, FirstFrameStartsTheFourServicesInOrder) {
  config->isShowvValidateIntegration = true;
  MakeManager();
  EXPECT_TRUE(journal->empty()) << "nothing before the first frame";
  engine.Step();
  const std::string token = AttributionAppToken();
  // The handlers are subscribed before the first LoadInterstitial, so its outcome cannot be
  // missed. RewardedVideoRewarded and RewardedVideoAvailabilityChanged are absent from the ten
  // subscriptions; they are added through the manager's Register methods. The token is read at run
  // time rather than written out here.
  EXPECT_EQ(*journal, (Calls{
                          "social.Init",
                          "social.ActivateApp",
                          "attribution.AgentAttached",
                          "attribution.Start " + token + " production allowSuppress level info background",
                          "analytics.Start analytics-key-5678 Google Play",
                          "ads.Init   ads-key-1234  rewardedvideo interstitial",
                          "analytics.SetLogEnabled false",
                          "ads.ShouldTrackNetworkState true",
                          "ads.Subscribe RewardedVideoStarted",
                          "ads.Subscribe RewardedVideoEnded",
                          "ads.Subscribe RewardedVideoShowFailed",
                          "ads.Subscribe InterstitialReady",
                          "ads.Subscribe InterstitialLoadFailed",
                          "ads.Subscribe InterstitialShowSucceeded",
                          "ads.Subscribe InterstitialShowFailed",
                          "ads.Subscribe InterstitialClicked",
                          "ads.Subscribe InterstitialOpened",
                          "ads.Subscribe InterstitialClosed",
                          "ads.LoadInterstitial",
                          "ads.ValidateIntegration",
                      }));
  engine.Step();
  EXPECT_EQ(journal->size(), 20u) << "the start-up runs once";
  EXPECT_NE(engine.FindObject("Attribution"), nullptr);
}

TEST_F(IAdsManagerTest, AnInitialisedSocialServiceIsOnlyActivatedAndTheCheckRunsOnlyWhenAsked) {
  // With the service already initialised "social.Init" must be left out, so the journal opens with
  // the activation. The config keeps its default for the integration check, so the journal ends
  // with the interstitial request.
  social->initialized = true;
  MakeManager();
  engine.Step();
  EXPECT_EQ(journal->front(), "social.ActivateApp");
  EXPECT_EQ(journal->back(), "ads.LoadInterstitial");
}

TEST_F(IAdsManagerTest, WithoutAConfigOnlySocialAndAttributionStart) {
  LogCapture log;
  MakeManager().adsConfig = nullptr;
  engine.Step();
  // The four entries are the two social calls and the two attribution calls. Without a config
  // neither analytics nor ads is touched, and no handler is subscribed.
  ASSERT_EQ(journal->size(), 4u);
  EXPECT_EQ(journal->back().rfind("attribution.Start", 0), 0u);
  EXPECT_EQ(ads->HandlerCount(), 0u);
  EXPECT_TRUE(log.Contains("no adsConfig"));
}

TEST_F(IAdsManagerTest, HandlersLogFailuresAndTheRewardAndReloadWhenAnInterstitialCloses) {
  MakeManager();
  engine.Step();
  journal->clear();
  LogCapture log;
  const AdsError error{509, "no fill"};
  const AdsPlacement placement{"DoubleReward", "coins", 2};
  Raise(AdsEvent::RewardedVideoShowFailed, &error);
  Raise(AdsEvent::InterstitialLoadFailed, &error);
  Raise(AdsEvent::InterstitialShowFailed, &error);
  Raise(AdsEvent::InterstitialClosed);
  // Four events were raised but a single request follows: closing an interstitial loads the next
  // one, while a failed load or show is logged and not retried here.
  EXPECT_EQ(*journal, Calls{"ads.LoadInterstitial"});
  Raise(AdsEvent::RewardedVideoRewarded, nullptr, &placement);  // not subscribed by the manager itself
  // The reward event is raised four times and leaves one log line. The first has no listener yet,
  // the second is logged, the third carries no placement and must be ignored, and the fourth comes
  // after the listener was removed.
  const auto id = IAdsManager::Instance()->RegisterRewardedEvent(
      [&](const AdsPlacement* p) { IAdsManager::Instance()->RewardedVideoAdRewardedEvent(p); });
  Raise(AdsEvent::RewardedVideoRewarded, nullptr, &placement);
  Raise(AdsEvent::RewardedVideoRewarded);
  IAdsManager::Instance()->UnRegisterRewardedEvent(id);
  Raise(AdsEvent::RewardedVideoRewarded, nullptr, &placement);
  std::vector<std::string> lines;
  for (const auto& l : log.Lines()) lines.push_back(l.text);
  EXPECT_EQ(lines, (Calls{"RewardedVideoAdShowFailedEvent: no fill", "InterstitialAdLoadFailedEvent: no fill",
                          "InterstitialAdShowFailedEvent: no fill", "RewardedVideoAdRewardedEvent: DoubleReward"}));
}

TEST_F(IAdsManagerTest, OperationsAndAppEventsReachTheirServices) {
  IAdsManager& m = MakeManager();
  engine.Step();
  journal->clear();
  ads->rewardedVideoAvailable = true;
  bool available = false;
  const auto id = m.RegisterRewardedVideoAvailabilityChangedEvent([&](bool a) { available = a; });
  // Filled in by hand because the Raise helper has no parameter for the available flag.
  AdsEventInfo info;
  info.event = AdsEvent::RewardedVideoAvailabilityChanged;
  info.available = true;
  ads->Raise(info);
  m.UnRegisterRewardedVideoAvailabilityChangedEvent(id);
  EXPECT_TRUE(available);
  EXPECT_TRUE(m.isRewardedVideoAvailable());
  m.showRewardedVideo("Home");
  m.showInterstitial();
  m.LogLevel_achievedEvent();
  m.LogUnlocked_unitEvent();
  m.LogRewarded_shownEvent();
  m.Rate();
  // Unregistering leaves no entry, and neither does Rate, which must not reach any of the four
  // services.
  EXPECT_EQ(*journal, (Calls{"ads.Subscribe RewardedVideoAvailabilityChanged", "ads.IsRewardedVideoAvailable",
                             "ads.ShowRewardedVideo Home", "ads.ShowInterstitial", "social.LogAppEvent level_achieved",
                             "social.LogAppEvent unlocked_unit", "social.LogAppEvent rewarded_shown"}));
}

TEST_F(IAdsManagerTest, ResumeActivatesTheSocialAppEachTimeAndBothAreForwardedToAds) {
  MakeManager();
  engine.Step();
  journal->clear();
  Application::SetPaused(true);
  Application::SetPaused(false);
  Application::SetPaused(true);
  Application::SetPaused(false);
  // A pause goes to ads alone. On resume the social app is activated first and ads is told
  // afterwards, and the second round shows that this is not limited to the first resume.
  EXPECT_EQ(*journal, (Calls{"ads.OnApplicationPause true", "social.ActivateApp", "ads.OnApplicationPause false",
                             "ads.OnApplicationPause true", "social.ActivateApp", "ads.OnApplicationPause false"}));
}

TEST_F(IAdsManagerTest, ASecondManagerRemovesItselfWithTheWarningAndTheFirstRuns) {
  LogCapture log;
  IAdsManager& first = MakeManager("First");
  IAdsManager& second = MakeManager("Second");
  EXPECT_EQ(IAdsManager::Instance(), &first);
  EXPECT_TRUE(log.Contains("has instance destory IAdsManager"));
  // The duplicate is marked at once, but its object is still there until the next step, so the
  // flag is what tells the two apart in between.
  EXPECT_TRUE(second.IsDuplicate());
  engine.Step();
  EXPECT_EQ(engine.FindObject("Second"), nullptr);
  // Counting a start-up call and a pause call shows that the second manager neither started nor
  // went on listening to the application.
  EXPECT_EQ(std::count(journal->begin(), journal->end(), "ads.LoadInterstitial"), 1);
  Application::SetPaused(true);
  Application::SetPaused(false);
  EXPECT_EQ(std::count(journal->begin(), journal->end(), "ads.OnApplicationPause true"), 1);
}

TEST_F(IAdsManagerTest, InstanceWithoutAManagerMakesOneNamedAfterItsType) {
  IAdsManager* made = IAdsManager::Instance();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->Owner().Name(), "IAdsManager");
  EXPECT_FALSE(made->adsConfig);
  EXPECT_EQ(IAdsManager::Instance(), made);
  // The instance must not go on pointing at the destroyed manager. The new one is checked by name,
  // as comparing addresses would prove nothing: a new object may be given the old one's place.
  engine.Destroy(made->Owner());
  engine.Step();
  IAdsManager* again = IAdsManager::Instance();
  EXPECT_NE(again, nullptr);
  EXPECT_EQ(again->Owner().Name(), "IAdsManager") << "a destroyed instance is replaced";
}

// With the desktop backends and the player's consent to usage events, no key shows whole anywhere.
TEST(IAdsManagerOffline, KeysNeverAppearWholeInLogLinesOrTheEventFile) {
  const fs::path dir = fs::temp_directory_path() /
                       ("procession-keys-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Clears what an interrupted earlier run may have left, since old events would confuse the
  // search below.
  fs::remove_all(dir);
  {
    SettingsStore store(dir / "settings.json");
    Settings::SetCurrent(&store);
    store.SetInt(kAnalyticsSettingKey, 1);
    // SetSocial and its siblings return the service they replace. These are kept and put back at
    // the end of the block; the test uses EXPECT throughout, so no failure skips that part.
    auto social = SetSocial(MakeOfflineSocial());
    auto attribution = SetAttribution(MakeOfflineAttribution());
    auto analytics = SetAnalytics(MakeOfflineAnalytics());
    auto ads = SetAdsMediation(MakeOfflineAdsMediation());
    LogCapture log;
    // Debug lines are let through as well, so the search for keys covers the most talkative
    // setting.
    Log::SetMinimumLevel(LogLevel::Debug);
    {
      Engine engine;
      auto config = std::make_shared<AdsConfig>();
      config->Anroid_AdsAppKey = "SECRETADSKEY0001";
      config->Anroid_AnalyticsAppKey = "SECRETANALYTICS0002";
      config->isShowvValidateIntegration = true;
      IAdsManager& m = engine.CreateObject("Services").AddComponent<IAdsManager>();
      m.adsConfig = config;
      engine.Step();
      m.showInterstitial();
      m.showRewardedVideo("Home");
      m.LogLevel_achievedEvent();
      Application::SetPaused(true);
      Application::SetPaused(false);
    }
    Log::SetMinimumLevel(LogLevel::Info);
    std::ifstream in(EventFilePath());
    std::stringstream events;
    events << in.rdbuf();
    const std::string token = AttributionAppToken();
    // These two checks show that the event file has content. Without them an empty or unreadable
    // file would pass the search for whole keys.
    EXPECT_NE(events.str().find("level_achieved"), std::string::npos) << "events were written";
    EXPECT_NE(events.str().find("0002"), std::string::npos) << "the last four may show";
    for (const std::string& secret : {std::string("SECRETADSKEY0001"), std::string("SECRETANALYTICS0002"), token}) {
      EXPECT_EQ(events.str().find(secret), std::string::npos) << secret;
      for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    }
    EXPECT_TRUE(log.Contains("InterstitialAdLoadFailedEvent: no fill"));
    SetSocial(social);
    SetAttribution(attribution);
    SetAnalytics(analytics);
    SetAdsMediation(ads);
    Settings::SetCurrent(nullptr);
  }
  // Done outside the block so that the event file's stream is closed by now; some platforms refuse
  // to delete an open file.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace procession
