/*
 * Builds a playable page in code for each test. The constructor registers the marker template,
 * assembles and links the page within one build scope, and then steps the engine once. From there
 * a test puts markers on a trail with Spawn and moves time on with Run, both working on the same
 * engine. Order matters: the template must be registered before Build loads it by name, and the
 * area needs its first frame before a marker is spawned. The plain pointers refer to objects that
 * belong to the engine member, so they must not be used after it is gone.
 */
#pragma once
// A small game page for the trail and the buttons: the canvas singleton with its pages, the score
// keeper with its result texts, the grade and combo widgets, and the area with two trails of
// kTrailHeight, two buttons and a marker template whose window is (0.875, 1.125) of the trail, so
// that the window's bounds fall exactly on steps of 1/1024 s.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dance/game_manager.h"
#include "dance/grade_config.h"
#include "dance/ui_combo.h"
#include "dance/ui_dance_button.h"
#include "dance/ui_dance_button_area.h"
#include "dance/ui_grade.h"
#include "dance/ui_trail_beat.h"
#include "platform/canvas/color_gradient.h"
#include "platform/canvas/particle_system.h"
#include "platform/canvas/ui.h"
#include "platform/canvas/value_curve.h"
#include "platform/core/engine.h"
#include "screens/ui_game.h"
#include "screens/ui_page.h"
#include "tween/tween_alpha.h"
#include "tween/tween_scale.h"

namespace procession::testing {

class DanceTrailFixture : public ::testing::Test {
 protected:
  // A power of two, so binary fractions of the trail come out as whole units: the window 0.875 to
  // 1.125 lies at 896 and 1152.
  static constexpr float kTrailHeight = 1024;
  static constexpr double kStep = Engine::kFixedStep;
  // 7/8 and 9/8 are exact in a float, so a test at the very edge of the window does not hinge on
  // rounding. Other bounds should be exact binary fractions too.
  static constexpr Vec2 kWindow{0.875f, 1.125f};
  using PosType = DanceSheetData::PosType;

  DanceTrailFixture() {
    // The builder captures nothing and takes the engine from the root it is handed; kWindow can be
    // used inside because it is a static constant.
    engine.RegisterTemplate("Trail Beat", [](SceneObject& root) {
      Engine& e = root.GetEngine();
      root.AddComponent<LayoutRect>().SetSizeDelta({120, 120});
      SceneObject& circle = e.CreateObject("Circle", &root);
      LayoutRect& circleRect = circle.AddComponent<LayoutRect>();
      circle.AddComponent<UIImage>().shape = UIImage::Shape::Circle;
      SceneObject& spark = e.CreateObject("Spark", &root);
      ParticleSystem& sparks = spark.AddComponent<ParticleSystem>();
      sparks.startLifetime = {5, 5};
      auto& beat = root.AddComponent<UITrailBeat>();
      beat.buttonRange = kWindow;
      beat.gradient = ColorGradient::TwoColor({0, 0, 1, 1}, {1, 0, 0, 1});  // blue at 0, red at 1
      beat.sizeCurve = ValueCurve::Linear(0, 0.5f, 2, 1.5f);
      // The links point to the children made in this same call, so two markers on a trail do not
      // share a circle or sparks.
      beat.circle = &circleRect;
      beat.spark = &sparks;
      auto& alpha = root.AddComponent<TweenAlpha>();
      alpha.timeOut = 0.5f;
      root.AddComponent<TweenScale>().timeIn = 0.25f;
    });

    // Build's scope has closed when it returns, so the page is fully linked before the step below
    // runs its first frame.
    Build();
    engine.Step(kStep);  // first frames: the area takes its trail height
  }

  // Spawns a marker between steps; its trail timer counts from the next step on.
  UITrailBeat& Spawn(PosType pos) {
    // The new marker is read back as the last entry of the area's list, so this relies on
    // GenTrailBeat appending. The reference is good for as long as the marker lives; do not keep
    // it past a Run that may remove the marker.
    area->GenTrailBeat(pos);
    return *area->trailBeats.back();
  }
  // Steps until `seconds` of game time have passed (exact for multiples of kStep).
  void Run(double seconds) { engine.Run(seconds, kStep); }

  Engine engine;
  UIGame* ui = nullptr;
  GameManager* game = nullptr;
  UIGrade* grade = nullptr;
  UIDanceButtonArea* area = nullptr;

