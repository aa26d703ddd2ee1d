/*
 * Builds small scenes, draws them into a PixelBuffer and compares chosen pixels, or the whole
 * picture, with what geometry and blending must give. At 1080 x 1920 one canvas unit is one pixel,
 * and canvas y runs up while pixel y runs down, so canvas (x, y) is pixel (540 + x, 960 - y). The
 * fixture shares one engine, renderer and frame within a test; several tests that loop over cases
 * build an engine per case so that shapes do not pile up. Whole-picture tests compare bytes with a
 * fresh or a one-thread renderer. The last tests cover the thread setting and PNG files.
 */
#include "platform/canvas/renderer.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <vector>

#include "platform/canvas/outline.h"
#include "platform/canvas/particle_system.h"
#include "platform/canvas/postprocess.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/io/settings.h"
#include "support/audio_fixtures.h"
#include "support/file_size_limit.h"
#include "support/replace_fault.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

// These colours are opaque and at full strength: a pixel that red covers only partly over black is
// a darker red and does not equal kRed, so an exact match means full coverage.
constexpr Rgba8 kBackground{0, 0, 0, 255};
constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kGreen{0, 255, 0, 255};

// A screen-space canvas root in an engine of the test's own.
SceneObject& AddCanvas(Engine& own) {
  SceneObject& canvas = own.CreateObject("Canvas");
  canvas.AddComponent<procession::Canvas>();
  canvas.AddComponent<LayoutRect>();
  return canvas;
}

// A renderer that never looks for a font unless a test gives it a locator.
RendererOptions Options(FontLocator locator = {}) {
  RendererOptions o;
  o.background = kBackground;
  // Bars get a grey of their own, so that a test can tell the strip beside the canvas area from an
  // empty part of the canvas, which shows the black background.
  o.bars = {9, 9, 9, 255};
  // A locator returns a font path or an empty string, and writes into searched the text that the
  // "no font found" message quotes. This default finds nothing, so tests of shapes do not depend
  // on a font.
  o.fontLocator = locator ? std::move(locator) : [](bool, std::string& searched) {
    searched = "nothing (fonts are off in this test)";
    return std::string();
  };
  return o;
}

// gtest builds a new fixture object for each test, so engine, renderer and frame start fresh
// there. Within a test the helpers add to the one engine: shapes accumulate, and a later Draw also
// shows what earlier lines added.
class RendererTest : public ::testing::Test {
 protected:
  // Inside the class the name Canvas means this method, so the component type has to be written
  // procession::Canvas. Canvases given the same sortingOrder draw in scene order.
  SceneObject& Canvas(int sortingOrder = 0) {
    SceneObject& o = engine.CreateObject("Canvas");
    o.AddComponent<procession::Canvas>().sortingOrder = sortingOrder;
    o.AddComponent<LayoutRect>();
    return o;
  }
  // Anchors and pivot keep their defaults, both at the centre, so position is the offset from the
  // middle of the parent's rectangle. At (100, 0) directly in a 1080 x 1920 canvas the middle lies
  // on pixel (640, 960).
  SceneObject& Rect(SceneObject& parent, Vec2 position, Vec2 size) {
    SceneObject& o = engine.CreateObject("Rect", &parent);
    auto& rect = o.AddComponent<LayoutRect>();
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    return o;
  }
  // Siblings draw in the order of these calls, so a test adds last what has to end up on top.
  UIImage& Image(SceneObject& parent, Vec2 position, Vec2 size, Color color) {
    auto& image = Rect(parent, position, size).AddComponent<UIImage>();
    image.SetColor(color);
    return image;
  }
  // Orthographic, 10 units back, looking along +z: 100 pixels a world unit at 1080 x 1920.
  SceneObject& WorldCamera() {
    SceneObject& camera = engine.CreateObject("Camera");
    camera.SetLocalPosition({0, 0, -10});
    auto& cam = camera.AddComponent<Camera>();
    cam.orthographic = true;
    // Half the view's height in world units: 19.2 units over 1920 pixels make 100 pixels a unit,
    // so world (x, y) lands on pixel (540 + 100x, 960 - 100y). At 108 x 192 the same camera gives
    // 10 pixels a unit.
    cam.orthographicSize = 9.6f;
    return camera;
  }
  // Returns the fixture's own buffer, not a copy: the next Draw overwrites it, and a reference
  // kept from an earlier call then shows the new picture. Values needed for a later comparison
  // have to be read out first.
  const PixelBuffer& Draw(int width = 1080, int height = 1920) {
    frame.Resize(width, height);
    renderer.Draw(engine, frame);
    return frame;
  }

  Engine engine;
  // Stays alive from Draw to Draw within a test, so whatever it keeps between frames is exercised
  // too. Its font lookup is off; tests that need visible text make a renderer of their own.
  Renderer renderer{Options()};
  PixelBuffer frame;
};

// Expected corners are pixels with y down, so the bottom-left one has the larger y when the
// rectangle is upright. The stretched case is 1080 - 40 = 1040 wide, from 20 to 1060, with its top
// 10 below the canvas's. The square output scales by 1080 / 1920 = 0.5625, so half of 100 becomes
// 28.125 and the left edge lies at 540 - 28.125 = 511.875.
TEST_F(RendererTest, LayoutRectanglesLandOnThePixelsTheirAnchorsPivotScaleAndRotationGive) {
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, position;
    Vec3 scale, euler;
    int width, height;
    Vec2 bottomLeft, topRight;  // expected pixel corners of the rectangle as authored
  };
  // clang-format off
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {1, 1, 1}, {}, 1080, 1920, {490, 1010}, {590, 910}},
      {"bottom-left anchor and pivot", {0, 0}, {0, 0}, {0, 0}, {200, 100}, {10, 20}, {1, 1, 1}, {}, 1080, 1920, {10, 1900}, {210, 1800}},
      {"stretched along the top", {0, 1}, {1, 1}, {0.5f, 1}, {-40, 60}, {0, -10}, {1, 1, 1}, {}, 1080, 1920, {20, 70}, {1060, 10}},
      {"scaled about the pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {2, 0.5f, 1}, {}, 1080, 1920, {440, 985}, {640, 935}},
      {"turned a quarter anticlockwise", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {1, 1, 1}, {0, 0, 90}, 1080, 1920, {565, 1010}, {515, 910}},
      {"half-size output", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {1, 1, 1}, {}, 540, 960, {245, 505}, {295, 455}},
      {"square output, bars at the sides", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 100}, {0, 0}, {1, 1, 1}, {}, 1080, 1080, {511.875f, 568.125f}, {568.125f, 511.875f}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SceneObject& o = engine.CreateObject("Rect", &Canvas());
    auto& rect = o.AddComponent<LayoutRect>();
    rect.SetAnchors(c.anchorMin, c.anchorMax);
    rect.SetPivot(c.pivot);
    rect.SetSizeDelta(c.sizeDelta);
    rect.SetAnchoredPosition(c.position);
    o.SetLocalScale(c.scale);
    o.SetLocalEulerAngles(c.euler);
    // Index 0 is the bottom-left corner and 2 the top-right one as they were before any turn. A
    // quarter turn of the 100 x 50 rectangle takes (-50, -25) to (25, -50), pixel (565, 1010),
    // which is then to the right of the corner that started at the top right.
    const auto corners = LayoutRectPixelCorners(rect, c.width, c.height);
    EXPECT_NEAR(corners[0].x, c.bottomLeft.x, 1e-3) << c.name;
    EXPECT_NEAR(corners[0].y, c.bottomLeft.y, 1e-3) << c.name;
    EXPECT_NEAR(corners[2].x, c.topRight.x, 1e-3) << c.name;
    EXPECT_NEAR(corners[2].y, c.topRight.y, 1e-3) << c.name;
  }
}

TEST_F(RendererTest, ChildrenArePlacedInTheirParentsRectangleAndTransform) {
  SceneObject& parent = Rect(Canvas(), {100, 0}, {200, 200});
  SceneObject& child = engine.CreateObject("Child", &parent);
  auto& rect = child.AddComponent<LayoutRect>();
  // Anchors and pivot at (1, 1) pin the child's top-right corner to its parent's. The parent
  // covers x 540 to 740 and y 860 to 1060, so the 50 x 50 child covers x 690 to 740 and y 860 to
  // 910.
  rect.SetAnchors({1, 1}, {1, 1});
  rect.SetPivot({1, 1});
  rect.SetSizeDelta({50, 50});
  rect.SetAnchoredPosition({0, 0});
  auto corners = LayoutRectPixelCorners(rect, 1080, 1920);
  EXPECT_NEAR(corners[0].x, 690, 1e-3);
  EXPECT_NEAR(corners[0].y, 910, 1e-3);
  EXPECT_NEAR(corners[2].x, 740, 1e-3);
  EXPECT_NEAR(corners[2].y, 860, 1e-3);
  // Half a turn of the parent about its pivot carries the child to its opposite corner.
  parent.SetLocalEulerAngles({0, 0, 180});
  corners = LayoutRectPixelCorners(rect, 1080, 1920);
  // The shared corner (740, 860) is 100 right of and 100 above the pivot at (640, 960); half a
  // turn puts it 100 left and 100 below, at (540, 1060).
  EXPECT_NEAR(corners[2].x, 540, 1e-3);
  EXPECT_NEAR(corners[2].y, 1060, 1e-3);
}

