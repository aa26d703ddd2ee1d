/*
 * Exercises the pause panel over a running game: what opens it, what it holds while open, and how
 * Resume, Menu and Options let go again. Pausing saves the time scale, sets it to 0 and pauses the
 * audio; resuming restores both, after a count-in if a count label is connected. The fixture
 * builds a full canvas with an input router, so keys, pad buttons and pointer events take the same
 * route as in play, and a button under the panel records presses that leak through. Tests measure
 * waits in real time, because game time stands still during a pause.
 */
#include "screens/ui_pause_overlay.h"

#include <gtest/gtest.h>

#include "platform/audio/application.h"
#include "platform/audio/audio.h"
#include "support/input_steps.h"

namespace procession {
namespace {

// An overlay over a game page, with the two buttons placed where a pointer can press them.
class UIPauseOverlayTest : public ::testing::Test {
 protected:
  UIPauseOverlayTest() {
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<LayoutRect>().SetSizeDelta(Canvas::kReferenceSize);
    canvas.AddComponent<InputRouter>();
    page = &engine.CreateObject("Page Game", &canvas).AddComponent<UIPage>();
    // This button fills the canvas and is created before the overlay, so it lies underneath and
    // receives a press only when nothing above takes it.
    SceneObject& below = engine.CreateObject("Below", &canvas);
    below.AddComponent<LayoutRect>().SetSizeDelta(Canvas::kReferenceSize);
    below.AddComponent<UIButton>().PointerDown.AddListener([this] { ++pressesBelow; });

    SceneObject& root = engine.CreateObject("Overlay", &canvas);
    overlay = &root.AddComponent<UIPauseOverlay>();
    overlay->gamePage = page;
    SceneObject& panel = engine.CreateObject("Panel", &root);
    panel.AddComponent<LayoutRect>().SetSizeDelta(Canvas::kReferenceSize);
    panel.AddComponent<UIPointerBlocker>();
    overlay->panel = &panel;
    // The buttons are 120 high and centred at 100 and -100, so they span 40 to 160 and -160 to -40
    // without touching. A click at height 500 misses both.
    for (float y : {100.f, -100.f}) {
      SceneObject& o = engine.CreateObject(y > 0 ? "Resume" : "Menu", &panel);
      LayoutRect& rect = o.AddComponent<LayoutRect>();
      rect.SetSizeDelta({400, 120});
      rect.SetAnchoredPosition({0, y});
      (y > 0 ? overlay->resumeButton : overlay->menuButton) = &o.AddComponent<UIButton>();
    }
    overlay->highlight = &engine.CreateObject("Highlight", &panel).AddComponent<LayoutRect>();
    overlay->MenuChosen.AddListener([this] { ++menus; });
    // Lets the overlay start with its references in place before a test sends input.
    engine.Step();
  }
  // The paused flag is shared by the whole process, so it is reset to keep one test from affecting
  // the next.
  ~UIPauseOverlayTest() override { Application::SetPaused(false); }

  void Post(InputEvent::Kind kind, int key, Vec2 at = {}) { testing::PostAndStep(engine, kind, key, at); }
  void Key(int key) { testing::PressKey(engine, key); }
  void Click(Vec2 at) {
    // A click is a press and a release at one point, each followed by a step of the engine.
    Post(InputEvent::Kind::PointerDown, 1, at);
    Post(InputEvent::Kind::PointerUp, 1, at);
  }
  bool Shown() const { return overlay->panel->ActiveSelf(); }