 private:
  void Build() {
    // The scope holds the creation calls back until Build ends. UIGame, for one, is added well
    // before its pages, grade, combo and area are set, and without the scope it would be created
    // with those links still empty.
    Engine::BuildScope scope(engine);
    SceneObject& canvasObject = engine.CreateObject("Canvas");
    canvasObject.AddComponent<Canvas>();
    canvasObject.AddComponent<LayoutRect>();
    ui = &canvasObject.AddComponent<UIGame>();
    // Walking over the addresses of the fields gives each one a page object of its own. A page
    // field added to UIGame has to be listed here as well, or it stays unset.
    for (Ref<UIPage>* page : {&ui->pageMenu, &ui->pageLevel, &ui->pageGame, &ui->pageSuccess, &ui->pageFailed})
      *page = &engine.CreateObject("Page", &canvasObject).AddComponent<UIPage>();

    game = &engine.CreateObject("Game Manager").AddComponent<GameManager>();
    // The labels are placed under the canvas although the manager that refers to them is a root
    // object outside it.
    for (Ref<TextLabel>* text : {&game->Title, &game->Desc, &game->RankLevelText, &game->ComboText, &game->HitNumText})
      *text = &engine.CreateObject("Text", &canvasObject).AddComponent<TextLabel>();

    SceneObject& gradeObject = Widget(canvasObject, "Grade");
    grade = &gradeObject.AddComponent<UIGrade>();
    grade->gradeConfig = std::make_shared<GradeConfig>();
    grade->textGrade = &Widget(gradeObject, "Word").AddComponent<TextLabel>();
    // The hit and miss fills are separate objects, so the alpha of one can run without touching
    // the other.
    grade->fill = &Flash(gradeObject, "Fill");
    grade->fillMiss = &Flash(gradeObject, "Fill Miss");
    ui->grade = grade;

    SceneObject& comboObject = Widget(canvasObject, "Combo");
    UICombo& combo = comboObject.AddComponent<UICombo>();
    combo.textCount = &Widget(comboObject, "Count").AddComponent<TextLabel>();
    combo.textCombo = &Widget(comboObject, "Combo").AddComponent<TextLabel>();
    SceneObject& comboFill = Widget(comboObject, "Fill");
    comboFill.AddComponent<TweenAlpha>();
    combo.fill = &comboFill.AddComponent<UIImage>();
    ui->combo = &combo;

    SceneObject& areaObject = engine.CreateObject("Area", &canvasObject);
    areaObject.AddComponent<LayoutRect>().SetSizeDelta({1080, 1920});
    area = &areaObject.AddComponent<UIDanceButtonArea>();
    // The trails are 140 wide and 400 apart, which leaves a gap of 260 between them.
    area->trailL = &Trail(areaObject, "Trail L", -200);
    area->trailR = &Trail(areaObject, "Trail R", 200);
    area->buttonL = &Button(areaObject, "Button L");
    area->buttonR = &Button(areaObject, "Button R");
    // The name must match the one registered in the constructor, which is why registration comes
    // before Build.
    area->trailBeatPrefab = engine.LoadTemplate("Trail Beat");
    ui->areaDanceButton = area;
  }

  // Returns the object rather than a component, so the caller can add the label, image or logic
  // that its field refers to.
  SceneObject& Widget(SceneObject& parent, const std::string& name) {
    SceneObject& o = engine.CreateObject(name, &parent);
    o.AddComponent<LayoutRect>();
    o.AddComponent<TweenScale>();
    o.AddComponent<TweenAlpha>();
    return o;
  }
  // Returns the alpha tween, since that is what the grade's two fill fields hold; the image and
  // scale tween are reached through the same object.
  TweenAlpha& Flash(SceneObject& parent, const std::string& name) {
    SceneObject& o = engine.CreateObject(name, &parent);
    o.AddComponent<LayoutRect>();
    o.AddComponent<UIImage>();
    o.AddComponent<TweenScale>();
    return o.AddComponent<TweenAlpha>();
  }
  LayoutRect& Trail(SceneObject& parent, const std::string& name, float x) {
    LayoutRect& rect = engine.CreateObject(name, &parent).AddComponent<LayoutRect>();
    rect.SetSizeDelta({140, kTrailHeight});
    rect.SetAnchoredPosition({x, 0});
    return rect;
  }
  UIDanceButton& Button(SceneObject& parent, const std::string& name) {
    SceneObject& o = engine.CreateObject(name, &parent);
    o.AddComponent<LayoutRect>();
    SceneObject& fillObject = engine.CreateObject("Fill", &o);
    fillObject.AddComponent<LayoutRect>();
    UIImage& fill = fillObject.AddComponent<UIImage>();
    // The button is added before the tweens on its object. Build's scope makes this harmless, as
    // the creation call comes after both tweens are in place.
    UIDanceButton& button = o.AddComponent<UIDanceButton>();
    button.fill = &fill;
    // Black at 0 and white at 1, so a brighter fill means a later point of the gradient.
    button.gradient = ColorGradient::TwoColor({0, 0, 0, 1}, {1, 1, 1, 1});
    auto& scale = o.AddComponent<TweenScale>();
    scale.timeIn = 0.5f;
    scale.valueOut = {0.5f, 0.5f, 0};
    o.AddComponent<TweenAlpha>();
    return button;
  }
};

}  // namespace procession::testing