TEST_F(RendererTest, ImagesFillTheirTurnedRectangleAndNothingElse) {
  SceneObject& canvas = Canvas();
  UIImage& image = Image(canvas, {0, 0}, {100, 50}, {1, 0, 0, 1});
  image.GetSceneObject()->SetLocalEulerAngles({0, 0, 90});
  const PixelBuffer& f = Draw();
  // Turned upright: x from 515 to 565, y from 910 to 1010.
  EXPECT_EQ(f.At(540, 960), kRed);
  // The probes from here on lie just inside or just outside the edges, so an edge that moves by
  // two pixels fails the test.
  EXPECT_EQ(f.At(516, 911), kRed);
  EXPECT_EQ(f.At(564, 1009), kRed);
  EXPECT_EQ(f.At(514, 960), kBackground);
  EXPECT_EQ(f.At(566, 960), kBackground);
  EXPECT_EQ(f.At(540, 909), kBackground);
  EXPECT_EQ(f.At(540, 1011), kBackground);
}

TEST_F(RendererTest, CirclesFillTheEllipseInsideTheirRectangle) {
  Image(Canvas(), {0, 0}, {200, 200}, {1, 0, 0, 1}).shape = UIImage::Shape::Circle;
  const PixelBuffer& f = Draw();
  EXPECT_EQ(f.At(540, 960), kRed);
  // 98 pixels above the centre, within the radius of 100. The next probe is 95 away on both axes:
  // inside the square, but about 134 from the centre and so outside the circle.
  EXPECT_EQ(f.At(540, 862), kRed);         // just inside the top
  EXPECT_EQ(f.At(445, 865), kBackground);  // the rectangle's corner, outside the circle
}

// White over a black background makes the red channel a reading of the total alpha: 0.25 x 255 =
// 63.75 rounds to 64, 0.125 gives 32 and 0.5 gives 128. The third image sits 150 units up, clear
// of the first two, whose top edges are at 50.
TEST_F(RendererTest, CanvasGroupOpacityMultipliesDownTheTree) {
  SceneObject& canvas = Canvas();
  SceneObject& outer = Rect(canvas, {0, 0}, {400, 400});
  outer.AddComponent<CanvasGroup>().SetOpacity(0.5f);
  SceneObject& inner = Rect(outer, {0, 0}, {400, 400});
  inner.AddComponent<CanvasGroup>().SetOpacity(0.5f);
  Image(inner, {-100, 0}, {100, 100}, {1, 1, 1, 1});
  Image(inner, {100, 0}, {100, 100}, {1, 1, 1, 0.5f});
  Image(outer, {0, 150}, {100, 100}, {1, 1, 1, 1});
  const PixelBuffer& f = Draw();
  EXPECT_EQ(f.At(440, 960).r, 64) << "0.5 x 0.5";
  EXPECT_EQ(f.At(640, 960).r, 32) << "0.5 x 0.5 x the image's own alpha";
  EXPECT_EQ(f.At(540, 810).r, 128) << "only the outer group";
}

TEST_F(RendererTest, InactiveObjectsAndDisabledComponentsAreNotDrawn) {
  struct Case {
    const char* name;
    std::function<void(SceneObject& canvas, SceneObject& parent, UIImage& image)> hide;
  };
  // clang-format off
  const Case cases[] = {
      {"inactive object", [](SceneObject&, SceneObject&, UIImage& i) { i.GetSceneObject()->SetActive(false); }},
      {"inactive parent", [](SceneObject&, SceneObject& p, UIImage&) { p.SetActive(false); }},
      {"inactive canvas", [](SceneObject& c, SceneObject&, UIImage&) { c.SetActive(false); }},
      {"disabled image", [](SceneObject&, SceneObject&, UIImage& i) { i.SetEnabled(false); }},
      {"disabled canvas", [](SceneObject& c, SceneObject&, UIImage&) { c.GetComponent<procession::Canvas>()->SetEnabled(false); }},
      {"transparent group", [](SceneObject&, SceneObject& p, UIImage&) { p.AddComponent<CanvasGroup>().SetOpacity(0); }},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The engine is new for each case while the fixture's renderer is shared, so a hidden image
    // must also not reappear from anything the renderer kept of an earlier scene.
    Engine own;
    SceneObject& canvas = AddCanvas(own);
    SceneObject& parent = own.CreateObject("Parent", &canvas);
    parent.AddComponent<LayoutRect>();
    SceneObject& o = own.CreateObject("Image", &parent);
    o.AddComponent<LayoutRect>().SetSizeDelta({200, 200});
    UIImage& image = o.AddComponent<UIImage>();
    image.SetColor({1, 0, 0, 1});
    // Runs once the scene is complete, so a case can switch off or add something at any of the
    // three levels: canvas, parent or image.
    c.hide(canvas, parent, image);
    PixelBuffer f(1080, 1920);
    renderer.Draw(own, f);
    EXPECT_EQ(f.At(540, 960), kBackground) << c.name;
  }
}

TEST_F(RendererTest, ChildrenDrawOverTheirParentAndLaterSiblingsOverEarlierOnes) {
  SceneObject& canvas = Canvas();
  UIImage& parent = Image(canvas, {0, 0}, {400, 400}, {1, 0, 0, 1});
  Image(*parent.GetSceneObject(), {0, 0}, {100, 100}, {0, 1, 0, 1});
  Image(canvas, {300, 0}, {200, 200}, {1, 0, 0, 1});
  Image(canvas, {300, 0}, {100, 100}, {0, 1, 0, 1});
  const PixelBuffer& f = Draw();
  // The centre lies in parent and child alike. The next probe, 160 above the centre, is inside the
  // parent's 400 square but outside the child's 100 square, which shows that the parent was drawn
  // as well.
  EXPECT_EQ(f.At(540, 960), kGreen);
  EXPECT_EQ(f.At(540, 800), kRed);
  EXPECT_EQ(f.At(840, 960), kGreen);
  EXPECT_EQ(f.At(840 + 80, 960), kRed);
}

TEST_F(RendererTest, CanvasesDrawBySortingOrderThenSceneOrderOverTheWorld) {
  WorldCamera();
  SceneObject& sprite = engine.CreateObject("Sprite");
  sprite.AddComponent<SpriteRenderer>().size = {20, 40};  // covers the whole view
  // The two images at each place have the same size, so just the one drawn last is visible and red
  // there means a wrong order. The pair at x -200 sets sortingOrder against creation order; the
  // pair at x 200 has equal orders.
  Image(Canvas(2), {-200, 0}, {100, 100}, {0, 1, 0, 1});  // first in scene, drawn last
  Image(Canvas(1), {-200, 0}, {100, 100}, {1, 0, 0, 1});
  Image(Canvas(0), {200, 0}, {100, 100}, {1, 0, 0, 1});
  Image(Canvas(0), {200, 0}, {100, 100}, {0, 1, 0, 1});  // same order, later in scene: on top
  const PixelBuffer& f = Draw();
  EXPECT_EQ(f.At(340, 960), kGreen);
  EXPECT_EQ(f.At(740, 960), kGreen);
  EXPECT_EQ(f.At(540, 300), (Rgba8{255, 255, 255, 255})) << "the sprite beneath the canvases";
}

TEST_F(RendererTest, FilledImagesShowTheirFillAmount) {
  struct Case {
    UIImage::FillMethod method;
    float amount;
    Vec2 filled, empty;  // canvas points of a 400 x 400 image at the centre
  };
  // clang-format off
  const Case cases[] = {
      {UIImage::FillMethod::Horizontal, 0.25f, {-150, 0}, {-40, 0}},
      {UIImage::FillMethod::Vertical, 0.5f, {0, -50}, {0, 50}},
      {UIImage::FillMethod::Radial, 0.25f, {100, 100}, {-100, 100}},
      {UIImage::FillMethod::Radial, 0.25f, {100, 100}, {100, -100}},
      {UIImage::FillMethod::Radial, 0.75f, {-100, -100}, {-100, 100}},
  };
  // clang-format on
  for (const Case& c : cases) {
    Engine own;
    SceneObject& canvas = AddCanvas(own);
    SceneObject& o = own.CreateObject("Image", &canvas);
    o.AddComponent<LayoutRect>().SetSizeDelta({400, 400});
    UIImage& image = o.AddComponent<UIImage>();
    image.SetColor({1, 0, 0, 1});
    image.type = UIImage::Type::Filled;
    image.fillMethod = c.method;
    image.SetFillAmount(c.amount);
    PixelBuffer f(1080, 1920);
    renderer.Draw(own, f);
    EXPECT_EQ(f.At(540 + c.filled.x, 960 - c.filled.y), kRed) << static_cast<int>(c.method) << " " << c.amount;
    EXPECT_EQ(f.At(540 + c.empty.x, 960 - c.empty.y), kBackground) << static_cast<int>(c.method) << " " << c.amount;
  }
}

TEST_F(RendererTest, SlidersShowTheirValueThroughTheirFillRectangle) {
  SceneObject& slider = Rect(Canvas(), {0, 0}, {400, 40});
  SceneObject& fill = engine.CreateObject("Fill", &slider);
  auto& rect = fill.AddComponent<LayoutRect>();
  rect.SetAnchors({0, 0}, {1, 1});
  rect.SetSizeDelta({0, 0});
  fill.AddComponent<UIImage>().SetColor({1, 0, 0, 1});
  auto& s = slider.AddComponent<Slider>();
  s.fillRect = Ref<LayoutRect>(&rect);
  // The fill's anchors span the slider and its size delta is zero, so its extent follows the
  // anchors alone. At 0.5 the fill runs from pixel 340 to 540: 350 is red and 550 is not.
  s.SetValue(0.5f);
  const PixelBuffer& f = Draw();
  EXPECT_EQ(f.At(540 - 190, 960), kRed);
  EXPECT_EQ(f.At(540 + 10, 960), kBackground);
}

