/*
 * Delivers an engine's pointer and key input to handler components on scene objects. While
 * enabled, a router is installed as the engine's input callback, and Route handles every event:
 * for a pointer it finds the topmost element under the point, updates the hover, then sends drag,
 * press, release or click. The element search goes through CanvasOrder, a kept list of canvases
 * that is refreshed before each routed lookup. Handlers may alter the scene or route more input
 * while being called, so handler lists are snapshots and pointer states are fetched anew.
 * ScreenPointToLocalPointInRectangle stands apart and uses just the plane helpers.
 */
#include "platform/canvas/pointer.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"

namespace procession {
namespace {

// The router each engine delivers to, so that a router going away only uninstalls itself.
std::unordered_map<const Engine*, const InputRouter*>& Installed() {
  // One map shared by all routers, created on the first call.
  static std::unordered_map<const Engine*, const InputRouter*> installed;
  return installed;
}

// The plane of a layout rectangle as placed in `root`'s space, seen from the front:
// root = a u + b v + c, d u + e v + f for a local point (u, v).
struct Plane2 {
  float a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
  // Solves the two plane equations for (u, v) by Cramer's rule. With a = e = 2, b = d = 0, c = 100
  // and f = 50, det is 4 and the point (110, 60) gives local (5, 5). A determinant near zero means
  // the rectangle is seen edge-on or scaled to nothing, so no single local point exists. `local`
  // may hold non-finite numbers when the result is false.
  bool Invert(Vec2 p, Vec2& local) const {
    const float det = a * e - b * d;
    if (!std::isfinite(det) || std::abs(det) < 1e-12f) return false;
    const float x = p.x - c, y = p.y - f;
    local = {(e * x - b * y) / det, (a * y - d * x) / det};
    return std::isfinite(local.x) && std::isfinite(local.y);
  }
};

// Carries the local origin and the two unit points into `root`'s space; their differences from the
// origin are the columns of the map. Depth is dropped, which is what makes this the view from the
// front.
Plane2 PlaneIn(const SceneObject& o, const SceneObject& root) {
  auto toRoot = [&](Vec3 p) { return root.InverseTransformPoint(o.TransformPoint(p)); };
  const Vec3 origin = toRoot({0, 0, 0}), ux = toRoot({1, 0, 0}), uy = toRoot({0, 1, 0});
  return {ux.x - origin.x, uy.x - origin.x, origin.x, ux.y - origin.y, uy.y - origin.y, origin.y};
}

// The canvas an element is drawn in: the top-most canvas above it (nested canvases draw as part of
// their outer one), or nullptr.
const SceneObject* CanvasOf(const SceneObject& o) {
  // Walks all the way to the scene root instead of stopping at the first canvas, so the last one
  // stored is the outermost. Disabled canvases do not count.
  const SceneObject* canvas = nullptr;
  for (const SceneObject* p = &o; p; p = p->Parent())
    if (const auto* c = p->GetComponent<Canvas>(); c && c->Enabled()) canvas = p;
  return canvas;
}

// PointerHandler is a separate interface that a component may implement, hence the dynamic_cast on
// each component.
bool HasHandler(const SceneObject& o) {
  for (const auto& c : o.Components())
    if (!c->IsDestroyed() && c->IsActiveAndEnabled() && dynamic_cast<PointerHandler*>(c.get())) return true;
  return false;
}

bool Hits(const SceneObject& o, const SceneObject& canvas, Vec2 point) {
  const auto* rect = o.GetComponent<LayoutRect>();
  if (!rect || !HasHandler(o)) return false;
  Vec2 local;
  if (!PlaneIn(o, canvas).Invert(point, local)) return false;
  const Vec2 lo = rect->RectMin(), hi = rect->RectMax();
  // Edges count as inside, so a point on the border of two touching elements hits both and drawing
  // order decides.
  return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y;
}

// The element drawn last under `point` in the subtree of `o`: children after their parent,
// later siblings over earlier ones.
const SceneObject* TopMost(const SceneObject& o, const SceneObject& canvas, Vec2 point) {
  // A group that is not interactable takes itself and its whole subtree out of the search, so an
  // element behind it can be hit instead.
  if (const auto* group = o.GetComponent<CanvasGroup>(); group && group->Enabled() && !group->interactable)
    return nullptr;
  const auto& children = o.Children();
  // Children are searched before the parent's own rectangle is tested, so a child that sticks out
  // of its parent can still be hit.
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->ActiveSelf())
      if (const SceneObject* hit = TopMost(**it, canvas, point)) return hit;
  return Hits(o, canvas, point) ? &o : nullptr;
}

// A disabled canvas does not end the descent: enabled canvases below it are collected on their
// own.
void CollectCanvases(const SceneObject& o, std::vector<const Canvas*>& out) {
  for (const auto& c : o.Components())
    if (auto* canvas = dynamic_cast<const Canvas*>(c.get()); canvas && !c->IsDestroyed() && c->Enabled()) {
      out.push_back(canvas);
      return;  // a canvas inside it draws as part of it
    }
  for (const auto& child : o.Children())
    if (child->ActiveSelf()) CollectCanvases(*child, out);
}

template <class F>
void ForEachHandler(SceneObject* o, F call) {
  if (!o) return;
  // Handlers may change the object's components; walk a snapshot of live references.
  std::vector<Ref<Component>> handlers;
  for (const auto& c : o->Components())
    if (dynamic_cast<PointerHandler*>(c.get())) handlers.emplace_back(c.get());
  // Checked again right before each call, because an earlier handler may have destroyed or
  // disabled this one.
  for (auto& ref : handlers)
    if (Component* c = ref.Get(); c && c->IsActiveAndEnabled()) call(*dynamic_cast<PointerHandler*>(c));
}

// Leaves `direction` unset for other keys, so read it only after a true result.
bool IsNavigationKey(int key, MoveDirection& direction) {
  switch (key) {
    case keys::kLeft: direction = MoveDirection::Left; return true;
    case keys::kRight: direction = MoveDirection::Right; return true;
    case keys::kUp: direction = MoveDirection::Up; return true;
    case keys::kDown: direction = MoveDirection::Down; return true;
    default: return false;
  }
}

// Lists a parent's handlers before its children's, which is also the order in which Route calls
// them.
void CollectKeyHandlers(const SceneObject& o, std::vector<Ref<Component>>& out) {
  if (!o.ActiveInHierarchy()) return;
  for (const auto& c : o.Components())
    if (!c->IsDestroyed() && c->IsActiveAndEnabled() && dynamic_cast<KeyHandler*>(c.get())) out.emplace_back(c.get());
  for (const auto& child : o.Children()) CollectKeyHandlers(*child, out);
}

}  // namespace

