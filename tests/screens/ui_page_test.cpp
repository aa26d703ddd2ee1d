/*
 * Checks how a page comes in and goes out: each call waits for its delay, then changes the state,
 * plays a sound and raises an event. Listeners record the state and the number of sound players at
 * the moment they run, so one string such as "in true 1" proves the order of all three. Many tests
 * overlap calls on purpose, because a later In or Out has to replace what an earlier one left
 * waiting.
 */
#include "screens/ui_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dance/fx_manager.h"
#include "support/sound_fixture.h"

namespace procession {
namespace {

constexpr double kStep = Engine::kFixedStep;

class UIPageTest : public testing::SoundFixture {
 protected:
  UIPageTest() {
    soundIn = Definition(2.f);
    soundOut = Definition(2.f);
  }

  // The listeners hold a reference to the page they are attached to and describe it when the event
  // fires, not when they are added.
  UIPage& MakePage() {
    UIPage& page = engine.CreateObject("Page").AddComponent<UIPage>();
    page.audioIn = soundIn;
    page.audioOut = soundOut;
    page.onIn.AddListener([this, &page] { events.push_back(Describe("in", page)); });
    page.onOut.AddListener([this, &page] { events.push_back(Describe("out", page)); });
    return page;
  }
  // The event, the page's state and the players taken so far, as seen by a listener.
  std::string Describe(const char* event, const UIPage& page) const {
    return std::string(event) + (page.State() ? " true " : " false ") + std::to_string(Played());
  }
  size_t Played() const { return center->AudioUnits().size(); }
  // Empty units are skipped, and a unit that holds the sound but is no longer playing does not
  // count.
  bool Playing(const std::shared_ptr<AudioData>& sound) const {
    for (const auto& unit : center->AudioUnits()) {
      if (unit && unit->AudioData() == sound && unit->IsPlaying()) return true;
    }
    return false;
  }

