/*
 * Checks the fade between two camera shots, first as plain pixel arithmetic in BlendPixels and
 * then as whole frames drawn by a CrossFadeDrawer. The fixture gives each shot a colour of its
 * own, so a pixel tells which shot it came from. A test swaps the active shot, steps the engine so
 * that the camera brain notices the cut, and compares the drawer's frame with plain renders of the
 * same scene. The order matters: a plain render of the old shot has to be taken before the swap.
 */
#include "platform/canvas/cross_fade_drawer.h"

#include <gtest/gtest.h>

#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/canvas/vcam.h"

namespace procession {
namespace {

TEST(BlendPixels, WeighsEveryChannelAndIsExactAtBothEnds) {
  PixelBuffer from(2, 1), into(2, 1);
  from.Set(0, 0, {200, 0, 100, 255});
  from.Set(1, 0, {255, 255, 255, 0});
  into.Set(0, 0, {0, 200, 100, 255});
  into.Set(1, 0, {0, 0, 0, 255});
  struct Case {
    float weight;
    Rgba8 first, second;
  };
  // The weight is the share of the second picture, clamped to 0 to 1, and results round to
  // nearest. At 0.25 the first pixel's red is 200 * 0.75 = 150 and its green 200 * 0.25 = 50; the
  // second pixel's alpha is 255 * 0.25 = 63.75, stored as 64.
  for (const Case& c :
       {Case{0, {200, 0, 100, 255}, {255, 255, 255, 0}}, Case{1, {0, 200, 100, 255}, {0, 0, 0, 255}},
        Case{0.5f, {100, 100, 100, 255}, {128, 128, 128, 128}}, Case{0.25f, {150, 50, 100, 255}, {191, 191, 191, 64}},
        Case{-3, {200, 0, 100, 255}, {255, 255, 255, 0}}, Case{7, {0, 200, 100, 255}, {0, 0, 0, 255}}}) {
    // BlendPixels writes its result over its first argument, so each case works on a copy.
    PixelBuffer blended = into;
    BlendPixels(blended, from, c.weight);
    EXPECT_EQ(blended.At(0, 0), c.first) << c.weight;
    EXPECT_EQ(blended.At(1, 0), c.second) << c.weight;
  }
}

// A red half and a green half of the world, a camera brain between two shots that see one half
// each, and a blue canvas square that does not depend on the camera.
class CrossFadeDrawerTest : public ::testing::Test {
 protected:
  CrossFadeDrawerTest() {
    Half({-10, 0, 0}, {1, 0, 0, 1});
    Half({10, 0, 0}, {0, 1, 0, 1});
    SceneObject& camera = engine.CreateObject("Main Camera");
    auto& cam = camera.AddComponent<Camera>();
    cam.orthographic = true;
    // This is half the view's height. A 108 by 192 frame therefore spans 10.8 units, and the left
    // shot sees x from -15.4 to -4.6, well inside its half, which runs from -20 to 0.
    cam.orthographicSize = 9.6f;
    brain = &camera.AddComponent<CameraBrain>();
    brain->cutFadeSeconds = 0.5f;
    left = &Shot({-10, 0, -10});
    right = &Shot({10, 0, -10});
    // Only the left shot is active when the step below runs, so the brain settles on it and each
    // test starts with no fade under way.
    right->SetActive(false);
    SceneObject& canvas = engine.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    canvas.AddComponent<LayoutRect>();
    SceneObject& square = engine.CreateObject("Square", &canvas);
    square.AddComponent<LayoutRect>().SetSizeDelta({100, 100});
    square.AddComponent<UIImage>().SetColor({0, 0, 1, 1});
    engine.Step(0.01);
  }
  void Half(Vec3 at, Color color) {
    SceneObject& o = engine.CreateObject("Half");
    o.SetLocalPosition(at);
    auto& sprite = o.AddComponent<SpriteRenderer>();
    sprite.size = {20, 40};
    sprite.SetColor(color);
  }
  SceneObject& Shot(Vec3 at) {
    SceneObject& o = engine.CreateObject("Shot");
    o.SetLocalPosition(at);
    o.AddComponent<VirtualCamera>();
    return o;
  }
  // The reference picture: the scene as the renderer alone draws it now, in a new buffer, leaving
  // the fixture's frame untouched.
  PixelBuffer Plain() {
    PixelBuffer p(108, 192);
    renderer.Draw(engine, p);
    return p;
  }

