#pragma once
// Keyboard and gamepad access to a screen: the Next keys of the game's action map (Tab, Down, Right,
// the d-pad) move the input router's selection to the next element of `elements`, the Previous keys
// to the previous one (wrapping, skipping inactive elements), and Confirm (Return, gamepad A)
// presses the selected element as a pointer would: down on key down, then up and a click on
// key up, with the click count of the router's double-click interval. A highlight rectangle, when
// set, is kept over the selected element.
#include <vector>

#include "platform/engine.h"
#include "platform/pointer.h"
#include "platform/ui.h"

namespace procession {

class UIKeyboardNavigation : public Component, public KeyHandler {
 public:
  std::vector<Ref<SceneObject>> elements;  // in the order Tab visits them
  Ref<InputRouter> router;
  Ref<LayoutRect> highlight;  // hidden while nothing listed is selected

  void OnKeyDown(int key) override;
  void OnKeyUp(int key) override;
  void Update() override;

 private:
  void Move(int direction);
  SceneObject* Selected() const;

  Ref<SceneObject> pressed_;  // where Return went down
  Ref<SceneObject> lastClicked_;
  double lastClickTime_ = 0;
  int clickCount_ = 0;
};

}  // namespace procession
