#include "tween/tween_mpb.h"

#include <gtest/gtest.h>

#include "platform/canvas/render.h"

namespace procession {
namespace {

class TweenMPBTest : public ::testing::Test {
 protected:
  // Each call builds a new object and points mesh and sprite at its renderers. The build scope
  // holds back the component's creation until the function returns, so type and name are in place
  // before its start-up code runs.
  TweenMPB& Make(TweenMPB::ValueType type) {
    SceneObject& o = engine.CreateObject("shaded");
    mesh = &o.AddComponent<MeshRenderer>();
    sprite = &o.AddComponent<SpriteRenderer>();
    Engine::BuildScope scope(engine);
    auto& mpb = o.AddComponent<TweenMPB>();
    mpb.valueType = type;
    mpb.valueName = "_Glow";
    return mpb;
  }
  Engine engine;
  MeshRenderer* mesh = nullptr;
  SpriteRenderer* sprite = nullptr;
};

TEST_F(TweenMPBTest, FloatWritesTheFirstComponentToBothRenderers) {
  auto& mpb = Make(TweenMPB::ValueType::Float);
  mpb.SetValue({0.5f, 2, 3, 4});
  EXPECT_EQ(mesh->PropertyBlock().GetFloat("_Glow"), 0.5f);
  EXPECT_EQ(sprite->PropertyBlock().GetFloat("_Glow"), 0.5f);
  EXPECT_FALSE(sprite->PropertyBlock().HasColor("_Glow"));
}

TEST_F(TweenMPBTest, ColorAndVectorWriteAllFourComponentsAsAColour) {
  for (auto type : {TweenMPB::ValueType::Color, TweenMPB::ValueType::Vector}) {
    auto& mpb = Make(type);
    mpb.SetValue({0.25f, 0.5f, 0.75f, 1});
    EXPECT_EQ(mesh->PropertyBlock().GetColor("_Glow"), (Color{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(sprite->PropertyBlock().GetColor("_Glow"), (Color{0.25f, 0.5f, 0.75f, 1}));
  }
}

TEST_F(TweenMPBTest, OtherValueTypeLeavesTheBlockButStillHandsItOver) {
  // A value outside the enumerators matches no write, so the component's block stays empty.
  auto& mpb = Make(static_cast<TweenMPB::ValueType>(7));
  mesh->SetPropertyBlock({});
  MaterialPropertyBlock own;
  own.SetFloat("_Other", 1);
  // Put on after the component was created, so this block is not read back; SetValue replaces it
  // and _Other is lost.
  sprite->SetPropertyBlock(own);
  mpb.SetValue({1, 1, 1, 1});
  EXPECT_TRUE(mesh->PropertyBlock().IsEmpty());
  EXPECT_TRUE(sprite->PropertyBlock().IsEmpty()) << "the member's own (empty) block replaced it";
}

TEST_F(TweenMPBTest, BlockStartsFromTheSpriteRenderersOverridesWhenBothHaveSome) {
  SceneObject& o = engine.CreateObject("shaded");
  MaterialPropertyBlock meshBlock, spriteBlock;
  meshBlock.SetFloat("_FromMesh", 1);
  spriteBlock.SetFloat("_FromSprite", 2);
  // Both blocks must be on the renderers before TweenMPB is added, since it takes its starting
  // overrides from them.
  o.AddComponent<MeshRenderer>().SetPropertyBlock(meshBlock);
  o.AddComponent<SpriteRenderer>().SetPropertyBlock(spriteBlock);
  auto& mpb = o.AddComponent<TweenMPB>();
  mpb.valueName = "_Glow";
  mpb.SetValue({3, 0, 0, 0});
  const auto& handed = o.GetComponent<MeshRenderer>()->PropertyBlock();
  EXPECT_FALSE(handed.HasFloat("_FromMesh"));
  EXPECT_EQ(handed.GetFloat("_FromSprite"), 2);
  EXPECT_EQ(handed.GetFloat("_Glow"), 3);
}

TEST_F(TweenMPBTest, EveryComponentIsAnimatedWhateverTheType) {
  auto& mpb = Make(TweenMPB::ValueType::Float);
  mpb.valueIn = {1, 2, 3, 4};
  mpb.timeIn = 0;
  // Keeps a completed In from starting Out, which would move the value away again.
  mpb.triggerOutWhenInComplete = false;
  engine.Step(0.125);
  mpb.In();
  engine.Step(0.125);
  mpb.valueType = TweenMPB::ValueType::Vector;
  mpb.SetValue(mpb.valueIn);
  EXPECT_EQ(sprite->PropertyBlock().GetColor("_Glow"), (Color{1, 2, 3, 4}));
}

}  // namespace
}  // namespace procession
