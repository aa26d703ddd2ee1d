/*
 * Checks that an orthographic camera maps world points to canvas points measured from the canvas
 * centre, with y up and depth ignored.
 */
#include "platform/canvas/render.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

TEST(Camera, WorldToCanvasPointIsRelativeToTheCanvasCentre) {
  Engine engine;
  SceneObject& o = engine.CreateObject("Camera");
  o.SetLocalPosition({0, 0, -10});
  auto& camera = o.AddComponent<Camera>();
  camera.orthographic = true;
  // Half the view's height: 5 units map to 960. Times the aspect, half the width is 2.5 units,
  // mapped to 540, so x = 1.25 gives 270.
  camera.orthographicSize = 5;
  camera.aspect = 0.5f;
  const Vec2 size{1080, 1920};
  struct Case {
    Vec3 world;
    Vec2 canvas;
  } cases[] = {
      {{0, 0, 0}, {0, 0}},             // the view's centre
      {{-2.5f, -5, 3}, {-540, -960}},  // its bottom-left corner, depth ignored
      {{2.5f, 5, 0}, {540, 960}},
      {{1.25f, 0, 0}, {270, 0}},
  };
  for (const Case& c : cases) {
    const Vec2 p = camera.WorldToCanvasPoint(c.world, size);
    EXPECT_NEAR(p.x, c.canvas.x, 1e-3f);
    EXPECT_NEAR(p.y, c.canvas.y, 1e-3f);
  }
}

}  // namespace
}  // namespace procession
