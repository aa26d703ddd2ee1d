/*
 * Follows floating score numbers from the moment they are added to the moment they disappear.
 * Adding one looks up the template for its kind, places a copy under the area at the canvas
 * position of a world point, writes the value and plays a sound; the copy then runs through its
 * keys and removes itself. The tests observe this through the area's first child and the sound
 * centre's list of audio units. Several of them edit the template in place before adding, so that
 * the numbers created afterwards take on the change.
 */
#include "screens/ui_hud_area.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "screens/camera_manager.h"
#include "screens/ui_game.h"
#include "screens/ui_hud_item.h"
#include "support/sound_fixture.h"
#include "tween/tween_alpha.h"
#include "tween/tween_position.h"
#include "tween/tween_scale.h"

namespace procession {
namespace {

constexpr double kStep = Engine::kFixedStep;

// A canvas singleton seen through an orthographic camera, a floating-number area on it and one
// template of kind AddPoint.
class UIHudAreaTest : public testing::SoundFixture {
 protected:
  UIHudAreaTest() {
    SceneObject& cameraObject = engine.CreateObject("Main camera");
    Camera& camera = cameraObject.AddComponent<Camera>();
    camera.orthographic = true;
    // The numbers are placed at world depth 0, so the camera stands back from that plane.
    cameraObject.SetPosition({0, 0, -10});
    engine.CreateObject("Cameras").AddComponent<CameraManager>().main = &camera;
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<LayoutRect>();
    game = &canvas.AddComponent<UIGame>();
    SceneObject& areaObject = engine.CreateObject("Hud", &canvas);
    areaObject.AddComponent<LayoutRect>();
    area = &areaObject.AddComponent<UIHudArea>();

    engine.RegisterTemplate("Add Point", [this](SceneObject& root) {
      root.AddComponent<LayoutRect>();
      root.AddComponent<CanvasGroup>();
      TextLabel& label = root.AddComponent<TextLabel>();
      UIHudItem& item = root.AddComponent<UIHudItem>();
      item.text = &label;
      item.audio = sound;
      // Three keys make two moves, timed by the last value of the key each move starts from: 0.25
      // s, then 0.5 s. The final key's 9 s is deliberately long, so that waiting for it would make
      // the removal test fail.
      item.stepInfos = {{0.f, 0.5f, {0, 0}, Ease::Linear, 0.25f},
                        {1.f, 1.f, {0, 40}, Ease::Linear, 0.5f},
                        {0.f, 2.f, {0, 100}, Ease::Linear, 9.f}};
      root.AddComponent<TweenAlpha>();
      root.AddComponent<TweenScale>();
      root.AddComponent<TweenPosition>().relative = true;
    });
    area->prefabInfos.push_back({UIHudArea::Type::AddPoint, engine.LoadTemplate("Add Point")});
  }
  UIHudItem* Item() const {
    // An object marked for destruction can still be listed as a child, so it is reported as gone
    // here; callers get null both for that and for an empty area.
    SceneObject* child = area->Owner().Child(0);
    return child && !child->IsDestroyPending() ? child->GetComponent<UIHudItem>() : nullptr;
  }