// On an output of another shape than the canvas, the world fills all of it while the canvases
// keep their centred area; without a camera the bars stay.
TEST_F(RendererTest, TheWorldFillsTheWholeOutputBesideTheCanvasArea) {
  SceneObject& camera = WorldCamera();
  SceneObject& sprite = engine.CreateObject("Sprite");
  sprite.AddComponent<SpriteRenderer>().SetColor({1, 0, 0, 1});
  // At 1920 x 1080 the camera's 19.2 units of height give 56.25 pixels a unit, so the output shows
  // about 34.1 units across. A sprite 60 wide covers that with room to spare.
  sprite.GetComponent<SpriteRenderer>()->size = {60, 40};
  Image(Canvas(), {0, 0}, {1080, 1920}, {0, 1, 0, 1});
  // 1920 x 1080: the canvas area is 607.5 pixels wide in the middle.
  const PixelBuffer& f = Draw(1920, 1080);
  EXPECT_EQ(f.At(960, 540), kGreen);
  EXPECT_EQ(f.At(100, 540), kRed) << "the world beside the canvas area";
  EXPECT_EQ(f.At(1900, 20), kRed);
  // The next Draw reuses the buffer behind f, so the checks on f have to come before this change.
  camera.SetActive(false);
  EXPECT_EQ(Draw(1920, 1080).At(100, 540), (Rgba8{9, 9, 9, 255})) << "no world: bars";
}

// A band marked beyond the canvas reaches the screen's edges over the world, children and all;
// everything else is still cut at the canvas's area.
TEST_F(RendererTest, ABandBeyondTheCanvasReachesTheEdgesOfAWiderOutput) {
  WorldCamera();
  SceneObject& sprite = engine.CreateObject("Sprite");
  sprite.AddComponent<SpriteRenderer>().SetColor({1, 0, 0, 1});
  sprite.GetComponent<SpriteRenderer>()->size = {60, 40};
  SceneObject& canvas = Canvas();
  UIImage& band = Image(canvas, {0, 600}, {8000, 200}, {0, 1, 0, 1});
  UIImage& inside = Image(band.Owner(), {0, 0}, {8000, 100}, {0, 0, 1, 1});
  Image(canvas, {0, -600}, {8000, 200}, {0, 1, 0, 1});  // not marked
  band.GetComponent<LayoutRect>()->beyondCanvas = true;
  // 1920 x 1080: the canvas is 607.5 pixels wide in the middle, 0.5625 pixels a unit.
  const PixelBuffer& f = Draw(1920, 1080);
  // The band is 112.5 pixels high around row 202.5, about rows 146 to 259, and its child 56.25
  // high, about 174 to 231. Adding 40 gives row 242, which is in the band but below the child, so
  // the two can be probed apart.
  const int bandY = static_cast<int>(540 - 600 * 0.5625 + 40);
  const int insideY = static_cast<int>(540 - 600 * 0.5625);
  const int plainY = static_cast<int>(540 + 600 * 0.5625);
  EXPECT_EQ(f.At(10, bandY), kGreen) << "the band at the screen's left edge";
  EXPECT_EQ(f.At(1910, bandY), kGreen);
  EXPECT_EQ(f.At(10, insideY), (Rgba8{0, 0, 255, 255})) << "its child too";
  EXPECT_EQ(f.At(10, plainY), kRed) << "an unmarked element stops at the canvas's area";
  EXPECT_EQ(f.At(960, plainY), kGreen);
  inside.GetComponent<LayoutRect>()->beyondCanvas = true;  // marked twice: drawn once
  EXPECT_EQ(Draw(1920, 1080).At(10, insideY), (Rgba8{0, 0, 255, 255}));
}

// The outline of a label is its glyphs in the outline colour around it, beneath the text.
TEST_F(RendererTest, OutlinedTextHasARimOfTheOutlineColourAroundItsGlyphs) {
  Renderer system;  // the shipped font
  SceneObject& label = Rect(Canvas(), {0, 0}, {800, 200});
  auto& text = label.AddComponent<TextLabel>();
  text.SetText("HHHH");
  text.SetFontSize(120);
  text.SetColor({0, 1, 0, 1});
  // Counts exact matches in the 200 rows of the label's rectangle. Pixels blended at a glyph's
  // edge match neither colour and are left out, which is why the checks on the counts use bounds.
  auto count = [&](const PixelBuffer& f, Rgba8 colour) {
    int n = 0;
    for (int y = 860; y < 1060; ++y)
      for (int x = 0; x < 1080; ++x) n += f.At(x, y) == colour;
    return n;
  };
  PixelBuffer plain(1080, 1920);
  system.Draw(engine, plain);
  // Without the effect the picture holds no pure red, so red counted later can come only from the
  // outline.
  ASSERT_EQ(count(plain, kRed), 0);
  OutlineEffect& outline = label.AddComponent<OutlineEffect>();
  outline.color = {1, 0, 0, 1};
  outline.SetWidth(6);
  PixelBuffer f(1080, 1920);
  system.Draw(engine, f);
  EXPECT_GT(count(f, kRed), 1000) << "a rim around the glyphs";
  EXPECT_GT(count(f, kGreen), count(plain, kGreen) / 2) << "the glyphs are drawn over their outline";
  outline.SetEnabled(false);
  // Draws into the buffer that still holds the outlined picture, so red left over from that frame
  // would fail the check as well.
  system.Draw(engine, f);
  EXPECT_EQ(count(f, kRed), 0) << "a disabled outline draws nothing";
}

TEST_F(RendererTest, SpritesAndMeshesAreDrawnThroughTheFirstActiveCamera) {
  SceneObject& camera = WorldCamera();

  SceneObject& plain = engine.CreateObject("Plain");
  plain.SetLocalPosition({-3, 0, 0});
  plain.AddComponent<SpriteRenderer>().SetColor({1, 0, 0, 1});
  SceneObject& tinted = engine.CreateObject("Tinted");
  tinted.SetLocalPosition({-1, 0, 0});
  auto& sprite = tinted.AddComponent<SpriteRenderer>();
  sprite.SetColor({1, 1, 0, 1});
  // One cyan block serves both kinds to show their different rules. On the sprite it multiplies:
  // {1, 1, 0} times {0, 1, 1} leaves green. On the mesh it takes the place of the material's red,
  // so the mesh comes out cyan.
  MaterialPropertyBlock tint;
  tint.SetColor(kColorProperty, {0, 1, 1, 1});
  sprite.SetPropertyBlock(tint);
  SceneObject& mesh = engine.CreateObject("Mesh");
  mesh.SetLocalPosition({1, 0, 0});
  mesh.AddComponent<MeshRenderer>().SetMaterial(std::make_shared<Material>(Material{"red", {1, 0, 0, 1}}));
  SceneObject& overridden = engine.CreateObject("Overridden");
  overridden.SetLocalPosition({3, 0, 0});
  auto& mesh2 = overridden.AddComponent<MeshRenderer>();
  mesh2.SetMaterial(std::make_shared<Material>(Material{"red", {1, 0, 0, 1}}));
  mesh2.SetPropertyBlock(tint);

  // World x -3, -1, 1 and 3 land on pixel columns 240, 440, 640 and 840. Column 340 is midway
  // between the two sprites and must stay empty.
  const PixelBuffer& f = Draw();
  EXPECT_EQ(f.At(240, 960), kRed);
  EXPECT_EQ(f.At(440, 960), kGreen) << "the block's colour multiplies the sprite's";
  EXPECT_EQ(f.At(640, 960), kRed) << "the material's colour";
  EXPECT_EQ(f.At(840, 960), (Rgba8{0, 255, 255, 255})) << "the block's colour replaces the material's";
  EXPECT_EQ(f.At(340, 960), kBackground);

  camera.SetActive(false);
  EXPECT_EQ(Draw().At(240, 960), kBackground) << "no active camera, no world";
}

TEST_F(RendererTest, ParticlesAreDiscsThatFadeInTheCanvasAndInTheWorld) {
  SceneObject& canvas = Canvas();
  SceneObject& source = Rect(canvas, {-200, 0}, {10, 10});
  source.SetLocalScale({2, 2, 1});
  auto& sparks = source.AddComponent<ParticleSystem>();
  // Zero speed keeps the particle at its emitter, and equal ends in the size, lifetime and colour
  // ranges leave nothing to chance, so the pixels can be worked out beforehand.
  sparks.startSpeed = {0, 0};
  sparks.startSize = {40, 40};
  sparks.startLifetime = {1, 1};
  sparks.startColorMin = sparks.startColorMax = {1, 0, 0, 1};
  sparks.Emit(1);

  WorldCamera();
  auto& world = engine.CreateObject("World sparks").AddComponent<ParticleSystem>();
  world.Owner().SetLocalPosition({2, 0, 0});
  world.startSpeed = {0, 0};
  world.startSize = {0.4f, 0.4f};
  world.startLifetime = {1, 1};
  world.startColorMin = world.startColorMax = {0, 1, 0, 1};
  world.Emit(1);

  // In the canvas 40 units scaled by 2 make a disc of radius 40 pixels: 36 is inside, 44 outside,
  // and (30, 30) is 42.4 from the centre, also outside. In the world 0.4 units at 100 pixels a
  // unit make a radius of 20, so 24 is outside.
  const PixelBuffer& f = Draw();
  EXPECT_EQ(f.At(340, 960), kRed) << "at the centre, in the element's placement";
  EXPECT_EQ(f.At(340 + 36, 960), kRed) << "40 units wide, scaled by 2";
  EXPECT_EQ(f.At(340 + 44, 960), kBackground);
  EXPECT_EQ(f.At(340 + 30, 960 - 30), kBackground) << "a disc, not a square";
  EXPECT_EQ(f.At(740, 960), kGreen) << "world particles through the camera";
  EXPECT_EQ(f.At(740 + 24, 960), kBackground);

  engine.Run(0.5);
  // Copied by value because the Draw two lines down overwrites the frame. At half alpha red over
  // black gives 127.5, hence 128 with a little tolerance for the time steps and rounding.
  const Rgba8 faded = Draw().At(340, 960);
  EXPECT_NEAR(faded.r, 128, 2) << "half its life: half its alpha";
  EXPECT_NEAR(Draw().At(740, 960).g, 128, 2);
}

