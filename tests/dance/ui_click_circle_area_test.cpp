/*
 * Plays taps on a tap area against a simulated clock and checks what they change: the combo label,
 * the score, the energy slider, the sparks and the recorded haptic calls. The fixture wires the
 * scene inside a build scope, so the component fields are set before the scene runs. RunTo then
 * advances time, and Tap hands a press straight to the area's handler. With a beat of 1 s the
 * windows reach 0.2 s to either side of a beat, so the first is open from 0.8 to 1.2.
 */
#include "dance/ui_click_circle_area.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "platform/services/haptics.h"
#include "services/haptic_center.h"

namespace procession {
namespace {

constexpr double kDt = 1.0 / 64;  // exact in binary

// A tap area on a canvas with its circle, its combo label and an energy bar, under a driver whose
// level has a beat time of 1 s. The area is enabled at time 0.
class UIClickCircleAreaTest : public ::testing::Test {
 protected:
  UIClickCircleAreaTest() : previous(SetHapticsPlugin(haptics)) {
    auto level = std::make_shared<DanceData>();
    level->beatTime = 1;
    Engine::BuildScope scope(engine);
    FxManager& fx = engine.CreateObject("Driver").AddComponent<FxManager>();
    fx.danceData = level;
    score = &engine.CreateObject("Score").AddComponent<GameManager>();

    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<LayoutRect>();
    SceneObject& areaObject = engine.CreateObject("Tap Area", &canvas);
    LayoutRect& rect = areaObject.AddComponent<LayoutRect>();
    rect.SetSizeDelta({800, 600});
    rect.SetAnchoredPosition({100, -200});
    area = &areaObject.AddComponent<UIClickCircleArea>();
    area->hapticType = HapticType::Medium;

    SceneObject& circleObject = engine.CreateObject("Circle", &areaObject);
    circleObject.AddComponent<LayoutRect>();
    sparks = &circleObject.AddComponent<ParticleSystem>();
    sparks->maxParticles = 1000;
    UIClickCircle& circle = circleObject.AddComponent<UIClickCircle>();
    circle.spark = sparks;
    area->clickCircle = &circle;

    label = &engine.CreateObject("Combo", &areaObject).AddComponent<TextLabel>();
    area->comboCountText = label;

    SceneObject& barObject = engine.CreateObject("Energy");
    slider = &barObject.AddComponent<Slider>();
    UIEnergeBar& bar = barObject.AddComponent<UIEnergeBar>();
    bar.slider = slider;
    area->energeBar = &bar;
  }
  ~UIClickCircleAreaTest() override { SetHapticsPlugin(previous); }
  void SetUp() override {
    HapticCenter::Instance();  // made on first use, which prepares the plugin
    // Drops whatever the preparation recorded, since the tests compare the whole list of calls and
    // its size.
    haptics->calls.clear();
  }

  // Stops on the first step at or past t, so it can overshoot by less than one step: 0.9 ends at
  // 58/64 = 0.90625. A time already reached runs no step.
  void RunTo(double t) {
    while (engine.Now() < t) engine.Step(kDt);
  }
  // The default position is the centre of the area, which is local (0, 0) for the circle.
  void Tap(Vec2 at = {100, -200}) {
    PointerEvent e;
    e.position = at;
    area->OnPointerDown(e);
  }

