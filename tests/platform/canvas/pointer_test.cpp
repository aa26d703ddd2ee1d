/*
 * Checks how pointer and key input finds its way to elements on canvases. Events go straight into
 * an InputRouter through Post, Click and Key, or through the engine's queue in one test, and
 * recording components write what they receive into one shared log, so the order across elements
 * is checked as well. Hit testing follows drawing order from the top down and passes over whatever
 * cannot take the pointer. The router remembers hover, press, selection and click counts between
 * events, so many expectations depend on the events before them. The last test maps screen points
 * into a rectangle's own space.
 */
#include "platform/canvas/pointer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"

namespace procession {
namespace {

using Log = std::vector<std::string>;

// The switch has no default, so a compiler can warn when a direction is added and not named here.
// The last return covers values that are none of the enumerators.
const char* DirectionName(MoveDirection d) {
  switch (d) {
    case MoveDirection::Left: return "left";
    case MoveDirection::Up: return "up";
    case MoveDirection::Right: return "right";
    case MoveDirection::Down: return "down";
  }
  return "?";
}

// Writes each event as the object's name and what happened. The log pointer has to be set before
// the first event arrives, as it is used unchecked; Element does so.
class Recorder : public Component, public PointerHandler {
 public:
  Log* log = nullptr;
  std::string Name() const { return Owner().Name(); }
  void OnPointerEnter(const PointerEvent&) override { log->push_back(Name() + " enter"); }
  void OnPointerExit(const PointerEvent&) override { log->push_back(Name() + " exit"); }
  void OnPointerDown(const PointerEvent&) override { log->push_back(Name() + " down"); }
  void OnPointerUp(const PointerEvent&) override { log->push_back(Name() + " up"); }
  void OnPointerClick(const PointerEvent& e) override {
    log->push_back(Name() + " click " + std::to_string(e.clickCount));
  }
  void OnNavigationMove(const NavigationEvent& e) override {
    log->push_back(Name() + " move " + DirectionName(e.direction));
  }
};

// Hears keys without being on a canvas or selected. Sharing the log with Recorder shows the order
// of a navigation move and the key that caused it.
class KeyRecorder : public Component, public KeyHandler {
 public:
  Log* log = nullptr;
  void OnKeyDown(int key) override { log->push_back(Owner().Name() + " key down " + std::to_string(key)); }
  void OnKeyUp(int key) override { log->push_back(Owner().Name() + " key up " + std::to_string(key)); }
};

class PointerTest : public ::testing::Test {
 protected:
  SceneObject& NewCanvas(const char* name, int sortingOrder = 0) {
    SceneObject& o = engine.CreateObject(name);
    o.AddComponent<Canvas>().sortingOrder = sortingOrder;
    o.AddComponent<LayoutRect>();
    return o;
  }
  // Positions count from the middle of the parent, with y upwards. Passing false for the handler
  // leaves out the Recorder, for an element that should be passed over or gets another handler.
  SceneObject& Element(SceneObject& parent, const char* name, Vec2 position, Vec2 size, bool handler = true) {
    SceneObject& o = engine.CreateObject(name, &parent);
    auto& rect = o.AddComponent<LayoutRect>();
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(position);
    if (handler) o.AddComponent<Recorder>().log = &log;
    return o;
  }
  // Asks for the hit directly, without an event, so the router's hover and press state is left
  // alone.
  std::string At(Vec2 p) {
    SceneObject* o = InputRouter::ElementAt(engine, p);
    return o ? o->Name() : "nothing";
  }
  // Hands the event to the router at once, without the engine's queue or a step. In these tests
  // pointer 0 is used for mouse moves and 1 for the mouse button, while touches count up from
  // kTouchPointerBase.
  void Post(InputEvent::Kind kind, Vec2 position, double time, int pointer = 1) {
    InputEvent e;
    e.kind = kind;
    e.position = position;
    e.time = time;
    e.pointerId = pointer;
    router.Route(e);
  }
  // Press and release at one place, 0.05 s apart. The time matters to the router, which counts
  // clicks that follow closely.
  void Click(Vec2 p, double time, int pointer = 1) {
    Post(InputEvent::Kind::PointerDown, p, time, pointer);
    Post(InputEvent::Kind::PointerUp, p, time + 0.05, pointer);
  }
  void Key(InputEvent::Kind kind, int key) {
    InputEvent e;
    e.kind = kind;
    e.key = key;
    router.Route(e);
  }