  Engine engine;
  // The options are built by a lambda called on the spot, as the initialiser has to be a single
  // expression. The locator consults no installed fonts, so the pictures do not depend on the
  // machine.
  Renderer renderer{[] {
    RendererOptions o;
    o.fontLocator = [](bool, std::string& searched) {
      searched = "no fonts in this test";
      return std::string();
    };
    return o;
  }()};
  CameraBrain* brain = nullptr;
  SceneObject* left = nullptr;
  SceneObject* right = nullptr;
  CrossFadeDrawer drawer;
  PixelBuffer frame{108, 192};
};

TEST_F(CrossFadeDrawerTest, FramesOfAFadeBlendTheOldShotIntoTheNewAndTheCanvasStaysSharp) {
  const PixelBuffer before = Plain();
  ASSERT_EQ(before.At(5, 5), (Rgba8{255, 0, 0, 255}));
  left->SetActive(false);
  right->SetActive(true);
  // This step makes the cut and starts the fade at weight 0. The next one advances it by 0.25 s of
  // the 0.5 s fade, which gives 0.5.
  engine.Step(0.01);
  engine.Step(0.25);
  ASSERT_TRUE(brain->Fading());
  const float weight = brain->Fading()->weight;
  ASSERT_NEAR(weight, 0.5f, 1e-6f);
  const PixelBuffer after = Plain();
  ASSERT_EQ(after.At(5, 5), (Rgba8{0, 255, 0, 255}));

  EXPECT_TRUE(drawer.Draw(renderer, engine, frame, true));
  EXPECT_TRUE(drawer.Blended());
  PixelBuffer expected = after;
  BlendPixels(expected, before, weight);
  EXPECT_EQ(frame.At(5, 5), (Rgba8{128, 128, 0, 255})) << "half the old red, half the new green";
  // Compares a grid of 28 by 22 pixels against the blend done by hand, and stops at the first that
  // differs.
  for (int y = 0; y < 192; y += 7)
    for (int x = 0; x < 108; x += 5) ASSERT_EQ(frame.At(x, y), expected.At(x, y)) << x << "," << y;
  EXPECT_EQ(frame.At(54, 96), (Rgba8{0, 0, 255, 255})) << "the canvas is the same in both views";
  EXPECT_EQ(brain->Owner().Position(), (Vec3{10, 0, -10})) << "the camera is put back on its shot";

  // Brings the fade to 0.55 s, past its 0.5 s length.
  engine.Step(0.3);
  ASSERT_FALSE(brain->Fading());
  EXPECT_TRUE(drawer.Draw(renderer, engine, frame, true)) << "a blended target is drawn again";
  EXPECT_FALSE(drawer.Blended());
  EXPECT_EQ(frame.At(5, 5), (Rgba8{0, 255, 0, 255}));
  EXPECT_FALSE(drawer.Draw(renderer, engine, frame, true)) << "then only a change is drawn";
}

TEST_F(CrossFadeDrawerTest, WithoutAFadeTheFrameIsTheRenderersOwn) {
  brain->cutFadeSeconds = 0;
  left->SetActive(false);
  right->SetActive(true);
  engine.Step(0.01);
  drawer.Draw(renderer, engine, frame);
  EXPECT_FALSE(drawer.Blended());
  const PixelBuffer plain = Plain();
  EXPECT_EQ(frame.At(5, 5), (Rgba8{0, 255, 0, 255}));
  // Four bytes a pixel: the whole buffer has to match, not just the sampled pixel above.
  EXPECT_TRUE(std::equal(frame.Data(), frame.Data() + 108 * 192 * 4, plain.Data()));
}

}  // namespace
}  // namespace procession