  // Must stay declared before previous: members are initialised in declaration order, and the
  // initialiser of previous passes this pointer to the plugin setter.
  std::shared_ptr<RecordingHaptics> haptics = std::make_shared<RecordingHaptics>();
  std::shared_ptr<HapticsPlugin> previous;
  Engine engine;
  GameManager* score = nullptr;
  UIClickCircleArea* area = nullptr;
  ParticleSystem* sparks = nullptr;
  TextLabel* label = nullptr;
  Slider* slider = nullptr;
};

TEST_F(UIClickCircleAreaTest, WindowsAreOpenForPointFourSecondsAroundEachBeatFromTheEnabling) {
  struct Probe {
    double at;
    bool open;
  };
  // The times keep clear of the window edges by more than the overshoot of RunTo: 0.79 lands on
  // 0.796875, still closed, and 0.82 on 0.828125, open. The last probe lies in the tenth window
  // and would show a drift that builds up from beat to beat.
  for (Probe p : {Probe{0.5, false}, Probe{0.79, false}, Probe{0.82, true}, Probe{1.17, true}, Probe{1.22, false},
                  Probe{1.79, false}, Probe{1.82, true}, Probe{2.17, true}, Probe{2.22, false}, Probe{9.82, true}}) {
    RunTo(p.at);
    EXPECT_EQ(area->IsComboTime(), p.open) << "at " << p.at;
  }
}

TEST_F(UIClickCircleAreaTest, OnlyTheFirstTapInAWindowCounts) {
  RunTo(0.9);
  // The bar drains as time passes, so the energy is read right before the tap, with no step
  // between the two readings.
  const float energy = slider->Value();
  Tap();
  EXPECT_EQ(label->Text(), "1");
  EXPECT_EQ(score->BeatsHit, 1);
  EXPECT_EQ(score->MaxCombo, 1);
  EXPECT_GE(slider->Value() - energy, UIClickCircleArea::kEnergyMin - 1e-6f);
  EXPECT_LE(slider->Value() - energy, UIClickCircleArea::kEnergyMax + 1e-6f);
  EXPECT_EQ(sparks->ParticleCount(), 100u);
  EXPECT_EQ(haptics->calls, std::vector<std::string>{"TriggerImpactMedium"});

  const float charged = slider->Value();
  Tap();
  EXPECT_EQ(label->Text(), "1");
  EXPECT_EQ(score->BeatsHit, 1);
  EXPECT_EQ(slider->Value(), charged);
  // 100 sparks from the counted tap plus 3 from this one; no step has run in between, so none have
  // expired.
  EXPECT_EQ(sparks->ParticleCount(), 103u) << "a second tap only shows the circle";
  EXPECT_EQ(haptics->calls.size(), 1u);
}

TEST_F(UIClickCircleAreaTest, TapBetweenWindowsOnlyShowsTheCircleWhereItLanded) {
  RunTo(0.5);
  Tap({300, -100});
  EXPECT_EQ(label->Text(), "0");
  EXPECT_EQ(score->BeatsHit, 0);
  EXPECT_EQ(sparks->ParticleCount(), 3u);
  const Vec3 at = area->clickCircle->Owner().LocalPosition();
  EXPECT_NEAR(at.x, 200, 1e-3) << "local to the area, whose centre is at (100, -200)";
  EXPECT_NEAR(at.y, 100, 1e-3);
  EXPECT_EQ(at.z, 0);
}

TEST_F(UIClickCircleAreaTest, WindowWithoutATapResetsTheComboAndCountsAMiss) {
  for (int beat = 1; beat <= 5; ++beat) {
    RunTo(beat);
    Tap();
  }
  EXPECT_EQ(label->Text(), "5");
  EXPECT_EQ(score->MaxCombo, 5);
  EXPECT_EQ(score->BeatsMiss, 0);
  // Planted so that a reset of this counter would show; the combo that the label displays is a
  // separate one.
  score->CurrentCombo = 7;
  // The sixth window closed at 6.2 without a tap. The fifth was tapped at 5, so just one miss is
  // due.
  RunTo(6.3);
  EXPECT_EQ(label->Text(), "0");
  EXPECT_EQ(score->BeatsMiss, 1);
  EXPECT_EQ(score->MaxCombo, 5);
  EXPECT_EQ(score->CurrentCombo, 7) << "the dance buttons' combo is not touched";
  RunTo(6.9);
  Tap();
  EXPECT_EQ(label->Text(), "1");
  EXPECT_EQ(score->MaxCombo, 5);
}

TEST_F(UIClickCircleAreaTest, CountedTapNeverLiftsTheEnergyAboveOne) {
  RunTo(0.9);
  // The exact comparison below needs a gain of at least 0.02 from the tap, with the excess cut off
  // at 1.
  slider->SetValue(0.98f);
  Tap();
  EXPECT_EQ(slider->Value(), 1);
}

TEST_F(UIClickCircleAreaTest, DisablingEndsTheRoutineAtItsNextOpeningAndEnablingResetsTheCombo) {
  RunTo(0.9);
  Tap();
  RunTo(1.5);
  area->SetEnabled(false);
  RunTo(3);
  EXPECT_FALSE(area->IsComboTime());
  EXPECT_EQ(area->RunningRoutineCount("StartInterval"), 0);
  area->SetEnabled(true);
  EXPECT_EQ(label->Text(), "0");
  RunTo(3.9);  // windows now count from the new enabling, at 3
  EXPECT_TRUE(area->IsComboTime());
}

TEST_F(UIClickCircleAreaTest, DeactivatingStopsTheRoutineAtOnce) {
  RunTo(0.5);
  area->Owner().SetActive(false);
  EXPECT_EQ(area->RunningRoutineCount("StartInterval"), 0);
  // Runs past the whole first window and the opening of the second, where a routine still alive
  // would have counted a miss.
  RunTo(2);
  EXPECT_EQ(score->BeatsMiss, 0);
}

}  // namespace
}  // namespace procession