void InputRouter::CanvasOrder::Collect(const Engine& engine) {
  std::vector<const Canvas*> found;
  for (const auto& root : engine.Roots())
    if (root->ActiveSelf()) CollectCanvases(*root, found);
  entries.clear();
  for (const Canvas* c : found) entries.push_back({const_cast<Canvas*>(c), c->sortingOrder});
  // Remember the state the list was built from; Refresh compares these stamps to tell whether it
  // still holds.
  canvasGeneration = Canvas::Generation();
  reparentCount = engine.ReparentCount();
  collected = true;
  Sort();
}

// Sorts indices and leaves the entries in scene order, so a later Sort breaks ties the same way.
// Orders 5, 0, 5 give drawing 1, 0, 2: of the two equal canvases, the later in the scene draws on
// top.
void InputRouter::CanvasOrder::Sort() {
  drawing.resize(entries.size());
  for (size_t i = 0; i < drawing.size(); ++i) drawing[i] = i;
  std::stable_sort(drawing.begin(), drawing.end(),
                   [&](size_t a, size_t b) { return entries[a].sortingOrder < entries[b].sortingOrder; });
}

// Does the least work that keeps the list right: a full walk when a stamp differs or a canvas has
// gone, a new sort when just a sortingOrder changed, and otherwise nothing.
void InputRouter::CanvasOrder::Refresh(const Engine& engine) {
  if (!collected || canvasGeneration != Canvas::Generation() || reparentCount != engine.ReparentCount()) {
    Collect(engine);
    return;
  }
  bool changed = false;
  for (Entry& e : entries) {
    const Canvas* c = e.canvas.Get();
    if (!c) {  // a kept canvas has gone
      Collect(engine);
      return;
    }
    if (c->sortingOrder != e.sortingOrder) {
      e.sortingOrder = c->sortingOrder;
      changed = true;
    }
  }
  if (changed) Sort();
}

SceneObject* InputRouter::CanvasOrder::ElementAt(Vec2 canvasPoint) const {
  if (!std::isfinite(canvasPoint.x) || !std::isfinite(canvasPoint.y)) return nullptr;
  // Backwards through the drawing order, so the canvas drawn last is asked first. The references
  // are used without a null check, so Collect or Refresh has to run just before this.
  for (auto it = drawing.rbegin(); it != drawing.rend(); ++it) {
    const SceneObject& canvas = entries[*it].canvas->Owner();
    if (const SceneObject* hit = TopMost(canvas, canvas, canvasPoint)) return const_cast<SceneObject*>(hit);
  }
  return nullptr;
}

// Builds a fresh list for each call, so it needs no router; RoutedElementAt reuses the kept one.
SceneObject* InputRouter::ElementAt(const Engine& engine, Vec2 canvasPoint) {
  CanvasOrder order;
  order.Collect(engine);
  return order.ElementAt(canvasPoint);
}

