// The game page as the player sees it during a run of "SC Main".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "app/scenes/main_scene/main_scene_parts.h"
#include "dance/comfort_options.h"
#include "dance/ui_click_circle_area.h"
#include "dance/ui_dance_button.h"
#include "dance/ui_dance_button_area.h"
#include "dance/ui_energe_bar.h"
#include "dance/ui_life_counter.h"
#include "dance/ui_tap_lesson.h"
#include "dance/ui_trail_beat.h"
#include "platform/canvas/pointer.h"
#include "platform/canvas/renderer.h"
#include "platform/core/input_event.h"
#include "platform/io/settings.h"
#include "screens/ui_game.h"
#include "screens/ui_pause_overlay.h"
#include "support/colour_vision.h"
#include "support/input_steps.h"
#include "support/scene_fixture.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

using MainSceneGamePage = testing::SceneFixture;

// Starts a run by clicking through the menu and level pages, then moves the energy bar directly
// and watches the life counter follow. Escape comes last, because the pause stops game time and
// the pulse could no longer settle.
TEST_F(MainSceneGamePage, LivesFollowTheEnergyBarsThirdsPulseWhenOneIsLostAndEscapePausesTheRun) {
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  SceneObject* canvas = Canvas();
  ASSERT_NE(canvas, nullptr);
  engine.Run(1.0);
  Click("Page Menu/Play");
  engine.Run(1.0);
  Click("Page Level/" + main_scene::EntryName(0));
  engine.Run(0.5);

  SceneObject* lives = canvas->FindChild("Page Game/Lives");
  ASSERT_NE(lives, nullptr);
  UILifeCounter& counter = *lives->GetComponent<UILifeCounter>();
  UIEnergeBar& bar = *canvas->FindChild("Page Game/Energy")->GetComponent<UIEnergeBar>();
  // AddEnerge takes a difference, so adding the target minus the present level lands on the
  // target: from 0.6 this adds 0.3.
  bar.AddEnerge(0.9f - bar.Energe());  // the last third
  engine.Step();
  EXPECT_EQ(counter.Count(), 3);
  EXPECT_EQ(counter.text->Text(), "3");
  engine.Run(0.5);                      // the drop of the run's start has stopped pulsing
  bar.AddEnerge(0.25f - bar.Energe());  // down into the first third
  engine.Step();
  engine.Step();
  // 0.25 lies below 1/3 and so leaves one life, where 0.9, above 2/3, gave three; the count drops
  // by two at once.
  EXPECT_EQ(counter.Count(), 1);
  EXPECT_EQ(counter.text->Text(), "1");
  EXPECT_GT(lives->FindChild("Icon")->LocalScale().x, 1.2f) << "the icon pulses";
  engine.Run(0.5);
  EXPECT_NEAR(lives->FindChild("Icon")->LocalScale().x, 1, 1e-3) << "and settles";

  InputEvent escape;
  escape.kind = InputEvent::Kind::KeyDown;
  escape.key = keys::kEscape;
  escape.time = engine.RealNow();
  engine.PostInput(escape);
  engine.Step();
  EXPECT_TRUE(UIPauseOverlay::Holding());
  // A time scale of 0 is how the pause holds the run still.
  EXPECT_EQ(engine.TimeScale(), 0);
}

// The helper's two halves against known answers: a pair from Sharma, Wu and Dalal's CIEDE2000 test
// data, and red and green, far apart to normal vision, close under either simulated deficiency.
TEST(ColourVision, DeltaE2000MatchesThePublishedPairAndRedGreenCollapseUnderTheSimulations) {
  using testing::Deficiency;
  EXPECT_NEAR(testing::DeltaE2000(testing::Lab{50, 2.6772, -79.7751}, testing::Lab{50, 0, -82.7485}), 2.0425, 1e-4);
  EXPECT_NEAR(testing::DeltaE2000(testing::Lab{50, 2.5, 0}, testing::Lab{73, 25, -18}), 27.1492, 1e-4);
  const Rgba8 red{190, 80, 60, 255}, green{110, 130, 60, 255};
  const double normal = testing::DeltaE2000(red, green);
  EXPECT_GT(normal, 25);
  for (Deficiency d : {Deficiency::Deuteranopia, Deficiency::Protanopia})
    EXPECT_LT(testing::DeltaE2000(testing::Simulate(red, d), testing::Simulate(green, d)), normal / 3)
        << static_cast<int>(d);
  EXPECT_EQ(testing::Simulate(Rgba8{255, 255, 255, 255}, Deficiency::Deuteranopia).g, 255) << "white stays white";
}