  std::shared_ptr<AudioData> soundIn;
  std::shared_ptr<AudioData> soundOut;
  std::vector<std::string> events;
};

TEST_F(UIPageTest, InComesInAfterItsDelayThenPlaysItsSoundAndRaisesOnIn) {
  UIPage& page = MakePage();
  page.delayIn = 0.5f;
  page.In();
  // Stops one step short of the delay, so the next step is the one that has to bring the page in.
  Run(0.5 - kStep);
  EXPECT_FALSE(page.State());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Played(), 0u);
  Run(kStep);
  EXPECT_TRUE(page.State());
  EXPECT_EQ(events, std::vector<std::string>{"in true 1"}) << "state, then sound, then event";
  EXPECT_TRUE(Playing(soundIn));
}

TEST_F(UIPageTest, ZeroDelayCountsAsInOnlyOnTheNextFrame) {
  UIPage& page = MakePage();
  page.In();
  EXPECT_FALSE(page.State());
  EXPECT_TRUE(events.empty());
  engine.Step(kStep);
  EXPECT_TRUE(page.State());
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(UIPageTest, OutGoesOutAfterItsDelayThenPlaysItsSoundAndRaisesOnOut) {
  UIPage& page = MakePage();
  page.In();
  // In has no delay here but still needs one frame; without it, Out would start from a page that
  // never came in.
  Run(kStep);
  events.clear();
  page.delayOut = 0.25f;
  page.Out();
  Run(0.25 - kStep);
  EXPECT_TRUE(page.State());
  Run(kStep);
  EXPECT_FALSE(page.State());
  // The count is 2 because the sound of coming in took the first player.
  EXPECT_EQ(events, std::vector<std::string>{"out false 2"});
  EXPECT_TRUE(Playing(soundOut));
  EXPECT_TRUE(page.Owner().ActiveSelf()) << "no deactivation without disactiveWhenOut";
}

TEST_F(UIPageTest, OutBeforeTheInDelayCancelsTheIn) {
  UIPage& page = MakePage();
  page.delayIn = 1.f;
  page.delayOut = 0.5f;
  page.In();
  Run(0.25);
  // In was due at 1 s. Out is called at 0.25 s and is due at 0.75 s, so it finishes first.
  page.Out();
  Run(0.5);
  EXPECT_EQ(events, std::vector<std::string>{"out false 1"});
  EXPECT_TRUE(Playing(soundOut));
  // Runs on to 1.75 s, well past the time the cancelled In was due.
  Run(1);
  EXPECT_EQ(events, std::vector<std::string>{"out false 1"}) << "onIn and audioIn never happen";
  EXPECT_FALSE(Playing(soundIn));
}

TEST_F(UIPageTest, InTwiceComesInOnceCountingTheDelayFromTheSecondCall) {
  UIPage& page = MakePage();
  page.delayIn = 1.f;
  page.In();
  Run(0.5);
  page.In();
  // The second In at 0.5 s moves the arrival to 1.5 s. This run ends one step before that and so
  // passes 1 s, when the first call would have brought the page in.
  Run(1 - kStep);
  EXPECT_FALSE(page.State());
  Run(kStep);
  EXPECT_TRUE(page.State());
  // Leaves time for a second arrival to show up if the first call were still alive.
  Run(2);
  EXPECT_EQ(events, std::vector<std::string>{"in true 1"});
}

TEST_F(UIPageTest, DeactivatesAfterGoingOutUnlessInCancelsIt) {
  struct Case {
    bool inAgain;
    bool activeAfter;
  };
  for (Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.inAgain ? "In during the wait" : "no In");
    UIPage& page = MakePage();
    page.disactiveWhenOut = true;
    page.delayDisactive = 1.f;
    page.Out();
    Run(kStep);  // gone out; the deactivation waits
    // Together with the step above this comes to 1 s less one step, so the page is still waiting
    // to be switched off when In is called.
    Run(1 - 2 * kStep);
    EXPECT_TRUE(page.Owner().ActiveSelf());
    if (c.inAgain) page.In();
    Run(1);
    EXPECT_EQ(page.Owner().ActiveSelf(), c.activeAfter);
  }
}

TEST_F(UIPageTest, InOnAnInactivePageComesInOnlyWhenItActivatesItself) {
  FxManager& driver = engine.CreateObject("Driver").AddComponent<FxManager>();
  for (bool activeWhenIn : {false, true}) {
    SCOPED_TRACE(activeWhenIn ? "activeWhenIn" : "stays inactive");
    events.clear();
    // The name is set back on each pass; otherwise the second pass would find "P" left over from
    // the first and prove nothing.
    driver.SetActiveCameraName("M");
    UIPage& page = MakePage();
    page.activeWhenIn = activeWhenIn;
    page.cameraName = "P";
    page.Owner().SetActive(false);
    page.In();
    Run(0.5);
    EXPECT_EQ(page.Owner().ActiveSelf(), activeWhenIn);
    EXPECT_EQ(page.State(), activeWhenIn);
    EXPECT_EQ(events.size(), activeWhenIn ? 1u : 0u);
    EXPECT_EQ(driver.ActiveCameraName(), "P") << "the camera name is applied either way";
  }
}

// Each pass switches the page off while an In is waiting, calls Out, and switches it on again.
// Running 2 s afterwards, past the 1 s delay, shows that the waiting In was dropped and not just
// held back.
TEST_F(UIPageTest, OutOnAnInactiveOrDisabledPageOnlyStopsItsRoutines) {
  for (bool disable : {false, true}) {
    SCOPED_TRACE(disable ? "disabled component" : "inactive object");
    events.clear();
    UIPage& page = MakePage();
    // Brings the page fully in first, so the state has a value that a wrong Out would visibly
    // change.
    page.SetState(true);
    Run(kStep);
    events.clear();
    page.delayIn = 1.f;
    page.In();  // pending, to be stopped by the Out below
    if (disable) {
      page.SetEnabled(false);
    } else {
      page.Owner().SetActive(false);
    }
    page.Out();
    if (disable) {
      page.SetEnabled(true);
    } else {
      page.Owner().SetActive(true);
    }
    Run(2);
    EXPECT_TRUE(page.State()) << "state is left alone";
    EXPECT_TRUE(events.empty()) << "no onOut, and the pending In is gone";
    EXPECT_FALSE(Playing(soundOut));
  }
}

TEST_F(UIPageTest, StateWriteTakesEffectAtOnceAndThenRunsInOrOut) {
  UIPage& page = MakePage();
  page.delayIn = 1.f;
  page.delayOut = 1.f;
  // A direct write sets the state first and starts In after it, while a plain In leaves the state
  // false until its delay has passed.
  page.SetState(true);
  EXPECT_TRUE(page.State()) << "reads true while still coming in";
  Run(1);
  EXPECT_EQ(events, std::vector<std::string>{"in true 1"});
  page.SetState(false);
  EXPECT_FALSE(page.State());
  Run(1);
  EXPECT_EQ(events, (std::vector<std::string>{"in true 1", "out false 2"}));
}

TEST_F(UIPageTest, TriggerInOnStartRaisesOnInOnceAndNothingElse) {
  FxManager& driver = engine.CreateObject("Driver").AddComponent<FxManager>();
  driver.SetActiveCameraName("M");
  UIPage& page = MakePage();
  page.triggerInOnStart = true;
  page.cameraName = "P";
  Run(1);
  // The string shows a false state and no players, so the event came without the rest of an In.
  EXPECT_EQ(events, std::vector<std::string>{"in false 0"}) << "no state, no sound";
  EXPECT_EQ(driver.ActiveCameraName(), "M") << "no camera";
}

TEST_F(UIPageTest, CameraNameIsWrittenWhenInIsCalledNotAfterTheDelay) {
  FxManager& driver = engine.CreateObject("Driver").AddComponent<FxManager>();
  SceneObject& camM = engine.CreateObject("cam M");
  SceneObject& camP = engine.CreateObject("cam P");
  driver.cameraInfos = {{Ref<VirtualCamera>(&camM.AddComponent<VirtualCamera>()), "M"},
                        {Ref<VirtualCamera>(&camP.AddComponent<VirtualCamera>()), "P"}};
  driver.SetActiveCameraName("M");
  UIPage& page = MakePage();
  // No time is run in this test, so whatever changes below has to happen inside In itself and not
  // after these 5 s.
  page.delayIn = 5.f;
  page.In();
  EXPECT_EQ(driver.ActiveCameraName(), "M") << "empty name leaves the camera";
  page.cameraName = "P";
  page.In();
  EXPECT_EQ(driver.ActiveCameraName(), "P");
  // Writing the name also switches the camera objects, leaving the named one active and the other
  // inactive.
  EXPECT_FALSE(camM.ActiveSelf());
  EXPECT_TRUE(camP.ActiveSelf());
}

}  // namespace
}  // namespace procession
