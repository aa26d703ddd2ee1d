#pragma once
// Pointer and navigation events for UI elements. An InputRouter component takes the engine's
// queued input and turns it into calls on the components of the element under the pointer:
// enter, exit, down, up and click (with a click count), a navigation move for the selected
// element, and key presses for every key handler.
//
// Hit-testing follows the drawing order: canvases by sortingOrder (ties in scene order), each
// element after its parent, siblings in order, so the element drawn last under the pointer is the
// top-most. An element can be hit when it has a layout rectangle and an active, enabled component
// that handles pointer events, and the point falls inside its rectangle as placed on screen (so
// decorations drawn over a button never take its presses). Under a canvas group whose
// `interactable` is false nothing is hit, so the pointer passes on to whatever lies below.
//
// Pointer positions are canvas units of the reference canvas, as the window and the runners post
// them. Pointer ids from kTouchPointerBase on are touches; lower ids are mouse buttons (0 for a
// bare mouse move). A mouse keeps hovering after its button goes up; a touch leaves its element
// when it lifts.
#include <cstdint>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace procession {

class Camera;
class Canvas;
class LayoutRect;

inline constexpr int kTouchPointerBase = 1000;

// Keys that have no character; the window reports printable keys by their character code.
namespace keys {
inline constexpr int kLeft = 0x110001;
inline constexpr int kRight = 0x110002;
inline constexpr int kUp = 0x110003;
inline constexpr int kDown = 0x110004;
inline constexpr int kReturn = 0x110005;
inline constexpr int kF11 = 0x110006;
inline constexpr int kSpace = ' ';
inline constexpr int kTab = '\t';
inline constexpr int kEscape = 27;
inline constexpr int kBackspace = '\b';
// Gamepad buttons, reported as keys so that one table maps every device (Xbox layout names).
inline constexpr int kPadA = 0x110101;
inline constexpr int kPadB = 0x110102;
inline constexpr int kPadX = 0x110103;
inline constexpr int kPadY = 0x110104;
inline constexpr int kPadBack = 0x110105;
inline constexpr int kPadStart = 0x110106;
inline constexpr int kPadLeftShoulder = 0x110107;
inline constexpr int kPadRightShoulder = 0x110108;
inline constexpr int kPadUp = 0x110109;
inline constexpr int kPadDown = 0x11010a;
inline constexpr int kPadLeft = 0x11010b;
inline constexpr int kPadRight = 0x11010c;
}  // namespace keys

enum class MoveDirection { Left, Up, Right, Down };

struct PointerEvent {
  int pointerId = 0;
  Vec2 position;       // canvas units
  Vec2 pressPosition;  // where the current press began
  double time = 0;     // real clock, seconds
  int clickCount = 0;  // consecutive clicks on the same element within the double-click interval
  bool IsTouch() const { return pointerId >= kTouchPointerBase; }
};

struct NavigationEvent {
  MoveDirection direction = MoveDirection::Left;
};

// Implemented by components that take pointer events (buttons, tap areas, list entries). The router
// reaches a handler only while its component is active and enabled.
class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerEnter(const PointerEvent&) {}
  virtual void OnPointerExit(const PointerEvent&) {}
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  // A down and an up on the same element.
  virtual void OnPointerClick(const PointerEvent&) {}
  // A move of the pointer that pressed this element, until it goes up, wherever it is (a slider
  // follows a drag that leaves it).
  virtual void OnPointerDrag(const PointerEvent&) {}
  // An arrow key while this element is the selected one (the last one pressed).
  virtual void OnNavigationMove(const NavigationEvent&) {}
};

// Implemented by components that take key presses wherever the pointer is. Every active, enabled
// key handler receives each key, in scene order.
class KeyHandler {
 public:
  virtual ~KeyHandler() = default;
  virtual void OnKeyDown(int /*key*/) {}
  virtual void OnKeyUp(int /*key*/) {}
};

// Installs itself as its engine's input router while it is active and enabled; one per scene.
class InputRouter : public Component {
 public:
  float doubleClickInterval = 0.3f;  // real seconds between clicks that count together

  // Delivers one event as the engine's step does; for tests and runners that skip the queue.
  void Route(const InputEvent& event);
  // A navigation move for the selected element, as an arrow key gives.
  void Navigate(MoveDirection direction);

  // The element last pressed, which receives navigation moves; nullptr when none, gone, or the
  // last press hit nothing.
  SceneObject* Selected() const { return selected_.Get(); }
  void SetSelected(SceneObject* element) { selected_ = element; }
  // The element a pointer is over, or nullptr. Every mouse button shares one pointer.
  SceneObject* Hovered(int pointerId) const;

  // The element a press at `canvasPoint` reaches, or nullptr. Every active, enabled pointer handler
  // on it receives the events, in component order. Routed events find it the same way, through the
  // router's kept drawing order.
  static SceneObject* ElementAt(const Engine& engine, Vec2 canvasPoint);

  void OnEnable() override;
  void OnDisable() override;

 private:
  struct PointerState {
    int id = 0;  // 0 for the mouse, the pointer id for a touch
    Ref<SceneObject> hovered;
    Ref<SceneObject> pressed;
    Vec2 pressPosition;
    Ref<SceneObject> lastClicked;
    double lastClickTime = 0;
    int clickCount = 0;
  };
  // The canvases in drawing order. Collected again only when a canvas joins or leaves the scene or
  // an object changes parent, and sorted again only then or when a sorting order changes. A copy
  // of the router starts empty.
  struct CanvasOrder {
    struct Entry {
      Ref<Canvas> canvas;
      int sortingOrder = 0;  // as last sorted
    };
    CanvasOrder() = default;
    CanvasOrder(const CanvasOrder&) {}
    CanvasOrder& operator=(const CanvasOrder&) = delete;

    void Collect(const Engine& engine);
    void Sort();
    // Brings the order up to date, collecting afresh when a kept canvas has gone.
    void Refresh(const Engine& engine);
    SceneObject* ElementAt(Vec2 canvasPoint) const;

    std::vector<Entry> entries;   // scene order
    std::vector<size_t> drawing;  // indices into entries, drawn first to last
    uint64_t canvasGeneration = 0;
    uint64_t reparentCount = 0;
    bool collected = false;
  };

  PointerState& StateOf(int pointerId);
  void Hover(PointerState& state, SceneObject* target, const PointerEvent& event);
  SceneObject* RoutedElementAt(const Engine& engine, Vec2 canvasPoint);

  std::vector<PointerState> pointers_;
  CanvasOrder canvasOrder_;
  Ref<SceneObject> selected_;
  Engine* installedOn_ = nullptr;
};

// Converts a screen point (canvas units, as pointer events carry them) into the local plane of
// `rect`, relative to its pivot: the point a child placed there would need. An overlay or
// camera-space canvas is mapped as drawn, its camera's view filling the canvas; a world-space
// canvas needs `camera`, through which the point is cast onto the rectangle's plane. False when the
// point cannot be converted: a rectangle seen edge-on, a ray parallel to its plane or meeting it
// behind the camera, a world-space canvas without a camera, or a non-finite point.
bool ScreenPointToLocalPointInRectangle(const LayoutRect& rect, Vec2 screenPoint, const Camera* camera,
                                        Vec2& localPoint);

}  // namespace procession