// A run frame drawn in each marker style, seen with normal vision and simulated deuteranopia and
// protanopia (Machado et al. 2009, severity 1, linear RGB): the colour-blind styles keep the LEFT
// and RIGHT markers and the early and late tints at least kApart (CIEDE2000) from each other, while
// style 0 paints both sides alike. The style is switched on the frame itself: it holds at once.
class MainSceneMarkerStyle : public testing::SceneFixture {
 protected:
  static constexpr int kWidth = 270, kHeight = 480;
  static constexpr double kApart = 20;

  void StartRun() {
    ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
    engine.Run(1.0);
    Click("Page Menu/Play");
    engine.Run(1.0);
    Click("Page Level/" + main_scene::EntryName(0));
    engine.Run(0.5);
    ASSERT_NE(UIGame::instance.Get(), nullptr);
  }
  UIDanceButtonArea& Area() { return *UIGame::instance->areaDanceButton; }
  // Steps until `found` holds, at most `seconds`.
  // The energy is kept full, so that the markers nobody presses do not end the run.
  bool StepUntil(double seconds, const std::function<bool()>& found) {
    UIEnergeBar& bar = *Canvas()->FindChild("Page Game/Energy")->GetComponent<UIEnergeBar>();
    for (double t = 0; t < seconds; t += Engine::kFixedStep) {
      bar.AddEnerge(1 - bar.Energe());
      engine.Step();
      if (found()) return true;
    }
    return false;
  }
  // The live, unhit marker of `side` between 0.6 and 0.7 of its trail, or null.
  const UITrailBeat* Marker(UITrailBeat::PosType side) {
    for (const Record<UITrailBeat>& beat : Area().trailBeats)
      if (!beat->IsDestroyed() && beat->pos == side && !beat->Hitted() && !beat->Missed() &&
          beat->trailPercent > 0.6f && beat->trailPercent < 0.7f)
        return beat.get();
    return nullptr;
  }
  // The centre pixel of a layout rectangle in the picture.
  static std::pair<int, int> Centre(const LayoutRect& rect, Vec2 canvasOffset = {}) {
    const auto corners = LayoutRectPixelCorners(rect, kWidth, kHeight);
    Vec2 c{0, 0};
    for (const Vec2& p : corners) c = c + p * 0.25f;
    const float scale = static_cast<float>(kWidth) / 1080;
    return {static_cast<int>(c.x + canvasOffset.x * scale), static_cast<int>(c.y - canvasOffset.y * scale)};
  }
  PixelBuffer Draw() {
    PixelBuffer picture(kWidth, kHeight);
    renderer.Draw(engine, picture);
    return picture;
  }
  static void Report(const char* what, int style, testing::Deficiency d, double difference) {
    static const char* names[] = {"normal", "deuteranopia", "protanopia"};
    std::printf("%s, style %d, %s: dE00 %.1f\n", what, style, names[static_cast<int>(d)], difference);
  }

  Renderer renderer;
};