SceneObject* InputRouter::RoutedElementAt(const Engine& engine, Vec2 canvasPoint) {
  canvasOrder_.Refresh(engine);
  return canvasOrder_.ElementAt(canvasPoint);
}

// Ids below kTouchPointerBase share state 0, while each touch has its own. An unknown id adds a
// state, so treat the returned reference as good only until the next call that may add one.
InputRouter::PointerState& InputRouter::StateOf(int pointerId) {
  const int id = pointerId >= kTouchPointerBase ? pointerId : 0;
  for (auto& s : pointers_)
    if (s.id == id) return s;
  pointers_.push_back({});
  pointers_.back().id = id;
  return pointers_.back();
}

// Looks up without creating, so asking about an unknown pointer gives nullptr and leaves no state
// behind.
SceneObject* InputRouter::Hovered(int pointerId) const {
  const int id = pointerId >= kTouchPointerBase ? pointerId : 0;
  for (const auto& s : pointers_)
    if (s.id == id) return s.hovered.Get();
  return nullptr;
}

void InputRouter::Hover(PointerState& state, SceneObject* target, const PointerEvent& event) {
  SceneObject* old = state.hovered.Get();
  if (old == target) return;
  // Stored before the handlers run, so input routed from inside them already sees the new hover;
  // `state` is not touched afterwards.
  state.hovered = target;
  ForEachHandler(old, [&](PointerHandler& h) { h.OnPointerExit(event); });
  ForEachHandler(target, [&](PointerHandler& h) { h.OnPointerEnter(event); });
}

void InputRouter::Route(const InputEvent& in) {
  SceneObject* self = GetSceneObject();
  if (!self) return;
  const Engine& engine = self->GetEngine();
  switch (in.kind) {
    case InputEvent::Kind::PointerMove:
    case InputEvent::Kind::PointerDown:
    case InputEvent::Kind::PointerUp: {
      // The state is looked up again after each call out: a handler may post or route more input.
      const int key = in.pointerId >= kTouchPointerBase ? in.pointerId : 0;
      PointerEvent event;
      event.pointerId = in.pointerId;
      event.position = in.position;
      event.time = in.time;
      // Drag and release events thus carry the position of the last press; a new press overwrites
      // it below.
      event.pressPosition = StateOf(key).pressPosition;
      SceneObject* target = RoutedElementAt(engine, in.position);
      // Hover comes first, so an element gets its enter before the press that lands on it.
      Hover(StateOf(key), target, event);
      if (in.kind == InputEvent::Kind::PointerMove) {
        // Drags go to the element that was pressed, even when the pointer has moved off it.
        if (SceneObject* pressed = StateOf(key).pressed.Get())
          ForEachHandler(pressed, [&](PointerHandler& h) { h.OnPointerDrag(event); });
      } else if (in.kind == InputEvent::Kind::PointerDown) {
        PointerState& state = StateOf(key);
        state.pressed = target;
        state.pressPosition = event.pressPosition = in.position;
        selected_ = target;  // a press on nothing clears the selection
        ForEachHandler(target, [&](PointerHandler& h) { h.OnPointerDown(event); });
      } else if (in.kind == InputEvent::Kind::PointerUp) {
        PointerState& state = StateOf(key);
        SceneObject* pressed = state.pressed.Get();
        // Cleared before the handlers run, so a move routed from inside them is no longer taken
        // for a drag.
        state.pressed.Reset();
        ForEachHandler(pressed, [&](PointerHandler& h) { h.OnPointerUp(event); });
        // Releasing over another element sends the up event but no click.
        if (pressed && pressed == target) {
          PointerState& s = StateOf(key);
          // Timed from the previous click, not the first. With an interval of 0.3, clicks on one
          // element at 1.0, 1.2 and 1.4 count 1, 2, 3, while a third click at 1.6 would start
          // again at 1.
          const bool again = s.lastClicked.Get() == pressed && s.clickCount > 0 &&
                             in.time - s.lastClickTime <= static_cast<double>(doubleClickInterval);
          s.clickCount = again ? s.clickCount + 1 : 1;
          s.lastClicked = pressed;
          s.lastClickTime = in.time;
          event.clickCount = s.clickCount;
          ForEachHandler(pressed, [&](PointerHandler& h) { h.OnPointerClick(event); });
        }
        // A lifted finger hovers over nothing, so the exit is sent here, after any click.
        if (event.IsTouch()) Hover(StateOf(key), nullptr, event);
      }
      break;
    }
    case InputEvent::Kind::KeyDown:
    case InputEvent::Kind::KeyUp: {
      MoveDirection direction;
      // The selected element hears of a navigation key before the key handlers do, and on key down
      // only.
      if (in.kind == InputEvent::Kind::KeyDown && IsNavigationKey(in.key, direction)) Navigate(direction);
      std::vector<Ref<Component>> handlers;
      // Key events go to every active KeyHandler in the scene, whatever is selected. All are
      // gathered first, since a handler may change the tree.
      for (const auto& root : engine.Roots()) CollectKeyHandlers(*root, handlers);
      for (auto& ref : handlers) {
        Component* c = ref.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        auto* h = dynamic_cast<KeyHandler*>(c);
        if (in.kind == InputEvent::Kind::KeyDown)
          h->OnKeyDown(in.key);
        else
          h->OnKeyUp(in.key);
      }
      break;
    }
    case InputEvent::Kind::Quit:
    case InputEvent::Kind::FileDrop: break;
  }
}

