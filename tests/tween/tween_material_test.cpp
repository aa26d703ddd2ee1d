#include "tween/tween_material.h"

#include <gtest/gtest.h>

#include "platform/canvas/render.h"

namespace procession {
namespace {

class TweenMaterialTest : public ::testing::Test {
 protected:
  TweenMaterialTest() {
    SceneObject& o = engine.CreateObject("mesh");
    renderer = &o.AddComponent<MeshRenderer>();
    swap = &o.AddComponent<TweenMaterial>();
    swap->valueIn = lit;
    swap->valueOut = dark;
  }
  Engine engine;
  MaterialRef lit = std::make_shared<Material>(Material{"lit"});
  MaterialRef dark = std::make_shared<Material>(Material{"dark"});
  MaterialRef other = std::make_shared<Material>(Material{"other"});
  MeshRenderer* renderer;
  TweenMaterial* swap;
};

TEST_F(TweenMaterialTest, StartStateOnTheFirstFrameReplacesAnEarlierWrite) {
  swap->Out();
  EXPECT_EQ(renderer->Material(), nullptr) << "state already false: nothing";
  swap->SetState(true);
  // Set after SetState(true) has assigned lit, so the coming step has an earlier write to take
  // back.
  swap->startState = false;
  engine.Step(0.125);
  EXPECT_FALSE(swap->State());
  EXPECT_EQ(renderer->Material(), dark);
}

TEST_F(TweenMaterialTest, ForceInEndsInWithTheInMaterial) {
  engine.Step(0.125);
  swap->ForceIn();
  EXPECT_TRUE(swap->State());
  EXPECT_EQ(renderer->Material(), lit);
  swap->ForceOut();
  EXPECT_FALSE(swap->State());
  EXPECT_EQ(renderer->Material(), dark);
}

TEST_F(TweenMaterialTest, WritingTheCurrentStateAssignsNothing) {
  engine.Step(0.125);
  // A third material acts as a marker: had either of the next two calls assigned anything, lit
  // would have replaced it.
  renderer->SetMaterial(other);
  swap->SetState(true);
  swap->In();
  EXPECT_EQ(renderer->Material(), other);
  swap->Switch();
  EXPECT_EQ(renderer->Material(), dark);
  swap->Switch();
  EXPECT_EQ(renderer->Material(), lit);
}

TEST(TweenMaterial, WithoutARendererOnlyTheStateChanges) {
  Engine engine;
  SceneObject& o = engine.CreateObject("bare");
  auto& swap = o.AddComponent<TweenMaterial>();
  engine.Step(0.125);
  swap.Out();
  EXPECT_FALSE(swap.State());
  EXPECT_EQ(swap.Renderer(), nullptr);
  auto& renderer = o.AddComponent<MeshRenderer>();
  auto m = std::make_shared<Material>();
  swap.valueIn = m;
  // The renderer was added after an earlier lookup had found none, so this call must search again
  // before it can assign.
  swap.In();
  EXPECT_EQ(swap.Renderer(), &renderer) << "looked up again while absent";
  EXPECT_EQ(renderer.Material(), m);
}

}  // namespace
}  // namespace procession