TEST_F(RendererTest, CapsulesAreRoundedLimbsOverTheirOutline) {
  WorldCamera();
  SceneObject& limb = engine.CreateObject("Limb");
  limb.SetLocalPosition({0, -1, 0});
  auto& capsule = limb.AddComponent<CapsuleRenderer>();
  capsule.length = 2;
  capsule.radius = 0.5f;
  capsule.color = {1, 0, 0, 1};
  capsule.outlineColor = {0, 1, 0, 1};
  capsule.outlineWidth = 0.1f;

  // The limb runs from (540, 1060) up to (540, 860) in pixels, 50 pixels either side.
  const PixelBuffer& f = Draw();
  // The radius is 50 pixels and the outline reaches 10 further: 45 from the axis is red, 55 green
  // and 65 empty. Around the far end the same distances hold in a circle, and (48, 48) is about 68
  // from it, so a square end would be caught.
  EXPECT_EQ(f.At(540, 960), kRed);
  EXPECT_EQ(f.At(540 + 45, 960), kRed);
  EXPECT_EQ(f.At(540 + 55, 960), kGreen) << "the outline around it";
  EXPECT_EQ(f.At(540 + 65, 960), kBackground);
  EXPECT_EQ(f.At(540, 860 - 45), kRed) << "a round cap over the far end";
  EXPECT_EQ(f.At(540 + 48, 860 - 48), kBackground) << "rounded, not square";
  EXPECT_EQ(f.At(540, 1060 + 55), kGreen);

  // The limb starts at its object's position and does not lie centred on it. Turning about that
  // end lays it from (540, 1060) to (740, 1060), and pixel (540, 960), red before, becomes empty.
  limb.SetLocalEulerAngles({0, 0, -90});  // now it points along +x
  const PixelBuffer& turned = Draw();
  EXPECT_EQ(turned.At(540 + 150, 1060), kRed);
  EXPECT_EQ(turned.At(540, 960), kBackground);
}

TEST_F(RendererTest, LightsGlowSoftlyOutToTheirRangeByTheirIntensity) {
  WorldCamera();
  auto& light = engine.CreateObject("Lamp").AddComponent<Light>();
  light.color = {1, 1, 1, 1};
  light.range = 2;  // 200 pixels
  light.SetIntensity(1);

  const PixelBuffer& f = Draw();
  // Read into integers now because the later Draw calls overwrite f. With a range of 200 pixels,
  // column 640 is half way out, 735 is 195 out and still within range, and 750 is 210 out and
  // beyond it.
  const int centre = f.At(540, 960).r, half = f.At(640, 960).r, edge = f.At(735, 960).r;
  EXPECT_GT(centre, 180);
  EXPECT_GT(centre, half);
  EXPECT_GT(half, edge);
  EXPECT_GT(half, 0);
  EXPECT_EQ(f.At(750, 960), kBackground) << "nothing beyond the range";

  light.SetIntensity(0.5f);
  EXPECT_NEAR(Draw().At(540, 960).r, centre / 2, 2) << "half the intensity, half the glow";
  light.SetIntensity(0);
  EXPECT_EQ(Draw().At(540, 960), kBackground);
  // Full intensity is restored first, so the last check depends on the disabled component and not
  // on the zero intensity set before.
  light.SetIntensity(1);
  light.SetEnabled(false);
  EXPECT_EQ(Draw().At(540, 960), kBackground);
}

// Pixel bounds of a glow far beyond what an int holds are cut to the picture before they are counted.
TEST_F(RendererTest, LightsReachingFarBeyondThePictureGlowOnlyOverIt) {
  WorldCamera();  // 10 pixels a unit at 108 x 192
  auto& light = engine.CreateObject("Lamp").AddComponent<Light>();
  light.color = {1, 1, 1, 1};
  light.SetIntensity(1);
  // At 10 pixels a unit the glow's radius is 1e10 pixels, above the 2147483647 an int can hold.
  // Converting the bounds before cutting them to the picture would be undefined behaviour.
  light.range = 1e9f;
  const PixelBuffer& wide = Draw(108, 192);
  // With a radius that large the two corners and the middle are equally near the centre of the
  // glow, so they share one value: 0.85 x 255 = 216.75, cut down to 216.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{54, 96}, std::pair{107, 191}})
    EXPECT_EQ(static_cast<int>(wide.At(x, y).r), static_cast<int>(0.85f * 255))  // the strongest glow
        << "the whole picture lies at the glow's centre, " << x << "," << y;
  // Now the range is ordinary but the centre is 1e10 pixels off to the lower right, so the bounds
  // lie wholly outside the picture and nothing may be left of them after the cut.
  light.range = 2;
  light.Owner().SetLocalPosition({1e9f, -1e9f, 0});
  const PixelBuffer& far = Draw(108, 192);
  EXPECT_EQ(far.At(0, 0), kBackground);
  EXPECT_EQ(far.At(107, 191), kBackground);
}

// A white canvas over the whole picture makes any darkening visible. With weight 0 the full
// vignette must change nothing; with weight 1 the corner falls below 40 while the centre keeps
// more than 250.
TEST_F(RendererTest, GlobalVolumesDarkenTheEdgesByTheirWeight) {
  Image(Canvas(), {0, 0}, {1080, 1920}, {1, 1, 1, 1});
  SceneObject& o = engine.CreateObject("Volume");
  auto& volume = o.AddComponent<PostProcessVolume>();
  volume.vignette = 1;
  volume.SetWeight(0);
  EXPECT_EQ(Draw(108, 192).At(0, 0).r, 255);
  volume.SetWeight(1);
  const PixelBuffer& f = Draw(108, 192);
  EXPECT_LT(f.At(0, 0).r, 40);
  EXPECT_GT(f.At(54, 96).r, 250);
}

TEST_F(RendererTest, ValuesThatAreNotNumbersDrawNothingAndHarmNothing) {
  // Comparisons with NaN are false, so a plain test such as "below 0 or above the limit" lets it
  // through. Infinity passes any "greater than 0" test and can turn into NaN when it is multiplied
  // by zero.
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void(SceneObject& canvas, UIImage& image)> spoil;
  };
  // clang-format off
  const Case cases[] = {
      {"colour", [&](SceneObject&, UIImage& i) { i.SetColor({nan, nan, nan, nan}); }},
      {"position", [&](SceneObject&, UIImage& i) { i.GetSceneObject()->SetLocalPosition({nan, 0, 0}); }},
      {"scale", [&](SceneObject&, UIImage& i) { i.GetSceneObject()->SetLocalScale({inf, inf, 1}); }},
      {"size", [&](SceneObject&, UIImage& i) { i.GetComponent<LayoutRect>()->SetSizeDelta({nan, inf}); }},
      {"opacity", [&](SceneObject& c, UIImage&) { c.AddComponent<CanvasGroup>().SetOpacity(nan); }},
      {"reference size", [&](SceneObject& c, UIImage&) { c.GetComponent<procession::Canvas>()->referenceSize = {nan, 0}; }},
      {"fill", [&](SceneObject&, UIImage& i) {
         i.type = UIImage::Type::Filled;
         i.fillMethod = UIImage::FillMethod::Radial;
         i.SetFillAmount(nan);
       }},
  };
  // clang-format on
  for (const Case& c : cases) {
    Engine own;
    SceneObject& canvas = AddCanvas(own);
    SceneObject& o = own.CreateObject("Image", &canvas);
    o.AddComponent<LayoutRect>().SetSizeDelta({200, 200});
    UIImage& image = o.AddComponent<UIImage>();
    image.SetColor({1, 0, 0, 1});
    c.spoil(canvas, image);
    // The volume is spoiled in every case, so post-processing with a NaN weight and an infinite
    // vignette runs over each of the spoiled images as well.
    SceneObject& volume = own.CreateObject("Volume");
    auto& v = volume.AddComponent<PostProcessVolume>();
    v.SetWeight(nan);
    v.vignette = inf;
    v.chromaticAberration = nan;
    PixelBuffer f(108, 192);
    renderer.Draw(own, f);
    // Asks only that the centre is not the image's plain red; which other colour shows there is
    // left open.
    EXPECT_NE(f.At(54, 96), kRed) << c.name;
  }
}

TEST_F(RendererTest, CapsulesAndLightsThatAreNotNumbersDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    std::function<void(CapsuleRenderer&, Light&)> spoil;
  };
  // clang-format off
  const Case cases[] = {
      {"radius", [&](CapsuleRenderer& c, Light& l) { c.radius = nan; l.SetIntensity(0); }},
      {"length", [&](CapsuleRenderer& c, Light& l) { c.length = inf; l.SetIntensity(0); }},
      {"capsule place", [&](CapsuleRenderer& c, Light& l) { c.Owner().SetLocalPosition({nan, 0, 0}); l.SetIntensity(0); }},
      {"intensity", [&](CapsuleRenderer& c, Light& l) { c.SetEnabled(false); l.SetIntensity(nan); }},
      {"range", [&](CapsuleRenderer& c, Light& l) { c.SetEnabled(false); l.range = nan; }},
      {"light place", [&](CapsuleRenderer& c, Light& l) { c.SetEnabled(false); l.Owner().SetLocalPosition({0, inf, 0}); }},
  };
  // clang-format on
  for (const Case& c : cases) {
    Engine own;
    SceneObject& camera = own.CreateObject("Camera");
    camera.SetLocalPosition({0, 0, -10});
    camera.AddComponent<Camera>().orthographic = true;
    auto& capsule = own.CreateObject("Limb").AddComponent<CapsuleRenderer>();
    capsule.color = {1, 0, 0, 1};
    auto& light = own.CreateObject("Lamp").AddComponent<Light>();
    // Each case also silences the component it is not about, by zero intensity or by disabling the
    // capsule. Both sit at the origin, so otherwise the healthy one would colour the centre pixel
    // and hide the result.
    c.spoil(capsule, light);
    PixelBuffer f(108, 192);
    renderer.Draw(own, f);
    EXPECT_EQ(f.At(54, 96), kBackground) << c.name;
  }
}