TEST_F(MainSceneMarkerStyle, ColourBlindStylesKeepLeftFromRightAndEarlyFromLateUnderBothSimulations) {
  using testing::Deficiency;
  StartRun();
  // Each side's first marker two thirds down its trail, drawn in each style.
  PixelBuffer sides[2][3];
  std::pair<int, int> at[2];
  for (int side = 0; side < 2; ++side) {
    const auto pos = side == 0 ? UITrailBeat::PosType::L : UITrailBeat::PosType::R;
    ASSERT_TRUE(StepUntil(40, [&] { return Marker(pos) != nullptr; })) << "a marker on trail " << side;
    at[side] = Centre(*Marker(pos)->circle.Get());
    for (int style = 0; style < ComfortOptions::kMarkerStyleCount; ++style) {
      Settings::SetInt(ComfortOptions::kMarkerStyleKey, style);
      engine.Step();
      const UITrailBeat& m = *Marker(pos);
      const bool diamond = style == 2 && side == 1;
      EXPECT_EQ(m.circle->GetComponent<UIImage>()->shape, diamond ? UIImage::Shape::Rectangle : UIImage::Shape::Circle)
          << "style " << style << " side " << side;
      EXPECT_NEAR(m.circle->Owner().LocalRotation().z, diamond ? std::sin(3.14159265f / 8) : 0, 1e-4)
          << "style " << style << " side " << side;
      sides[side][style] = Draw();
    }
  }
  for (int style = 0; style < ComfortOptions::kMarkerStyleCount; ++style)
    for (Deficiency d : {Deficiency::None, Deficiency::Deuteranopia, Deficiency::Protanopia}) {
      const double apart =
          testing::DeltaE2000(testing::MeanAround(testing::Simulate(sides[0][style], d), at[0].first, at[0].second, 2),
                              testing::MeanAround(testing::Simulate(sides[1][style], d), at[1].first, at[1].second, 2));
      Report("LEFT/RIGHT markers", style, d, apart);
      if (style == 0) {
        EXPECT_LT(apart, 5) << "today both sides share one gradient";
      } else {
        EXPECT_GE(apart, kApart) << "style " << style << " deficiency " << static_cast<int>(d);
      }
    }

  // The LEFT button's fill early in a marker's window, then late in it (nothing presses here).
  auto inWindow = [&](float lo, float hi) {
    for (const Record<UITrailBeat>& beat : Area().trailBeats)
      if (!beat->IsDestroyed() && beat->pos == UITrailBeat::PosType::L && beat->InRange() && !beat->Hitted() &&
          beat->ButtonPercent() > lo && beat->ButtonPercent() < hi)
        return true;
    return false;
  };
  const auto fill = Centre(*Area().buttonL->fill->GetComponent<LayoutRect>(), {0, 62});  // above the caption
  PixelBuffer early[3], late[3];
  ASSERT_TRUE(StepUntil(20, [&] { return inWindow(0.05f, 0.25f); }));
  for (int style = 0; style < 3; ++style) {
    Settings::SetInt(ComfortOptions::kMarkerStyleKey, style);
    engine.Step();
    early[style] = Draw();
  }
  ASSERT_TRUE(StepUntil(2, [&] { return inWindow(1.75f, 1.95f); }));
  for (int style = 0; style < 3; ++style) {
    Settings::SetInt(ComfortOptions::kMarkerStyleKey, style);
    engine.Step();
    late[style] = Draw();
  }
  for (int style = 0; style < 3; ++style)
    for (Deficiency d : {Deficiency::None, Deficiency::Deuteranopia, Deficiency::Protanopia}) {
      const double apart =
          testing::DeltaE2000(testing::MeanAround(testing::Simulate(early[style], d), fill.first, fill.second, 2),
                              testing::MeanAround(testing::Simulate(late[style], d), fill.first, fill.second, 2));
      Report("early/late tints", style, d, apart);
      if (style != 0) {
        EXPECT_GE(apart, kApart) << "style " << style << " deficiency " << static_cast<int>(d);
      }
    }

  // The rings wear their sides' colours, and the authored one again once the style is back to 0.
  const UIImage& ringL = *Area().buttonL->GetComponent<UIImage>();
  const UIImage& ringR = *Area().buttonR->GetComponent<UIImage>();
  EXPECT_EQ(ringL.Color().r, ComfortOptions::SafePalette::kLeft.r);
  EXPECT_EQ(ringR.Color().g, ComfortOptions::SafePalette::kRight.g);
  Settings::SetInt(ComfortOptions::kMarkerStyleKey, 0);
  engine.Step();
  EXPECT_EQ(ringL.Color().r, 0.12f);
  EXPECT_EQ(ringL.Color().b, 0.18f);
  EXPECT_EQ(ringR.Color().g, 0.1f);
}