  Engine engine;
  AudioSystem audio;
  UIPage* page = nullptr;
  UIPauseOverlay* overlay = nullptr;
  int menus = 0;
  int pressesBelow = 0;
};

TEST_F(UIPauseOverlayTest, EscapePausesOnlyDuringTheRunAndHoldsClockAndSoundUntilResumed) {
  Key(keys::kEscape);
  EXPECT_FALSE(overlay->Paused()) << "no run: the game page is out";

  page->SetState(true);
  // A scale other than 1 shows that resuming restores the saved value instead of falling back to
  // normal speed.
  engine.SetTimeScale(0.5f);
  Key(keys::kEscape);
  EXPECT_TRUE(overlay->Paused());
  EXPECT_TRUE(Shown());
  EXPECT_TRUE(UIPauseOverlay::Holding());
  EXPECT_EQ(engine.TimeScale(), 0);
  EXPECT_TRUE(audio.Paused());
  const double frozen = engine.Now();
  // Real time passes here, yet the game clock must not move.
  engine.Run(0.1);
  EXPECT_EQ(engine.Now(), frozen);

  Key(keys::kEscape);
  EXPECT_FALSE(overlay->Paused());
  EXPECT_FALSE(Shown());
  EXPECT_EQ(engine.TimeScale(), 0.5f) << "the scale in force before the pause comes back";
  EXPECT_FALSE(audio.Paused());
}

// With a count-in beat of 0.25 run seconds at a time scale of 0.5, each count lasts 0.5 real
// seconds; the game stays held through 3, 2, 1 and lets go one beat after the 1.
TEST_F(UIPauseOverlayTest, ResumeCountsInOnTheBeatWithTheGameHeldThenLetsGo) {
  // The count hangs under the overlay itself and not under the panel, so it can be shown once the
  // panel is hidden.
  SceneObject& count = engine.CreateObject("Count", &overlay->Owner());
  count.AddComponent<LayoutRect>();
  overlay->countText = &count.AddComponent<TextLabel>();
  overlay->countInBeat = 0.25f;
  page->SetState(true);
  engine.SetTimeScale(0.5f);
  Key(keys::kEscape);
  ASSERT_TRUE(overlay->Paused());
  EXPECT_FALSE(count.ActiveSelf());
  Key(keys::kEscape);  // resume
  EXPECT_FALSE(overlay->Paused());
  EXPECT_FALSE(Shown());
  // Measured in real time because the game clock is frozen for the whole count.
  const double start = engine.RealNow();
  const double frozen = engine.Now();
  struct Moment {
    double at;  // real seconds since Resume
    const char* shown;
  };
  // Samples fall in the middle of each half-second count, so an offset of a step or so cannot land
  // on the wrong number.
  const Moment moments[] = {{0.25, "3"}, {0.75, "2"}, {1.25, "1"}};
  for (const Moment& m : moments) {
    // Runs just the time still missing, so earlier waits do not add up to an error.
    engine.Run(m.at - (engine.RealNow() - start));
    ASSERT_TRUE(overlay->CountingIn()) << m.at;
    EXPECT_TRUE(count.ActiveSelf()) << m.at;
    EXPECT_EQ(overlay->countText->Text(), m.shown) << m.at;
    EXPECT_TRUE(UIPauseOverlay::Holding()) << "presses are ignored while counting";
    EXPECT_EQ(engine.TimeScale(), 0);
    EXPECT_TRUE(audio.Paused()) << "the music waits where it stopped";
    EXPECT_EQ(engine.Now(), frozen);
  }
  // Three counts of 0.5 s end at 1.5 s; the extra step makes sure that moment has been passed.
  engine.Run(1.5 + Engine::kFixedStep - (engine.RealNow() - start));
  EXPECT_FALSE(overlay->CountingIn());
  EXPECT_FALSE(count.ActiveSelf());
  EXPECT_FALSE(UIPauseOverlay::Holding());
  EXPECT_EQ(engine.TimeScale(), 0.5f);
  EXPECT_FALSE(audio.Paused());

  // Pause during the count brings the panel back; Menu lets go at once, with no count.
  Key(keys::kEscape);
  Key(keys::kEscape);
  // 0.3 s is inside the first half-second count, so the next Escape interrupts it.
  engine.Run(0.3);
  ASSERT_TRUE(overlay->CountingIn());
  Key(keys::kEscape);
  EXPECT_TRUE(overlay->Paused());
  EXPECT_TRUE(Shown());
  EXPECT_FALSE(count.ActiveSelf());
  overlay->ChooseMenu();
  EXPECT_EQ(menus, 1);
  EXPECT_FALSE(overlay->CountingIn());
  // The second pause began while the count still held the scale at 0. The 0.5 saved earlier must
  // survive that, or the game would stay frozen.
  EXPECT_EQ(engine.TimeScale(), 0.5f);
  EXPECT_FALSE(audio.Paused());
}

TEST_F(UIPauseOverlayTest, LosingTheFocusPausesAndTheOverlayStaysWhenItComesBack) {
  page->SetState(true);
  Application::SetPaused(true);
  // No step is run in between: losing the focus pauses at once.
  EXPECT_TRUE(overlay->Paused());
  EXPECT_TRUE(Shown());
  Application::SetPaused(false);
  EXPECT_TRUE(overlay->Paused()) << "the player resumes, not the focus";
  EXPECT_EQ(engine.TimeScale(), 0);
  EXPECT_TRUE(audio.Paused());

  Click({0, 100});
  // No count label is connected in this test, so Resume lets go straight away.
  EXPECT_FALSE(overlay->Paused());
  EXPECT_EQ(engine.TimeScale(), 1);
  EXPECT_FALSE(audio.Paused());
}

TEST_F(UIPauseOverlayTest, FocusLostWhileAlreadyPausedKeepsTheHoldOnReturn) {
  page->SetState(true);
  Key(keys::kEscape);
  // Losing the focus here finds a scale already at 0. If that replaced the saved 1, the final
  // Escape would resume into a frozen game.
  Application::SetPaused(true);
  Application::SetPaused(false);
  EXPECT_EQ(engine.TimeScale(), 0);
  EXPECT_TRUE(audio.Paused());
  Key(keys::kEscape);
  EXPECT_EQ(engine.TimeScale(), 1) << "not the 0 the application found when it paused";
  EXPECT_FALSE(audio.Paused());
}

// With an Options button the keys step Resume, Options, Menu; Options keeps the game held, and
// while the page it opens (the cover) is up the panel leaves every key to it.
TEST_F(UIPauseOverlayTest, OptionsSitsBetweenTheTwoKeepsTheHoldAndItsCoverTakesTheKeys) {
  SceneObject& o = engine.CreateObject("Options", overlay->panel.Get());
  o.AddComponent<LayoutRect>().SetAnchoredPosition({0, 0});
  overlay->optionsButton = &o.AddComponent<UIButton>();
  // The page is created outside the overlay and starts inactive; the panel watches whether it is
  // active to decide who gets the keys.
  SceneObject& cover = engine.CreateObject("Options Page");
  cover.SetActive(false);
  overlay->cover = &cover;
  int opened = 0;
  overlay->OptionsChosen.AddListener([&] {
    ++opened;
    cover.SetActive(true);
  });
  page->SetState(true);
  Key(keys::kEscape);
  ASSERT_TRUE(overlay->Paused());
  Key(keys::kDown);
  EXPECT_EQ(overlay->highlight->AnchoredPosition().y, 0) << "Options comes after Resume";
  Key(keys::kUp);
  Key(keys::kUp);
  EXPECT_EQ(overlay->highlight->AnchoredPosition().y, -100) << "and wraps to Menu";
  // From Menu, one step down wraps to Resume and a second reaches Options, so Return opens the
  // options page.
  Key(keys::kDown);
  Key(keys::kDown);
  Key(keys::kReturn);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(overlay->Paused());
  EXPECT_EQ(engine.TimeScale(), 0) << "the run stays held";
  Key(keys::kEscape);
  EXPECT_TRUE(overlay->Paused()) << "the cover's Escape is not the panel's";
  // Once the cover is closed, Escape belongs to the panel again and resumes.
  cover.SetActive(false);
  Key(keys::kEscape);
  EXPECT_FALSE(overlay->Paused());
}

TEST_F(UIPauseOverlayTest, KeysGamepadAndPointerChooseResumeOrMenu) {
  page->SetState(true);
  Key(keys::kDown);
  EXPECT_FALSE(overlay->Paused()) << "menu keys do nothing until paused";

  Key(keys::kPadStart);
  // Without an Options button the list has two entries, so one step down goes from Resume straight
  // to Menu.
  Key(keys::kPadDown);
  EXPECT_EQ(overlay->highlight->AnchoredPosition().y, -100) << "the highlight moves to Menu";
  Key(keys::kPadA);
  EXPECT_EQ(menus, 1);
  EXPECT_FALSE(overlay->Paused()) << "Menu lets the game go first";
  EXPECT_EQ(engine.TimeScale(), 1);

  Key(keys::kEscape);
  // Menu was the last choice made, so Return would pick it again if the highlight were not reset
  // on each pause.
  Key(keys::kReturn);
  EXPECT_FALSE(overlay->Paused()) << "Resume is highlighted on every pause";
  EXPECT_EQ(menus, 1);

  Key(keys::kEscape);
  // This point lies on the panel but outside both buttons, so the press must neither choose
  // anything nor reach the button below.
  Click({0, 500});
  EXPECT_EQ(pressesBelow, 0) << "the panel covers the run";
  EXPECT_TRUE(overlay->Paused());
  Click({0, -100});
  EXPECT_EQ(menus, 2);
  Key(keys::kEscape);
  Key(keys::kPadB);
  EXPECT_FALSE(overlay->Paused()) << "Back resumes";
  // The same point as before, now without the panel, shows that it was the panel that stopped the
  // earlier press.
  Click({0, 500});
  EXPECT_EQ(pressesBelow, 1) << "with the panel gone, presses reach the run again";
}

TEST_F(UIPauseOverlayTest, TheMouseOverAButtonHighlightsItSoConfirmPressesIt) {
  page->SetState(true);
  Key(keys::kEscape);
  // A move without a press is enough to shift the highlight, so keyboard and mouse share a single
  // selection.
  Post(InputEvent::Kind::PointerMove, 0, {0, -100});
  EXPECT_EQ(overlay->highlight->AnchoredPosition().y, -100);
  Key(keys::kReturn);
  EXPECT_EQ(menus, 1);
}

}  // namespace
}  // namespace procession