TEST_F(RendererTest, MissingFontSaysWhatWasSearchedOnceAndSkipsOnlyText) {
  LogCapture log;
  // The one label is not bold, so the message must carry the "regular" wording. The text written
  // to searched comes back word for word in the log, which shows that the renderer passes on the
  // locator's own account.
  Renderer own(Options([](bool bold, std::string& searched) {
    searched = std::string("the test's 'Nothing Sans' (") + (bold ? "bold" : "regular") + ")";
    return std::string();
  }));
  SceneObject& canvas = Canvas();
  Image(canvas, {0, 0}, {100, 100}, {1, 0, 0, 1});
  SceneObject& label = Rect(canvas, {0, 300}, {600, 100});
  label.AddComponent<TextLabel>().SetText("Hello");
  PixelBuffer f(1080, 1920);
  own.Draw(engine, f);
  // A second frame with the same renderer: the error count must stay at one, so a missing font
  // does not fill the log frame by frame.
  own.Draw(engine, f);
  EXPECT_TRUE(own.TextUnavailable());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(log.Contains("no font found, searched the test's 'Nothing Sans' (regular)"));
  EXPECT_EQ(f.At(540, 960), kRed) << "images are still drawn";

  LogCapture unreadable;
  // Here the locator does return a path, so the failure comes when the file is opened, and the
  // message names that file instead of what was searched.
  Renderer broken(Options([](bool, std::string&) { return std::string("/no/such/font.ttf"); }));
  broken.Draw(engine, f);
  EXPECT_TRUE(broken.TextUnavailable());
  EXPECT_TRUE(unreadable.Contains("cannot open font file '/no/such/font.ttf'"));

  // A file that is there but holds no font: said once, and the frame is still drawn.
  const fs::path junk = fs::path(::testing::TempDir()) / "renderer_test_not_a_font.ttf";
  {
    std::FILE* file = std::fopen(junk.string().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("this is not a font", file);
    // Closing the file inside this block flushes its contents before the renderer below tries to
    // read them as a font.
    std::fclose(file);
  }
  LogCapture notFont;
  Renderer wrong(Options([&](bool, std::string&) { return junk.string(); }));
  wrong.Draw(engine, f);
  wrong.Draw(engine, f);
  EXPECT_TRUE(wrong.TextUnavailable());
  EXPECT_EQ(notFont.Count(LogLevel::Error), 1u);
  EXPECT_TRUE(notFont.Contains("cannot open font file '" + junk.string() + "' (not a scalable font FreeType reads"));
  EXPECT_EQ(f.At(540, 960), kRed);
  fs::remove(junk);
}

// The build ships the face in its generated assets; the renderer finds it there by itself.
TEST(ShippedFontTest, BothWeightsAreFoundInTheAssets) {
  for (bool bold : {false, true}) {
    std::string searched;
    const std::string path = LocateShippedFont(bold, searched);
    // An empty path would make the checks below meaningless, so the test stops here and prints
    // where the lookup searched.
    ASSERT_FALSE(path.empty()) << searched;
    EXPECT_EQ(fs::path(path).filename(), bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf");
    EXPECT_TRUE(fs::is_regular_file(fs::path(path).parent_path() / "DejaVu-LICENSE.txt"))
        << "the licence ships beside it";
  }
}

// Without a bold face a bold label is the regular face thickened: drawn, and heavier than regular.
TEST_F(RendererTest, BoldWithoutABoldFaceThickensTheRegularOne) {
  // Indexed by the bool: element 0 sums the regular label and element 1 the bold one.
  int ink[2] = {};
  for (bool bold : {false, true}) {
    Engine own;
    SceneObject& o = own.CreateObject("Label", &AddCanvas(own));
    o.AddComponent<LayoutRect>().SetSizeDelta({800, 200});
    auto& text = o.AddComponent<TextLabel>();
    text.SetText("Procession");
    text.SetFontSize(100);
    text.bold = bold;
    Renderer regularOnly(Options([](bool wantBold, std::string& searched) {
      // The regular face is found but the bold one is not. The renderer has to fall back on what
      // it has, so TextUnavailable stays false although one lookup came back empty.
      if (!wantBold) return LocateShippedFont(false, searched);
      searched = "no bold face (this test)";
      return std::string();
    }));
    PixelBuffer f(1080, 1920);
    regularOnly.Draw(own, f);
    EXPECT_FALSE(regularOnly.TextUnavailable());
    // The sum of the green channel over the black background measures ink, partly covered edge
    // pixels included. Its upper bound, 255 x 1080 x 1920 = 528768000, fits an int.
    for (int y = 0; y < 1920; ++y)
      for (int x = 0; x < 1080; ++x) ink[bold] += f.At(x, y).g;
  }
  EXPECT_GT(ink[0], 0);
  EXPECT_GT(ink[1], ink[0] * 1.15) << "the thickened face covers clearly more";
}

// Lines break after a space when the next word would overflow the rectangle, and always at a new
// line; the rows of ink show how many lines were set.
TEST_F(RendererTest, TextWrapsAtSpacesToItsRectangleAndAtNewLines) {
  struct Case {
    const char* text;
    float width;  // canvas units; "HH" is about 150 at size 100, "HH HH" about 330
    int lines;
  };
  const Case cases[] = {
      {"HH HH", 900, 1},  {"HH HH", 250, 2},    {"HH HH HH", 250, 3},
      {"HH\nHH", 900, 2}, {"HHHHHHHH", 250, 3},  // no space: cut inside the word, three letters a line
  };
  for (const Case& c : cases) {
    Engine own;
    SceneObject& canvas = AddCanvas(own);
    SceneObject& o = own.CreateObject("Label", &canvas);
    // The height of 1200 leaves room for three lines at size 100, so the width alone decides where
    // lines break. Eight letters with three to a line give 3 + 3 + 2, again three lines.
    o.AddComponent<LayoutRect>().SetSizeDelta({c.width, 1200});
    auto& text = o.AddComponent<TextLabel>();
    std::string s = c.text;
    for (size_t at; (at = s.find("\\n")) != std::string::npos;) s.replace(at, 2, "\n");
    text.SetText(s);
    text.SetFontSize(100);
    Renderer shipped;
    PixelBuffer f(1080, 1920);
    shipped.Draw(own, f);
    // Counts runs of consecutive rows that hold ink. The upright stems of an H reach from its top
    // to its bottom, so a text line forms one unbroken run, and the empty rows between lines
    // separate the runs.
    int runs = 0;
    bool inked = false;
    for (int y = 0; y < 1920; ++y) {
      bool row = false;
      for (int x = 0; x < 1080 && !row; ++x) row = f.At(x, y).g > 128;
      // A line is counted on its first inked row only, when the row above had no ink; the further
      // rows of the same glyphs add nothing.
      runs += row && !inked;
      inked = row;
    }
    EXPECT_EQ(runs, c.lines) << c.text << " in " << c.width;
  }
}

TEST_F(RendererTest, TextIsDrawnInTheLabelsColourWithTheShippedFont) {
  Renderer system;  // the shipped font
  SceneObject& label = Rect(Canvas(), {0, 0}, {800, 200});
  auto& text = label.AddComponent<TextLabel>();
  text.SetText("HHHH");
  text.SetFontSize(120);
  text.SetColor({0, 1, 0, 1});
  PixelBuffer f(1080, 1920);
  system.Draw(engine, f);
  // left and right start at the opposite ends, so the first green pixel sets them both. Their
  // middle is compared with column 540 with a tolerance of 20, since the glyphs need not fill
  // their advance evenly on both sides.
  int green = 0, left = 1080, right = 0;
  for (int y = 860; y < 1060; ++y)
    for (int x = 0; x < 1080; ++x)
      if (f.At(x, y) == kGreen) {
        ++green;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_GT(green, 1000);
  EXPECT_NEAR((left + right) / 2.0, 540, 20) << "centred in its rectangle";
  EXPECT_FALSE(system.TextUnavailable());
}

// Upright labels are copied texel for texel and turned ones resampled: both keep the label's
// alignment in its rectangle, 800 canvas units wide about the centre.
TEST_F(RendererTest, TextSitsWhereItsAlignmentPutsItUprightOrTurned) {
  struct Case {
    TextLabel::Alignment alignment;
    float turn;       // degrees; 180 keeps the row but mirrors the sides
    int left, right;  // where the ink must start and end, in pixels, give or take 12
  };
  // A -1 leaves that side unchecked. The rectangle spans columns 140 to 940; half a turn about its
  // centre swaps the sides, so left-aligned text then has its beginning at 940 and only the right
  // end is tested.
  const Case cases[] = {
      {TextLabel::Alignment::Left, 0, 140, -1},
      {TextLabel::Alignment::Right, 0, -1, 940},
      {TextLabel::Alignment::Left, 180, -1, 940},
      {TextLabel::Alignment::Right, 180, 140, -1},
  };
  for (const Case& c : cases) {
    Engine own;
    SceneObject& canvas = AddCanvas(own);
    SceneObject& o = own.CreateObject("Label", &canvas);
    o.AddComponent<LayoutRect>().SetSizeDelta({800, 200});
    o.SetLocalEulerAngles({0, 0, c.turn});
    auto& text = o.AddComponent<TextLabel>();
    // Four narrow letters are much shorter than the 800 units of the rectangle, so text aligned to
    // the wrong side would miss its mark by far more than 12 pixels.
    text.SetText("IIII");
    text.SetFontSize(100);
    text.alignment = c.alignment;
    Renderer system;  // the shipped font
    PixelBuffer f(1080, 1920);
    system.Draw(own, f);
    int left = 1080, right = -1;
    for (int y = 860; y < 1060; ++y)
      for (int x = 0; x < 1080; ++x)
        if (f.At(x, y).g > 128) left = std::min(left, x), right = std::max(right, x);
    // With no ink found, right is still -1 and left still 1080. Stopping here reports the empty
    // picture itself rather than a misleading position.
    ASSERT_GE(right, 0) << c.turn;
    if (c.left >= 0) {
      EXPECT_NEAR(left, c.left, 12) << static_cast<int>(c.alignment) << " " << c.turn;
    }
    if (c.right >= 0) {
      EXPECT_NEAR(right, c.right, 12) << static_cast<int>(c.alignment) << " " << c.turn;
    }
  }
}

// Each pixel is the share of its four samples (at quarter and three-quarter points) that fall in the
// shape: the oracle here tests the samples one by one, for shapes turned so no edge is on a pixel.
TEST_F(RendererTest, TurnedShapesCoverExactlyThePixelsTheirSamplesFallIn) {
  struct Case {
    const char* name;
    UIImage::Shape shape;
    UIImage::FillMethod method;
    float amount;  // 1: not a filled image
  };
  const Case cases[] = {
      {"rectangle", UIImage::Shape::Rectangle, UIImage::FillMethod::Horizontal, 1},
      {"circle", UIImage::Shape::Circle, UIImage::FillMethod::Horizontal, 1},
      {"horizontal fill", UIImage::Shape::Rectangle, UIImage::FillMethod::Horizontal, 0.6f},
      {"vertical fill", UIImage::Shape::Rectangle, UIImage::FillMethod::Vertical, 0.35f},
      {"vertical fill of a circle", UIImage::Shape::Circle, UIImage::FillMethod::Vertical, 0.7f},
      {"radial fill below half", UIImage::Shape::Circle, UIImage::FillMethod::Radial, 0.3f},
      {"radial fill above half", UIImage::Shape::Circle, UIImage::FillMethod::Radial, 0.8f},
      {"radial fill whole", UIImage::Shape::Rectangle, UIImage::FillMethod::Radial, 1},
  };
  const float angle = 0.3f;  // radians, anticlockwise
  const Vec2 half{150, 100};
  for (const Case& c : cases) {
    Engine own;
    SceneObject& canvas = AddCanvas(own);
    SceneObject& o = own.CreateObject("Image", &canvas);
    o.AddComponent<LayoutRect>().SetSizeDelta(half * 2.f);
    // The layout takes degrees: 0.3 radians are about 17.2. The oracle below uses the same angle
    // in radians, so both have to come from this one constant.
    o.SetLocalRotation(Quat::FromEuler({0, 0, angle * 180 / kPi}));
    UIImage& image = o.AddComponent<UIImage>();
    image.SetColor({1, 0, 0, 1});
    image.shape = c.shape;
    // An amount of 1 normally means a plain image. The whole radial case is still made a filled
    // one, so that its full turn goes through the radial path too.
    if (c.amount < 1 || c.method == UIImage::FillMethod::Radial) {
      image.type = UIImage::Type::Filled;
      image.fillMethod = c.method;
      image.SetFillAmount(c.amount);
    }
    PixelBuffer f(1080, 1920);
    renderer.Draw(own, f);
    auto inside = [&](double px, double py) {
      const double cx = px - 540, cy = 960 - py;  // canvas units, y up
      // Turns the sample back by the angle, which is the inverse of the image's rotation, so the
      // tests that follow can work in the upright rectangle with half sizes 150 and 100.
      const double x = std::cos(angle) * cx + std::sin(angle) * cy, y = -std::sin(angle) * cx + std::cos(angle) * cy;
      if (std::abs(x) >= half.x || std::abs(y) >= half.y) return false;
      if (c.shape == UIImage::Shape::Circle && (x / half.x) * (x / half.x) + (y / half.y) * (y / half.y) > 1)
        return false;
      if (c.method == UIImage::FillMethod::Horizontal) return x + half.x < c.amount * 2 * half.x;
      if (c.method == UIImage::FillMethod::Vertical) return y + half.y < c.amount * 2 * half.y;
      // Passing x before y measures the angle from the upward axis, growing clockwise. Points on
      // the left come out negative: (-1, 0) gives -pi / 2, which the next line turns into 3 pi /
      // 2, or 0.75 of a turn, inside a fill of 0.8 but outside one of 0.3.
      double turn = std::atan2(x, y);  // clockwise from the top
      if (turn < 0) turn += 2 * kPi;
      return turn < c.amount * 2 * kPi;
    };
    int wrong = 0, covered = 0;
    // The turned rectangle reaches about 173 pixels sideways and 140 up and down from the centre,
    // so this window holds all of it with a margin where stray pixels would be noticed.
    for (int py = 700; py < 1220; ++py)
      for (int px = 340; px < 740; ++px) {
        int hits = 0;
        for (double sy : {0.25, 0.75})
          for (double sx : {0.25, 0.75}) hits += inside(px + sx, py + sy);
        // Counts the pixels that the oracle finds wholly inside, so a case cannot pass merely
        // because both sides agree on an empty window.
        covered += hits == 4;
        // Red over black shows the coverage directly: 1, 2, 3 and 4 hits give 64, 128, 191 and
        // 255. Adding 0.5 before the cast rounds to the nearest value.
        wrong += f.At(px, py).r != static_cast<uint8_t>(255 * hits / 4.f + 0.5f);
      }
    EXPECT_GT(covered, 1000) << c.name;
    EXPECT_LE(wrong, 2) << c.name << ": pixels whose coverage differs from their samples'";
  }
}

// Blend tables outlive their frame and are let go once many have piled up: a shape fading through
// more alphas than are kept, beside colours that stay (one of them first drawn after some fading
// frames, so it moves when the old tables go), draws every frame as a fresh renderer draws it.
TEST_F(RendererTest, ColoursKeptFromFrameToFrameDrawAsAFreshRendererDrawsThem) {
  SceneObject& canvas = Canvas();
  UIImage& fading = Image(canvas, {-200, 0}, {500, 500}, {0.2f, 0.6f, 0.9f, 0});
  Image(canvas, {200, 300}, {500, 400}, {0.9f, 0.3f, 0.1f, 0.5f});
  UIImage& late = Image(canvas, {200, -300}, {500, 400}, {0.4f, 0.8f, 0.2f, 0.7f});
  late.GetSceneObject()->SetActive(false);
  PixelBuffer fresh;
  for (int i = 0; i < 1300; ++i) {
    // The alpha climbs from 0.05 to just under 0.95 over the 1300 frames, while the two other
    // images keep their colours throughout.
    fading.SetColor({0.2f, 0.6f, 0.9f, 0.05f + 0.9f * i / 1300});
    if (i == 7) late.GetSceneObject()->SetActive(true);
    const PixelBuffer& drawn = Draw(108, 192);
    // Each frame is drawn by the fixture's renderer so that its kept state builds up, but only
    // every fiftieth frame and each one from 1015 to 1035 is compared, as the comparison needs a
    // whole new renderer.
    if (i % 50 != 0 && (i < 1015 || i > 1035)) continue;
    Renderer another(Options());
    fresh.Resize(108, 192);
    another.Draw(engine, fresh);
    // Compares the full 108 x 192 picture at 4 bytes a pixel. The first difference ends the test,
    // so the frame number printed is where the kept state first went wrong among the frames
    // compared.
    ASSERT_EQ(0, std::memcmp(drawn.Data(), fresh.Data(), static_cast<size_t>(108 * 192 * 4))) << "frame " << i;
  }
}

// A frame drawn in bands by several threads is the one-thread frame, byte for byte: shapes, text
// (upright and turned), particles, a capsule, a light and post-processing cut across the bands'
// edges.
TEST_F(RendererTest, BandsOnSeveralThreadsDrawTheOneThreadPicture) {
  SceneObject& canvas = Canvas();
  // The images step from the lower left to the upper right with growing height, turn and opacity,
  // so their edges cross many rows. Numbers 0 and 6 are vertically filled rectangles, 3 and 9
  // radially filled circles.
  for (int i = 0; i < 12; ++i) {
    UIImage& image = Image(canvas, {-420.f + 75 * i, -700.f + 120 * i}, {260, 90 + 10.f * i},
                           {0.1f * i, 1 - 0.07f * i, 0.5f, 0.35f + 0.05f * i});
    image.shape = i % 2 ? UIImage::Shape::Circle : UIImage::Shape::Rectangle;
    image.GetSceneObject()->SetLocalRotation(Quat::FromEuler({0, 0, 17.f * i}));
    if (i % 3 == 0) {
      image.type = UIImage::Type::Filled;
      image.fillMethod = i % 2 ? UIImage::FillMethod::Radial : UIImage::FillMethod::Vertical;
      image.SetFillAmount(0.2f + 0.06f * i);
    }
  }
  for (float turn : {0.f, 30.f}) {
    SceneObject& label = Rect(canvas, {0, 300 + turn * 10}, {700, 160});
    label.SetLocalRotation(Quat::FromEuler({0, 0, turn}));
    auto& text = label.AddComponent<TextLabel>();
    text.SetText("Procession");
    text.SetFontSize(90);
    text.SetColor({1, 1, 0.5f, 0.9f});
  }
  auto& particles = Rect(canvas, {0, -200}, {10, 10}).AddComponent<ParticleSystem>();
  particles.startSize = {20, 60};
  particles.Emit(40);
  // Time runs here, before any drawing, and not again. Each renderer below therefore sees the same
  // particles at the same age, and a difference between pictures can come only from the drawing.
  engine.Run(0.3);
  WorldCamera();
  SceneObject& limb = engine.CreateObject("Limb");
  limb.SetLocalEulerAngles({0, 0, 35});
  auto& capsule = limb.AddComponent<CapsuleRenderer>();
  capsule.length = 5;
  capsule.radius = 0.7f;
  capsule.color = {0.2f, 0.4f, 1, 0.8f};
  capsule.outlineWidth = 0.15f;
  auto& light = engine.CreateObject("Lamp").AddComponent<Light>();
  light.range = 3;
  auto& volume = engine.CreateObject("Volume").AddComponent<PostProcessVolume>();
  volume.vignette = 0.7f;
  volume.chromaticAberration = 1;

  // 700 x 900 has another shape than the canvas: the scale is 900 / 1920 = 0.46875, the canvas is
  // 506.25 pixels wide and the world shows on both sides of it.
  for (const auto& [w, h] : {std::pair{540, 960}, std::pair{1080, 1920}, std::pair{700, 900}}) {
    std::vector<std::vector<uint8_t>> pictures;
    for (int threads : {1, 3, 4}) {
      RendererOptions options;  // the shipped font
      options.threads = threads;
      Renderer banded(options);
      PixelBuffer f(w, h);
      banded.Draw(engine, f);
      // Checked once, because pictures that all lacked their text would still be equal and the
      // labels would go untested.
      if (threads == 1) {
        EXPECT_FALSE(banded.TextUnavailable());
      }
      // Pictures are stored in the order of the thread counts, so index 0 is the one-thread
      // reference for both comparisons below.
      pictures.emplace_back(f.Data(), f.Data() + static_cast<size_t>(w) * h * 4);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << w << "x" << h << ", 3 threads";
    EXPECT_TRUE(pictures[0] == pictures[2]) << w << "x" << h << ", 4 threads";
  }
}

// Shapes far larger than the picture, far off it, turned, of negative, zero or vanishing size, in
// pictures down to one row or one column (or none): each number of threads, more than the rows included,
// draws the one-thread picture; only the shapes that cover the canvas show, and a shape whose edges
// lie on band edges is drawn once on each of its rows.
TEST_F(RendererTest, ExtremeShapesInPicturesOfAnySizeDrawAlikeOnAnyNumberOfThreads) {
  SceneObject& canvas = Canvas();
  // Sizes of 1e30 and 4e9 are beyond the range of an int in pixels, so edges have to be cut to the
  // picture before they become integers.
  Image(canvas, {0, 0}, {1e30f, 1e30f}, {1, 0, 0, 0.5f});
  Image(canvas, {0, 0}, {4e9f, 4e9f}, {0, 1, 0, 0.3f}).shape = UIImage::Shape::Circle;
  Image(canvas, {0, 0}, {3e9f, 20}, {0, 0, 1, 1}).GetSceneObject()->SetLocalRotation(Quat::FromEuler({0, 0, 45}));
  // The next four shapes are white and must leave no trace: one lies far off the canvas, one has a
  // negative size, one no width and one a vanishing height.
  Image(canvas, {1e20f, -1e20f}, {100, 100}, {1, 1, 1, 1});
  Image(canvas, {0, 0}, {-500, -500}, {1, 1, 1, 1});
  Image(canvas, {0, 0}, {0, 300}, {1, 1, 1, 1});
  Image(canvas, {0, 0}, {300, 1e-30f}, {1, 1, 1, 1});
  Image(canvas, {-340, 600}, {200, 240}, {1, 1, 1, 0.5f});  // rows 240 to 480: band edges on two threads
  WorldCamera();
  auto& light = engine.CreateObject("Lamp").AddComponent<Light>();
  light.range = 3e9f;
  light.SetIntensity(0.1f);
  auto& volume = engine.CreateObject("Volume").AddComponent<PostProcessVolume>();
  volume.chromaticAberration = 1;

  for (const auto& [w, h] : {std::pair{0, 50}, std::pair{50, 0}, std::pair{1, 1}, std::pair{1, 1920},
                             std::pair{1080, 1}, std::pair{2, 65}, std::pair{7, 33}, std::pair{1080, 1920}}) {
    std::vector<uint8_t> first;
    for (int threads : {1, 2, 64}) {
      RendererOptions options = Options();
      // 64 threads are more than the rows of several sizes in the list, so some of them can have
      // no row to draw.
      options.threads = threads;
      Renderer banded(options);
      PixelBuffer f(w, h);
      banded.Draw(engine, f);
      // For 0 x 50 and 50 x 0 there are no bytes and the comparison holds trivially; what those
      // sizes test is that Draw comes back at all.
      std::vector<uint8_t> bytes(f.Data(), f.Data() + static_cast<size_t>(w) * h * 4);
      if (threads == 1)
        first = bytes;
      else
        EXPECT_TRUE(bytes == first) << w << "x" << h << " on " << threads << " threads";
    }
  }
  // The light's faint glow in the world (21 of 255), under the canvas's red at half and green at
  // 0.3; the blue bar crosses elsewhere and nothing else shows.
  const PixelBuffer& f = Draw();
  // Starts from the glow's 21 in each channel. Red at half gives about (138, 11, 11); green at 0.3
  // over it gives 138 x 0.7 = 97, 11 x 0.7 + 76.5 = 84 and 11 x 0.7 = 8.
  EXPECT_EQ(f.At(540, 300), (Rgba8{97, 84, 8, 255}));
  // Rows 239 and 480 are the first ones outside the white rectangle above and below, so they must
  // look like the plain background beneath it.
  EXPECT_EQ(f.At(200, 239), f.At(540, 300));
  EXPECT_EQ(f.At(200, 480), f.At(540, 300));
  // White at half over (97, 84, 8) gives (176, 170, 132). A row on a band edge that was drawn
  // twice would go on to about 216 in red.
  EXPECT_EQ(f.At(200, 240), (Rgba8{176, 170, 132, 255})) << "the translucent white, once";
  EXPECT_EQ(f.At(200, 479), f.At(200, 240));
}

// Redraw against Draw: a scene with something of every kind the renderer draws, each property
// that reaches the picture changed in turn. Each change must be drawn, to the bytes a renderer
// of its own draws afresh; the unchanged scene is left alone.
TEST_F(RendererTest, RedrawDrawsEveryChangeOfWhatIsDrawnAndLeavesAnUnchangedPictureAlone) {
  Renderer system;  // the shipped font, for the labels
  SceneObject& canvas = Canvas();
  auto& group = Rect(canvas, {0, 0}, {1080, 1920}).AddComponent<CanvasGroup>();
  SceneObject& grouped = group.Owner();
  UIImage& image = Image(grouped, {-200, 300}, {300, 200}, {1, 0, 0, 0.5f});
  auto& outline = image.Owner().AddComponent<OutlineEffect>();
  outline.SetWidth(6);
  UIImage& fill = Image(grouped, {200, 300}, {300, 300}, {0, 1, 0, 1});
  fill.shape = UIImage::Shape::Circle;
  fill.type = UIImage::Type::Filled;
  fill.fillMethod = UIImage::FillMethod::Radial;
  fill.SetFillAmount(0.7f);
  SceneObject& upright = Rect(grouped, {0, -100}, {800, 200});
  auto& label = upright.AddComponent<TextLabel>();
  label.SetText("Level 1");
  label.SetFontSize(60);
  SceneObject& turned = Rect(grouped, {0, -400}, {800, 200});
  turned.SetLocalEulerAngles({0, 0, 10});
  auto& turnedLabel = turned.AddComponent<TextLabel>();
  turnedLabel.SetText("Play");
  turnedLabel.SetFontSize(50);
  SceneObject& hidden = Rect(grouped, {0, 600}, {100, 100});
  auto& hiddenImage = hidden.AddComponent<UIImage>();
  // Switched off from the start: one change below recolours the image while it is hidden, which
  // must not cause a drawing, and the next activates it, which must show the colour set in the
  // meantime.
  hidden.SetActive(false);

  SceneObject& camera = WorldCamera();
  SceneObject& spriteObject = engine.CreateObject("Sprite");
  spriteObject.SetLocalPosition({-2, -5, 0});
  auto& sprite = spriteObject.AddComponent<SpriteRenderer>();
  sprite.SetColor({0, 0, 1, 1});
  auto& capsule = engine.CreateObject("Limb").AddComponent<CapsuleRenderer>();
  capsule.Owner().SetLocalPosition({2, -6, 0});
  capsule.length = 1;
  capsule.radius = 0.3f;
  capsule.color = {1, 1, 0, 1};
  auto& light = engine.CreateObject("Lamp").AddComponent<Light>();
  light.Owner().SetLocalPosition({0, -7, 0});
  light.color = {1, 1, 1, 1};
  light.range = 1;
  light.SetIntensity(0.5f);
  auto& sparks = engine.CreateObject("Sparks").AddComponent<ParticleSystem>();
  sparks.Owner().SetLocalPosition({0, 6, 0});
  sparks.startSpeed = {1, 1};
  sparks.startSize = {0.3f, 0.3f};
  // Ten seconds of life keep the particle alive through the short run among the changes, so that
  // change moves a visible particle and does not remove it.
  sparks.startLifetime = {10, 10};
  sparks.startColorMin = sparks.startColorMax = {1, 0, 1, 1};
  sparks.Emit(1);
  auto& volume = engine.CreateObject("Volume").AddComponent<PostProcessVolume>();
  volume.vignette = 0.5f;
  volume.chromaticAberration = 0.5f;
  volume.SetWeight(1);

  struct Change {
    const char* name;
    std::function<void()> apply;
    bool drawn;  // whether it reaches the picture
  };
  // Changes add up: each is applied to the scene the ones before it left behind. The order
  // matters, for instance for the label that returns to "Level 1" after "Level 2", and for the
  // fringe, which is left alone once the vignette is 0.
  const std::vector<Change> changes = {
      {"nothing", [] {}, false},
      {"an image's colour",
       [&] {
         image.SetColor({1, 0, 0, 0.6f});
       },
       true},
      {"an image's place",
       [&] {
         image.Owner().GetComponent<LayoutRect>()->SetAnchoredPosition({-190, 300});
       },
       true},
      {"an outline's width", [&] { outline.SetWidth(8); }, true},
      {"a fill amount", [&] { fill.SetFillAmount(0.4f); }, true},
      {"a group's opacity", [&] { group.SetOpacity(0.75f); }, true},
      {"a label's text", [&] { label.SetText("Level 2"); }, true},
      {"a label's colour",
       [&] {
         label.SetColor({0, 1, 1, 1});
       },
       true},
      {"a turned label's turn",
       [&] {
         turned.SetLocalEulerAngles({0, 0, 12});
       },
       true},
      {"a label's text and back, its mask made anew", [&] { label.SetText("Level 1"); }, true},
      {"an inactive object's colour",
       [&] {
         hiddenImage.SetColor({0, 0, 0, 1});
       },
       false},
      {"an object made active", [&] { hidden.SetActive(true); }, true},
      {"a sprite's colour",
       [&] {
         sprite.SetColor({0, 0.5f, 1, 1});
       },
       true},
      {"a sprite's place",
       [&] {
         spriteObject.SetLocalPosition({-2.01f, -5, 0});
       },
       true},
      {"a capsule's length", [&] { capsule.length = 1.5f; }, true},
      {"a light's intensity", [&] { light.SetIntensity(0.25f); }, true},
      {"the camera's place",
       [&] {
         camera.SetLocalPosition({0.1f, 0, -10});
       },
       true},
      {"particles moving", [&] { engine.Run(0.1); }, true},
      {"a volume's weight", [&] { volume.SetWeight(0.5f); }, true},
      {"a volume's fringe alone", [&] { volume.vignette = 0; }, true},
      {"nothing again", [] {}, false},
  };
  PixelBuffer kept(540, 960);
  // Gives the renderer a first picture in this very buffer. Redraw can leave the buffer alone only
  // while it still holds what the same renderer last drew there.
  system.Draw(engine, kept);
  for (const Change& change : changes) {
    change.apply();
    // Copied after the change but before Redraw, so it is still the previous picture and shows
    // afterwards whether the change really altered any pixel.
    const std::vector<uint8_t> before(kept.Data(), kept.Data() + 540 * 960 * 4);
    // Redraw returns true if it drew. A false for a change that shows would leave a stale picture;
    // a true for an unchanged scene would be needless work.
    EXPECT_EQ(system.Redraw(engine, kept), change.drawn) << change.name;
    Renderer fresh;
    PixelBuffer expected(540, 960);
    fresh.Draw(engine, expected);
    // Compared in the undrawn cases too: a scene whose hidden object was recoloured must still
    // look the same when a new renderer draws it from nothing.
    EXPECT_EQ(std::memcmp(kept.Data(), expected.Data(), before.size()), 0) << change.name << ": not as drawn afresh";
    if (change.drawn) {
      EXPECT_NE(std::memcmp(kept.Data(), before.data(), before.size()), 0) << change.name << ": shows nowhere";
    }
  }

  // Another buffer, or another size of this one, is drawn whatever the scene did.
  PixelBuffer other(540, 960);
  EXPECT_TRUE(system.Redraw(engine, other));
  EXPECT_EQ(std::memcmp(other.Data(), kept.Data(), static_cast<size_t>(540) * 960 * 4), 0);
  kept.Resize(270, 480);
  EXPECT_TRUE(system.Redraw(engine, kept));
  // With neither scene nor buffer changed since the line above, the resized buffer counts as up to
  // date again.
  EXPECT_FALSE(system.Redraw(engine, kept));
}

TEST(RendererOptionsTest, ThreadsComeFromTheSettingAndAnOutOfRangeOneIsSaidAndReadAsOnePerCore) {
  SettingsStore store{std::filesystem::path()};
  // The store is a local object and Settings holds a pointer to it, so the last line of the test
  // has to clear that pointer before the store goes out of scope. The checks are EXPECTs, so a
  // failed one does not skip that line.
  Settings::SetCurrent(&store);
  EXPECT_EQ(RendererOptions::FromSettings().threads, 0) << "absent";
  store.SetInt("RenderThreads", 3);
  EXPECT_EQ(RendererOptions::FromSettings().threads, 3);
  store.SetInt("RenderThreads", -2);
  // Capturing starts before FromSettings runs, because the message is logged while the setting is
  // read, not when SetInt stores it. The value falls back to 0, the same as an absent setting.
  LogCapture log;
  EXPECT_EQ(RendererOptions::FromSettings().threads, 0);
  EXPECT_TRUE(log.Contains("RenderThreads: -2 is outside 0..64"));
  Settings::SetCurrent(nullptr);
}

TEST(PixelBufferPng, WrittenFileReadsBackPixelForPixel) {
  // mkdtemp replaces the six X in place with characters that make the name unique, so it needs a
  // writable string, and the pattern holds the real directory name afterwards.
  std::string pattern = (fs::temp_directory_path() / "procession-png-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  PixelBuffer image(4, 3);
  image.Fill({10, 20, 30, 255});
  // One pixel in the last row and column differs from the rest, in alpha too, so swapped axes, a
  // flipped picture or lost transparency would show.
  image.Set(3, 2, {200, 100, 50, 128});
  std::string error;
  ASSERT_TRUE(WritePng(image, (dir / "a.png").string(), error)) << error;
  int w = 0, h = 0, channels = 0;
  // The last argument asks for four channels whatever the file holds, so the offsets below can
  // count on 4 bytes a pixel.
  unsigned char* read = stbi_load((dir / "a.png").c_str(), &w, &h, &channels, 4);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(read[0], 10);
  EXPECT_EQ(read[2], 30);
  // Row 2, column 3 in rows of 4 pixels: (2 x 4 + 3) x 4 = byte 44, the last pixel of the 48
  // bytes.
  const unsigned char* last = read + (2 * 4 + 3) * 4;
  EXPECT_EQ((Rgba8{last[0], last[1], last[2], last[3]}), (Rgba8{200, 100, 50, 128}));
  stbi_image_free(read);

  // The directory "missing" does not exist, so the write must return false, and its error has to
  // name the path it could not write.
  EXPECT_FALSE(WritePng(image, (dir / "missing" / "b.png").string(), error));
  EXPECT_NE(error.find("missing/b.png"), std::string::npos) << error;
  fs::remove_all(dir);
}

TEST(PixelBufferPng, FailedWriteLeavesTheEarlierPictureWhole) {
  testing::ScratchDir dir;
  const std::string path = dir.File("a.png");
  PixelBuffer small(2, 2);
  small.Fill({1, 2, 3, 255});
  std::string error;
  ASSERT_TRUE(WritePng(small, path, error)) << error;
  const auto before = fs::file_size(path);
  // 256 x 256 varied pixels are 262144 bytes before compression, chosen so that the file outgrows
  // the 4096 bytes allowed below and the write breaks off part way.
  PixelBuffer noisy(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      noisy.Set(x, y,
                {static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(x ^ y), static_cast<uint8_t>(y * 13), 255});
  {
    // The limit is meant for this one write, so the object lives in a block of its own and is gone
    // before the checks that follow.
    testing::FileSizeLimit limit(4096);
    EXPECT_FALSE(WritePng(noisy, path, error));
  }
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  EXPECT_EQ(fs::file_size(path), before);
  // Exactly one entry, the earlier picture: a failed write must not leave a partial file beside
  // it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(PixelBufferPng, WriteInterruptedBeforeTheRenameLeavesTheEarlierPictureReadable) {
  testing::ScratchDir dir;
  const std::string path = dir.File("a.png");
  PixelBuffer small(2, 2);
  small.Fill({1, 2, 3, 255});
  std::string error;
  ASSERT_TRUE(WritePng(small, path, error)) << error;
  PixelBuffer other(8, 8);
  other.Fill({200, 100, 50, 255});
  {
    // Makes the step that replaces the old file fail with EIO. The new picture never takes its
    // place, and the error text must carry the system's message for that code.
    testing::ReplaceFault fault(EIO);
    EXPECT_FALSE(WritePng(other, path, error));
  }
  EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
  int w = 0, h = 0, channels = 0;
  unsigned char* read = stbi_load(path.c_str(), &w, &h, &channels, 4);
  // The file is decoded and not just measured: 2 x 2 pixels of the first colour prove that the
  // earlier content is intact and that nothing of the 8 x 8 picture got into it.
  ASSERT_NE(read, nullptr) << "the earlier picture still reads";
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 2);
  EXPECT_EQ((Rgba8{read[0], read[1], read[2], read[3]}), (Rgba8{1, 2, 3, 255}));
  stbi_image_free(read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace procession