// A new player's first run of the first level teaches the tap: the lesson's ring pulses on the beat
// through the intro and stays until four taps have fallen in the tap windows, a tap between them
// not counting; then the settings remember it and no later run shows it. Other levels never do.
TEST_F(MainSceneGamePage, TheFirstRunOfTheFirstLevelTeachesTheTapUntilFourTapsOnTheBeat) {
  auto startLevel = [&](int entry) {
    ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
    engine.Run(1.0);
    Click("Page Menu/Play");
    engine.Run(1.0);
    Click("Page Level/" + main_scene::EntryName(entry));
    engine.Run(0.5);
  };
  auto lessonOf = [&]() -> UITapLesson& {
    return *Canvas()->FindChild("Page Game/Tap Area/Tap Lesson")->GetComponent<UITapLesson>();
  };
  startLevel(0);
  UITapLesson& lesson = lessonOf();
  ASSERT_TRUE(lesson.Showing());
  EXPECT_TRUE(lesson.ring->ActiveSelf());
  EXPECT_EQ(lesson.text->Text(), "Tap Space on the beat to keep the bearers dancing");
  float low = 9, high = 0;
  for (int i = 0; i < 1500; ++i) {  // more than a beat of the first level
    engine.Step();
    low = std::min(low, lesson.ring->LocalScale().x);
    high = std::max(high, lesson.ring->LocalScale().x);
  }
  EXPECT_GT(high, 1.2f) << "the ring swells on the beat";
  EXPECT_LT(low, 1.05f) << "and is back at rest before the next";

  UIClickCircleArea& area = *lesson.tapArea;
  auto waitFor = [&](bool inWindow) {
    for (int i = 0;
         i < 2000 && !(area.IsActiveAndEnabled() && area.IsComboTime() == inWindow && !area.IsTouchWithClip()); ++i)
      engine.Step();
  };
  waitFor(false);
  testing::PressKey(engine, keys::kSpace);  // between two windows: not in time
  for (int tap = 1; tap <= UITapLesson::kTapsToLearn; ++tap) {
    EXPECT_TRUE(lesson.Showing()) << "before tap " << tap;
    waitFor(true);
    testing::PressKey(engine, keys::kSpace);
    engine.Step();
  }
  EXPECT_FALSE(lesson.Showing());
  EXPECT_FALSE(lesson.ring->ActiveSelf());
  EXPECT_EQ(Settings::GetInt(UITapLesson::kTaughtKey, 0), 1);

  startLevel(0);
  EXPECT_FALSE(lessonOf().Showing()) << "learned once, never shown again";
  Settings::SetInt(UITapLesson::kTaughtKey, 0);
  Settings::SetInt(GameManager::kLevelKey, 1);
  startLevel(1);
  EXPECT_FALSE(lessonOf().Showing()) << "the second level teaches nothing";
}

// On a landscape screen the pointer reaches canvas units beyond the portrait column: the tap band
// takes taps out to the screen's edges, and nothing beyond its own width.
TEST_F(MainSceneGamePage, TheTapBandTakesTapsBesideTheColumnOfALandscapeScreen) {
  ASSERT_TRUE(engine.LoadScene(GameManager::kMainScene));
  engine.Run(1.0);
  Click("Page Menu/Play");
  engine.Run(1.0);
  Click("Page Level/" + main_scene::EntryName(0));
  engine.Run(3.0);  // the page has come in and the taps' windows have begun
  SceneObject* band = Canvas()->FindChild("Page Game/Tap Area");
  ASSERT_NE(band, nullptr);
  UIClickCircleArea& area = *band->GetComponent<UIClickCircleArea>();
  const float y = main_scene::CanvasPosition(*band).y;
  struct Case {
    float x;
    bool counted;
  };
  for (const Case& c : {Case{1500, true}, Case{-1500, true}, Case{0, true}, Case{5000, false}}) {
    for (int i = 0; i < 2000 && !(area.IsComboTime() && !area.IsTouchWithClip()); ++i) engine.Step();
    const int before = area.CountedTaps();
    InputEvent event;
    event.time = engine.RealNow();
    event.position = {c.x, y};
    engine.PostInput(event);
    event.kind = InputEvent::Kind::PointerUp;
    engine.PostInput(event);
    engine.Step();
    EXPECT_EQ(area.CountedTaps() - before, c.counted ? 1 : 0) << c.x;
  }
}

}  // namespace
}  // namespace procession