void InputRouter::Navigate(MoveDirection direction) {
  SceneObject* selected = selected_.Get();
  // An inactive element stays selected but gets no moves until it is active again.
  if (!selected || !selected->ActiveInHierarchy()) return;
  const NavigationEvent event{direction};
  ForEachHandler(selected, [&](PointerHandler& h) { h.OnNavigationMove(event); });
}

void InputRouter::OnEnable() {
  Engine& engine = Owner().GetEngine();
  installedOn_ = &engine;
  // A router enabled later on the same engine takes the place of the earlier one, both in the map
  // and as the callback.
  Installed()[&engine] = this;
  engine.SetInputRouter([this](const InputEvent& e) { Route(e); });
}

void InputRouter::OnDisable() {
  if (!installedOn_) return;
  auto& installed = Installed();
  // If router B was enabled after A, disabling A finds B in the map and leaves its callback alone.
  // Otherwise the callback has to go, because it captured `this`.
  if (auto it = installed.find(installedOn_); it != installed.end() && it->second == this) {
    installed.erase(it);
    installedOn_->SetInputRouter(nullptr);
  }
  installedOn_ = nullptr;
}

// True means that a point on the rectangle's plane was found, not that it lies within the
// rectangle. The camera matters only for world-space canvases, where it is required.
bool ScreenPointToLocalPointInRectangle(const LayoutRect& rect, Vec2 screenPoint, const Camera* camera,
                                        Vec2& localPoint) {
  const SceneObject* self = rect.GetSceneObject();
  if (!self || !std::isfinite(screenPoint.x) || !std::isfinite(screenPoint.y)) return false;
  const SceneObject* canvasObject = CanvasOf(*self);
  const Canvas* canvas = canvasObject ? canvasObject->GetComponent<Canvas>() : nullptr;
  if (!canvas || canvas->Mode() != Canvas::RenderMode::WorldSpace) {
    // Drawn flat on the screen: the screen point is a point of the canvas.
    const SceneObject* root = canvasObject;
    // Without a canvas, the topmost ancestor's space stands in for the screen.
    if (!root)
      for (root = self; root->Parent();) root = root->Parent();
    return PlaneIn(*self, *root).Invert(screenPoint, localPoint);
  }
  const SceneObject* eye = camera ? camera->GetSceneObject() : nullptr;
  if (!eye) return false;
  // The ray through the screen point, in the camera's space, then the world's.
  const Vec2 view{screenPoint.x / Canvas::kReferenceSize.x * 2, screenPoint.y / Canvas::kReferenceSize.y * 2};
  Vec3 origin, direction;
  // Orthographic rays start spread over the view and run parallel: with orthographicSize 5 and
  // aspect 1.5 the corner (1, 1) starts at (7.5, 5). Perspective rays all start at the eye and fan
  // out; a vertical field of view of 90° makes `half` 1.
  if (camera->orthographic) {
    origin = {view.x * camera->orthographicSize * camera->aspect, view.y * camera->orthographicSize, 0};
    direction = {0, 0, 1};
  } else {
    const float half = std::tan(camera->fieldOfView * kDegToRad / 2);
    direction = {view.x * half * camera->aspect, view.y * half, 1};
  }
  const Vec3 worldOrigin = eye->TransformPoint(origin);
  // Two points are transformed and then subtracted, so the scale and rotation of both objects
  // enter the direction while their positions cancel out.
  const Vec3 worldAhead = eye->TransformPoint(origin + direction);
  const Vec3 o = self->InverseTransformPoint(worldOrigin);
  const Vec3 d = self->InverseTransformPoint(worldAhead) - o;
  if (!(std::abs(d.z) > 1e-9f)) return false;  // parallel to the rectangle's plane
  // In the rectangle's own space its plane is z = 0, so t solves o.z + t × d.z = 0: from o.z = −10
  // with d.z = 2, t is 5.
  const float t = -o.z / d.z;
  if (!(t >= 0) || !std::isfinite(t)) return false;  // the plane lies behind the camera
  localPoint = {o.x + d.x * t, o.y + d.y * t};
  return std::isfinite(localPoint.x) && std::isfinite(localPoint.y);
}

}  // namespace procession
