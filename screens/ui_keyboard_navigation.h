#pragma once
// Keyboard and gamepad access to a screen: the Next keys of the game's action map (Tab, Down, Right,
// the d-pad) move the input router's selection to the next element of `elements`, the Previous keys
// to the previous one (wrapping, skipping inactive elements), and Confirm (Return, gamepad A)
// presses the selected element as a pointer would: down on key down, then up and a click on
// key up, with the click count of the router's double-click interval. A highlight rectangle, when
// set, is kept over the selected element.
//
// The mouse and the keys share one selection: the mouse moving onto a listed element selects it.
// Whenever nothing active is selected (a press on nothing, the selected element's page gone) the
// selection falls back to the element last given to Select while it is active, else to the first
// active element, so Confirm always has something to press while a listed element is shown.
#include <vector>

#include "platform/canvas/pointer.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"

namespace procession {

class UIKeyboardNavigation : public Component, public KeyHandler {
 public:
  std::vector<Ref<SceneObject>> elements;  // in the order Tab visits them
  Ref<InputRouter> router;
  Ref<LayoutRect> highlight;  // hidden while nothing listed is selected

  // Selects `element` (a listed one) and makes it the fallback: a page selects its default this way.
  void Select(SceneObject* element);

  void OnKeyDown(int key) override;
  void OnKeyUp(int key) override;
  void Update() override;

 private:
  void Move(int direction);
  SceneObject* Selected() const;
  bool Listed(const SceneObject* element) const;
  SceneObject* FallbackSelection() const;

  Ref<SceneObject> pressed_;    // where Return went down
  Ref<SceneObject> preferred_;  // the last element given to Select
  Ref<SceneObject> hovered_;    // the element the mouse was over at the last update
  Ref<SceneObject> lastClicked_;
  double lastClickTime_ = 0;
  int clickCount_ = 0;
};

}  // namespace procession
