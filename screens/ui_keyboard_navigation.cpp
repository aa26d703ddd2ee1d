/*
 * Turns key presses into selection moves and pointer events, and settles the selection on every
 * update. The selection itself lives in the input router; this component treats anything outside
 * its list as no selection. Key down remembers the pressed element and key up releases that same
 * one, whatever is selected by then. Update lets a hover change select first, then repairs a
 * missing selection, and places the highlight last, so the frame shows the final result.
 */
#include "screens/ui_keyboard_navigation.h"

#include <algorithm>

#include "screens/game_action_map.h"

namespace procession {

namespace {

// Calls `f` on the element's pointer handlers whose components are active and enabled. The test
// comes right before each call, so a handler that an earlier one disabled is skipped.
template <class F>
void ForEachHandler(SceneObject& element, F f) {
  for (PointerHandler* h : element.GetComponents<PointerHandler>()) {
    auto* c = dynamic_cast<Component*>(h);
    if (c && c->IsActiveAndEnabled()) f(*h);
  }
}

}  // namespace

bool UIKeyboardNavigation::Listed(const SceneObject* element) const {
  // Needed because an entry whose object is gone would compare equal to null.
  if (!element) return false;
  return std::any_of(elements.begin(), elements.end(), [element](const auto& e) { return e.Get() == element; });
}

SceneObject* UIKeyboardNavigation::Selected() const {
  InputRouter* r = router.Get();
  SceneObject* selected = r ? r->Selected() : nullptr;
  return Listed(selected) ? selected : nullptr;
}

SceneObject* UIKeyboardNavigation::FallbackSelection() const {
  if (SceneObject* p = preferred_.Get(); p && p->ActiveInHierarchy() && Listed(p)) return p;
  for (const auto& e : elements)
    if (SceneObject* o = e.Get(); o && o->ActiveInHierarchy()) return o;
  return nullptr;
}

void UIKeyboardNavigation::Select(SceneObject* element) {
  if (!Listed(element)) return;
  // Stored even without a router, so Update can apply it as the fallback once one is set.
  preferred_ = element;
  if (InputRouter* r = router.Get()) r->SetSelected(element);
}

void UIKeyboardNavigation::Move(int direction) {
  InputRouter* r = router.Get();
  if (!r || elements.empty()) return;
  const int count = static_cast<int>(elements.size());
  int at = -1;
  for (int i = 0; i < count; ++i)
    if (elements[static_cast<size_t>(i)].Get() == r->Selected()) at = i;
  // With no listed element selected, the start lies just outside the list: among four elements,
  // Next goes from -1 to 0 and Previous from 4 to 3.
  if (at < 0) at = direction > 0 ? -1 : count;
  // At most one full round; if no element is active, the selection stays as it was.
  for (int tries = 0; tries < count; ++tries) {
    // Adding count keeps the remainder from being negative: stepping back from 0 among four gives
    // -1, then 3.
    at = ((at + direction) % count + count) % count;
    SceneObject* candidate = elements[static_cast<size_t>(at)].Get();
    if (candidate && candidate->ActiveInHierarchy()) {
      r->SetSelected(candidate);
      return;
    }
  }
}

void UIKeyboardNavigation::OnKeyDown(int key) {
  if (GameActionMap::Means(key, GameAction::Next)) return Move(1);
  if (GameActionMap::Means(key, GameAction::Previous)) return Move(-1);
  if (!GameActionMap::Means(key, GameAction::Confirm)) return;
  SceneObject* selected = Selected();
  if (!selected || !selected->ActiveInHierarchy()) return;
  pressed_ = selected;
  PointerEvent event;
  event.time = Time::RealNow();
  ForEachHandler(*selected, [&](PointerHandler& h) { h.OnPointerDown(event); });
}

void UIKeyboardNavigation::OnKeyUp(int key) {
  if (!GameActionMap::Means(key, GameAction::Confirm)) return;
  SceneObject* pressed = pressed_.Get();
  // Cleared before the handlers run, so one key down gives at most one click.
  pressed_.Reset();
  if (!pressed) return;
  PointerEvent event;
  event.time = Time::RealNow();
  const float interval = router ? router->doubleClickInterval : 0.3f;
  // The interval runs from the previous click, not the first. With 0.3 seconds, clicks on one
  // element at 1.0, 1.2 and 1.4 count 1, 2 and 3, and one at 2.0 counts 1 again.
  const bool again = lastClicked_.Get() == pressed && event.time - lastClickTime_ <= interval;
  clickCount_ = again ? clickCount_ + 1 : 1;
  lastClicked_ = pressed;
  lastClickTime_ = event.time;
  event.clickCount = clickCount_;
  ForEachHandler(*pressed, [&](PointerHandler& h) { h.OnPointerUp(event); });
  // Tested again because an up handler may have hidden the element, which then gets no click.
  if (pressed->ActiveInHierarchy()) ForEachHandler(*pressed, [&](PointerHandler& h) { h.OnPointerClick(event); });
}

void UIKeyboardNavigation::Update() {
  if (InputRouter* r = router.Get()) {
    // Only a change of the hovered element selects, so a mouse at rest never undoes a key's move.
    SceneObject* hovered = r->Hovered(0);
    if (hovered != hovered_.Get()) {
      // Stored for unlisted elements and for none as well, so coming back to a listed element
      // counts as a change.
      hovered_ = hovered;
      if (Listed(hovered) && hovered->ActiveInHierarchy()) r->SetSelected(hovered);
    }
    const SceneObject* current = Selected();
    if (!current || !current->ActiveInHierarchy())
      if (SceneObject* fallback = FallbackSelection()) r->SetSelected(fallback);
  }
  LayoutRect* frame = highlight.Get();
  if (!frame) return;
  SceneObject* selected = Selected();
  const LayoutRect* target = selected ? selected->GetComponent<LayoutRect>() : nullptr;
  if (!target || !selected->ActiveInHierarchy()) {
    frame->Owner().SetActive(false);
    return;
  }
  frame->Owner().SetActive(true);
  frame->Owner().SetPosition(selected->Position());
  // A 200 by 60 element gives the frame a size delta of 224 by 84.
  frame->SetSizeDelta(target->Size() + Vec2{24, 24});
}

}  // namespace procession
