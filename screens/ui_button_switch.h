#pragma once
// A button with an on/off side that flips on every pointer down and raises On or Off.
#include <functional>

#include "platform/core/engine.h"
#include "screens/ui_button.h"

namespace procession {

class UIButtonSwitch : public UIButton {
 public:
  // Gives the side the switch takes when it is enabled and on its first frame; set by the code that
  // owns the switch.
  using StartValueDelegate = std::function<bool()>;

  StartValueDelegate StartValue;
  InspectorEvent On;
  InspectorEvent Off;

  bool State() const { return state_; }
  // Stores the side, then raises On (true) or Off (false); writing the same side raises again.
  void SetState(bool state);

  void OnPointerDown(const PointerEvent& event) override;
  void OnEnable() override;
  void OnFirstFrame() override;

 private:
  bool state_ = false;
};

}  // namespace procession