  // Member initialisers run before the constructor body, so the sound already exists when the
  // template refers to it.
  std::shared_ptr<AudioData> sound = Definition(0.2f);
  UIGame* game = nullptr;
  UIHudArea* area = nullptr;
};

TEST_F(UIHudAreaTest, ANumberShowsPlusItsValueAtTheWorldPointAndPlaysItsSound) {
  struct Case {
    int value;
    const char* text;
  };
  // The plus sign is a fixed prefix and not the sign of the value, hence "+ -5" for a negative
  // number and "+ 0" for zero.
  for (const Case c : {Case{25, "+ 25"}, Case{-5, "+ -5"}, Case{0, "+ 0"}}) {
    area->Add(c.value, {1.5f, -2.f}, UIHudArea::Type::AddPoint);
    UIHudItem* item = Item();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text->Text(), c.text);
    EXPECT_EQ(item->Point(), c.value);
    // The old number has to be gone before the next one is added, because Item() looks at the
    // first child.
    engine.Destroy(item->Owner());
    engine.Step();
  }
  // The three items are destroyed by now, yet their sounds still count: one unit for each number
  // added.
  EXPECT_EQ(center->AudioUnits().size(), 3u);
  area->Add(1, {1.5f, -2.f}, UIHudArea::Type::AddPoint);
  const Vec2 expected = game->WorldToCanvas({1.5f, -2.f, 0});
  // Guards the next check: if the expected point were the origin, a number that had never been
  // positioned could pass.
  EXPECT_NE(expected, Vec2());
  EXPECT_EQ(Item()->GetComponent<TweenPosition>()->OriginPos(), Vec3(expected.x, expected.y, 0));
}

TEST_F(UIHudAreaTest, MovesRunOnRealTimeAndTheNumberGoesAfterTheSumOfItsMoves) {
  engine.SetTimeScale(0);  // a paused game does not hold the number back
  area->Add(7, {0, 0}, UIHudArea::Type::AddPoint);
  UIHudItem* item = Item();
  ASSERT_TRUE(item);
  engine.Run(0.25, kStep);
  EXPECT_NEAR(item->GetComponent<CanvasGroup>()->Opacity(), 1.f, 0.01f) << "first move done on real time";
  // Brings the total to 0.75 s less one fixed step, so the number must still exist; the single
  // step after it reaches the sum of the two moves.
  engine.Run(0.75 - 0.25 - kStep, kStep);
  EXPECT_TRUE(Item()) << "still there before the second move has had its time";
  engine.Step(kStep);
  EXPECT_FALSE(Item()) << "gone after 0.25 + 0.5 s; the last key's time is never waited";
}

TEST_F(UIHudAreaTest, ATemplateWithoutTextStillPlaysItsSoundAndMoves) {
  // Clears the reference on the template and leaves the label component in place, so the new
  // number has a label that nobody writes to.
  UIHudItem& bare = *area->prefabInfos[0].prefab->GetComponent<UIHudItem>();
  bare.text = nullptr;
  area->Add(3, {0, 0}, UIHudArea::Type::AddPoint);
  ASSERT_TRUE(Item());
  EXPECT_EQ(Item()->GetComponent<TextLabel>()->Text(), "");
  EXPECT_EQ(center->AudioUnits().size(), 1u);
  engine.Run(0.25, kStep);
  EXPECT_NEAR(Item()->GetComponent<CanvasGroup>()->Opacity(), 1.f, 0.01f);
}

TEST_F(UIHudAreaTest, WithOneKeyOrNoneTheNumberGoesOnItsFirstFrameAfterItsSound) {
  UIHudItem& item = *area->prefabInfos[0].prefab->GetComponent<UIHudItem>();
  // The same template is shrunk twice, so the larger count comes first; growing it again would
  // append default keys. A single key has no successor to move to, so it behaves like an empty
  // list.
  for (size_t keys : {1u, 0u}) {
    item.stepInfos.resize(keys);
    area->Add(3, {0, 0}, UIHudArea::Type::AddPoint);
    // The number does exist right after Add; its removal happens during the following step.
    EXPECT_EQ(area->Owner().ChildCount(), 1u);
    engine.Step();
    EXPECT_EQ(area->Owner().ChildCount(), 0u) << keys << " keys";
  }
  EXPECT_EQ(center->AudioUnits().size(), 2u);
}

TEST_F(UIHudAreaTest, AKindWithoutATemplateShowsNothing) {
  // Covers both ways a template can be missing: no entry for the kind, and an entry whose prefab
  // is null. Neither may leave a child or start a sound.
  area->prefabInfos.clear();
  area->Add(3, {0, 0}, UIHudArea::Type::AddPoint);
  area->prefabInfos.push_back({UIHudArea::Type::AddPoint, nullptr});
  area->Add(3, {0, 0}, UIHudArea::Type::AddPoint);
  EXPECT_EQ(area->Owner().ChildCount(), 0u);
  EXPECT_TRUE(center->AudioUnits().empty());
}

}  // namespace
}  // namespace procession