  Engine engine;
  Log log;
  SceneObject& canvas = NewCanvas("Canvas");
  InputRouter& router = canvas.AddComponent<InputRouter>();
};

TEST_F(PointerTest, TheTopMostHandlerInDrawingOrderTakesThePointer) {
  SceneObject& overlayCanvas = NewCanvas("Overlay canvas", 1);  // later in the scene, drawn over
  engine.CreateObject("Under canvas").AddComponent<Canvas>().sortingOrder = -1;
  SceneObject& back = Element(canvas, "back", {0, 0}, {400, 400});
  Element(back, "child", {-150, 0}, {50, 50});
  Element(canvas, "front", {100, 0}, {200, 200});
  Element(canvas, "decor", {0, 0}, {1080, 1920}, false).AddComponent<UIImage>();  // no handler: never hit
  Element(canvas, "under", {0, 500}, {100, 100});
  Element(overlayCanvas, "overlay", {0, 500}, {100, 100});
  SceneObject& turned = Element(canvas, "turned", {0, -500}, {100, 100});
  // Turned by 45 degrees, its corners reach about 70.7 units along the axes, but its sides stay 50
  // from the middle.
  turned.SetLocalEulerAngles({0, 0, 45});
  SceneObject& scaled = Element(canvas, "scaled", {300, -500}, {100, 100});
  // Covers 100 units to either side and 25 up and down, instead of 50 each way.
  scaled.SetLocalScale({2, 0.5f, 1});

  // The points sit close to borders. The child ends at y = 25, so 26 falls through to the back. On
  // the turned square 60 to the right is inside, while 45 right and 45 up is 63.6 from the middle,
  // straight through a side that lies at 50. On the scaled one 90 to the side is inside and 30 up
  // is outside. A point exactly on the front's right edge, x = 200, still counts as the front.
  struct Case {
    Vec2 point;
    const char* expected;
  } cases[] = {
      {{100, 0}, "front"},     {{-150, 0}, "child"},     {{-150, 26}, "back"},    {{-190, 190}, "back"},
      {{200, 0}, "front"},     {{0, 500}, "overlay"},    {{60, -500}, "turned"},  {{45, -455}, "nothing"},
      {{390, -500}, "scaled"}, {{300, -470}, "nothing"}, {{900, 900}, "nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(At(c.point), c.expected) << c.point.x << ", " << c.point.y;
}

// Each obstacle is removed before the next is tried, so one cause at a time lets the pointer
// through to the element behind.
TEST_F(PointerTest, NonInteractableGroupsInactiveObjectsAndDisabledHandlersPassThePointerOn) {
  Element(canvas, "back", {0, 0}, {400, 400});
  SceneObject& front = Element(canvas, "front", {0, 0}, {200, 200});
  auto& group = front.AddComponent<CanvasGroup>();
  group.interactable = false;
  EXPECT_EQ(At({0, 0}), "back");
  group.interactable = true;
  EXPECT_EQ(At({0, 0}), "front");
  front.GetComponent<Recorder>()->SetEnabled(false);
  EXPECT_EQ(At({0, 0}), "back");
  front.GetComponent<Recorder>()->SetEnabled(true);
  front.SetActive(false);
  EXPECT_EQ(At({0, 0}), "back");
  canvas.SetActive(false);
  EXPECT_EQ(At({0, 0}), "nothing");
}

// The router keeps the canvases' drawing order between events; every change that reorders them
// must reach the next event.
TEST_F(PointerTest, RoutedEventsFollowCanvasChangesMadeBetweenThem) {
  SceneObject& other = NewCanvas("Other canvas");  // ties with the first, later in the scene: on top
  // Created after both canvases: moving the first canvas under it puts that canvas later in the
  // scene than the second, which decides their tie.
  SceneObject& holder = engine.CreateObject("Holder");
  Element(canvas, "first", {0, 0}, {200, 200});
  Element(other, "second", {0, 0}, {200, 200});
  Canvas& first = *canvas.GetComponent<Canvas>();
  Canvas& second = *other.GetComponent<Canvas>();
  SceneObject* added = nullptr;
  // The changes build on each other, so each row starts from the state the rows above it left.
  // Reordering or removing a row can change what the later ones should expect.
  struct Change {
    const char* what;
    std::function<void()> apply;
    const char* expected;
  } changes[] = {
      {"nothing yet", [] {}, "second"},
      {"first sorted above", [&] { first.sortingOrder = 1; }, "first"},
      {"second sorted further above", [&] { second.sortingOrder = 2; }, "second"},
      {"back to a tie", [&] { first.sortingOrder = second.sortingOrder = 0; }, "second"},
      {"second disabled", [&] { second.SetEnabled(false); }, "first"},
      {"second enabled", [&] { second.SetEnabled(true); }, "second"},
      {"second deactivated", [&] { other.SetActive(false); }, "first"},
      {"second reactivated", [&] { other.SetActive(true); }, "second"},
      {"first moved later in the scene", [&] { canvas.SetParent(&holder); }, "first"},
      {"a canvas added",
       [&] {
         // Kept in a variable outside the table because the next row destroys this canvas.
         added = &NewCanvas("Added canvas");
         Element(*added, "third", {0, 0}, {200, 200});
       },
       "third"},
      {"that canvas destroyed",
       [&] {
         engine.Destroy(*added);
         // The engine takes a step after Destroy, so the row expects the result once the
         // destruction has been carried out.
         engine.Step();
       },
       "first"},
  };
  for (const Change& c : changes) {
    c.apply();
    // The pointer stays on the same spot throughout, so only the change to the canvases can alter
    // what it hovers over.
    Post(InputEvent::Kind::PointerMove, {0, 0}, 0.0, 0);
    SceneObject* hovered = router.Hovered(0);
    EXPECT_EQ(hovered ? hovered->Name() : "nothing", c.expected) << c.what;
  }
}

TEST_F(PointerTest, MouseAndTouchGiveEnterDownUpClickAndExit) {
  Element(canvas, "A", {-200, 0}, {100, 100});
  Element(canvas, "B", {200, 0}, {100, 100});
  Post(InputEvent::Kind::PointerMove, {-200, 0}, 0.0, 0);
  Click({-200, 0}, 0.1);
  Post(InputEvent::Kind::PointerMove, {200, 0}, 0.2, 0);
  EXPECT_EQ(log, (Log{"A enter", "A down", "A up", "A click 1", "A exit", "B enter"}));
  EXPECT_EQ(router.Hovered(0)->Name(), "B");

  log.clear();
  Click({-200, 0}, 1.0, kTouchPointerBase);
  EXPECT_EQ(log, (Log{"A enter", "A down", "A up", "A click 1", "A exit"})) << "a lifted touch leaves";
  EXPECT_EQ(router.Hovered(1)->Name(), "B") << "the mouse still hovers";

  log.clear();
  // The log has no enter for B, because the mouse was already over it from the move before the
  // touch.
  Post(InputEvent::Kind::PointerDown, {200, 0}, 2.0);
  Post(InputEvent::Kind::PointerMove, {-200, 0}, 2.1);
  Post(InputEvent::Kind::PointerUp, {-200, 0}, 2.2);
  EXPECT_EQ(log, (Log{"B down", "B exit", "A enter", "B up"}))
      << "released elsewhere: up for the pressed one, no click";
}

// A slider's handler: where the pointer that pressed it went.
class DragRecorder : public Component, public PointerHandler {
 public:
  std::vector<Vec2> drags;
  void OnPointerDrag(const PointerEvent& e) override { drags.push_back(e.position); }
};

TEST_F(PointerTest, MovesOfThePressingPointerDragThePressedElementUntilItGoesUp) {
  // No Recorder is added, so the DragRecorder is the element's only handler.
  DragRecorder& slider = Element(canvas, "Slider", {0, 0}, {200, 50}, false).AddComponent<DragRecorder>();
  Post(InputEvent::Kind::PointerMove, {0, 0}, 0.0, 0);
  EXPECT_TRUE(slider.drags.empty()) << "hovering is no drag";
  Post(InputEvent::Kind::PointerDown, {0, 0}, 0.1);
  // The button went down as pointer 1 and the moves come as pointer 0. Both belong to the mouse,
  // so the moves drag what the button pressed.
  Post(InputEvent::Kind::PointerMove, {50, 0}, 0.2, 0);
  Post(InputEvent::Kind::PointerMove, {400, 300}, 0.3, 0);  // off the element: still its drag
  Post(InputEvent::Kind::PointerUp, {400, 300}, 0.4);
  // Back over the slider but after the release, so this move must not be recorded.
  Post(InputEvent::Kind::PointerMove, {10, 0}, 0.5, 0);
  EXPECT_EQ(slider.drags, (std::vector<Vec2>{{50, 0}, {400, 300}}));
  Post(InputEvent::Kind::PointerDown, {0, 0}, 1.0, kTouchPointerBase);
  Post(InputEvent::Kind::PointerMove, {-60, 0}, 1.1, kTouchPointerBase);
  Post(InputEvent::Kind::PointerMove, {70, 0}, 1.2, kTouchPointerBase + 1);  // another finger
  EXPECT_EQ(slider.drags.back(), (Vec2{-60, 0})) << "a touch drags what it pressed, and only it";
}

// The interval runs from the previous click, not from the first: at 0, 0.3 and 0.6 s the third
// click is 0.6 s after the first and still counts as 3. A gap of 0.5 s starts again at 1, and so
// does a click on another element in between.
TEST_F(PointerTest, ClicksOnOneElementWithinTheIntervalCountUp) {
  Element(canvas, "A", {-200, 0}, {100, 100});
  Element(canvas, "B", {200, 0}, {100, 100});
  router.doubleClickInterval = 0.4f;
  struct Case {
    std::vector<std::pair<double, Vec2>> clicks;
    Log expected;
  } cases[] = {
      {{{0, {-200, 0}}, {0.3, {-200, 0}}, {0.6, {-200, 0}}}, {"A click 1", "A click 2", "A click 3"}},
      {{{0, {-200, 0}}, {0.5, {-200, 0}}}, {"A click 1", "A click 1"}},
      {{{0, {-200, 0}}, {0.2, {200, 0}}, {0.4, {-200, 0}}}, {"A click 1", "B click 1", "A click 1"}},
  };
  double start = 10;
  for (const Case& c : cases) {
    log.clear();
    for (const auto& [time, point] : c.clicks) Click(point, start + time, kTouchPointerBase);
    // Touches also log enter, down, up and exit; only the click lines matter here.
    std::erase_if(log, [](const std::string& line) { return line.find("click") == std::string::npos; });
    EXPECT_EQ(log, c.expected);
    // Ten seconds between cases is far beyond the interval, so no case continues the count of the
    // one before.
    start += 10;
  }
}

TEST_F(PointerTest, ArrowKeysMoveTheSelectedElementAndEveryKeyHandlerHearsKeys) {
  Element(canvas, "A", {-200, 0}, {100, 100});
  engine.CreateObject("keys").AddComponent<KeyRecorder>().log = &log;
  SceneObject& asleep = engine.CreateObject("asleep");
  asleep.AddComponent<KeyRecorder>().log = &log;
  asleep.SetActive(false);

  Key(InputEvent::Kind::KeyDown, keys::kLeft);
  EXPECT_EQ(log, (Log{"keys key down " + std::to_string(keys::kLeft)})) << "nothing selected yet";
  log.clear();
  // The press selects A, and the selection outlasts the touch even though the lifted finger no
  // longer hovers over anything.
  Click({-200, 0}, 1, kTouchPointerBase);
  EXPECT_EQ(router.Selected()->Name(), "A");
  log.clear();
  // The press of an arrow key reaches the selected element as a move first and then the key
  // handlers. Its release and the letter f, code 102, reach only the key handlers.
  Key(InputEvent::Kind::KeyDown, keys::kDown);
  Key(InputEvent::Kind::KeyUp, keys::kDown);
  Key(InputEvent::Kind::KeyDown, 'f');
  EXPECT_EQ(log, (Log{"A move down", "keys key down " + std::to_string(keys::kDown),
                      "keys key up " + std::to_string(keys::kDown), "keys key down 102"}));
  Click({400, 400}, 2, kTouchPointerBase);
  EXPECT_EQ(router.Selected(), nullptr) << "a press on nothing clears the selection";
}

TEST_F(PointerTest, TheRouterTakesTheEnginesQueuedInputWhileEnabled) {
  Element(canvas, "A", {0, 0}, {100, 100});
  InputEvent down;
  down.kind = InputEvent::Kind::PointerDown;
  down.pointerId = 1;
  // Half a step ahead, so the event falls inside the next step and is delivered by it.
  down.time = engine.RealNow() + 0.5 * Engine::kFixedStep;
  engine.PostInput(down);
  engine.Step();
  EXPECT_EQ(log, (Log{"A enter", "A down"}));
  router.SetEnabled(false);
  // Due at once, so silence after the step means the router did not take it, not that the event is
  // still waiting.
  down.time = engine.RealNow();
  engine.PostInput(down);
  engine.Step();
  EXPECT_EQ(log.size(), 2u) << "a disabled router uninstalls itself";
}

TEST(ScreenPointToLocalPoint, MapsThroughThePlacementAndFailsWhenItCannot) {
  Engine engine;
  SceneObject& canvasObject = engine.CreateObject("Canvas");
  auto& canvas = canvasObject.AddComponent<Canvas>();
  canvasObject.AddComponent<LayoutRect>();
  SceneObject& parent = engine.CreateObject("Parent", &canvasObject);
  parent.AddComponent<LayoutRect>();
  // With the parent moved and doubled in size, the mapping has to undo a shift and a scale. The
  // pivot in the lower left corner makes that corner the origin of local points.
  parent.SetLocalPosition({100, 0, 0});
  parent.SetLocalScale({2, 2, 1});
  SceneObject& area = engine.CreateObject("Area", &parent);
  auto& rect = area.AddComponent<LayoutRect>();
  rect.SetSizeDelta({300, 300});
  rect.SetPivot({0, 0});
  rect.SetAnchoredPosition({50, 0});

  // Recognisable values, used again below to show that a failed call leaves the output untouched.
  Vec2 local{7, 7};
  ASSERT_TRUE(ScreenPointToLocalPointInRectangle(rect, {300, 40}, nullptr, local));
  EXPECT_NEAR(local.x, 50, 1e-3f);  // (300 - 100) / 2 - 50
  EXPECT_NEAR(local.y, 20, 1e-3f);

  SceneObject& eye = engine.CreateObject("Eye");
  eye.SetLocalPosition({0, 0, -10});
  auto& camera = eye.AddComponent<Camera>();
  // The same point must give the same local result as in overlay mode, although the canvas is now
  // placed through the camera.
  canvas.SetMode(Canvas::RenderMode::CameraSpace);
  ASSERT_TRUE(ScreenPointToLocalPointInRectangle(rect, {300, 40}, &camera, local));
  EXPECT_NEAR(local.x, 50, 1e-3f) << "a camera-space canvas fills the camera's view, as drawn";

  // A quarter turn about y leaves the rectangle with no width on screen, so no single local point
  // matches the screen point.
  area.SetLocalEulerAngles({0, 90, 0});
  canvas.SetMode(Canvas::RenderMode::Overlay);
  local = {7, 7};
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(rect, {300, 40}, nullptr, local)) << "seen edge-on";
  EXPECT_EQ(local, (Vec2{7, 7}));
  // The turn is undone first, so the NaN coordinate is the only reason left for the next call to
  // fail.
  area.SetLocalEulerAngles({0, 0, 0});
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(rect, {NAN, 0}, nullptr, local));

  // A world-space canvas: the point is cast through the camera onto the rectangle's plane.
  canvas.SetMode(Canvas::RenderMode::WorldSpace);
  canvasObject.SetLocalScale({0.01f, 0.01f, 0.01f});
  camera.orthographic = true;
  camera.orthographicSize = 9.6f;  // 1 world unit is 100 screen units
  // Parent and rectangle go back to the canvas's middle, leaving just the camera and the canvas's
  // scale to affect the result.
  parent.SetLocalScale({1, 1, 1});
  parent.SetLocalPosition({0, 0, 0});
  rect.SetAnchoredPosition({0, 0});
  // The screen point (50, -20) is 0.5 and -0.2 world units from the middle. Divided by the
  // canvas's scale of 0.01 this is 50 and -20 again, as the two factors of a hundred cancel out.
  ASSERT_TRUE(ScreenPointToLocalPointInRectangle(rect, {50, -20}, &camera, local));
  EXPECT_NEAR(local.x, 50, 1e-3f);  // 0.5 world units, in the canvas's hundredths
  EXPECT_NEAR(local.y, -20, 1e-3f);
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(rect, {50, -20}, nullptr, local)) << "no camera";
  // The eye stands at z = -10 and now looks away from the canvas, so the plane is met only by
  // going backwards along the ray.
  eye.SetLocalEulerAngles({0, 180, 0});
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(rect, {50, -20}, &camera, local)) << "behind the camera";
  eye.SetLocalEulerAngles({0, 90, 0});
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(rect, {50, -20}, &camera, local)) << "parallel to the plane";
}

}  // namespace
}  // namespace procession
