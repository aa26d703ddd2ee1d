/*
 * Keeps a side, announces it through On or Off, and flips it on each press.
 */
#include "screens/ui_button_switch.h"

namespace procession {

void UIButtonSwitch::SetState(bool state) {
  state_ = state;
  if (state_) {
    On.Invoke();
  } else {
    Off.Invoke();
  }
}

void UIButtonSwitch::OnPointerDown(const PointerEvent& event) {
  // The base runs first, so PointerDown handlers that read State still see the old side.
  UIButton::OnPointerDown(event);
  SetState(!state_);
}

void UIButtonSwitch::OnEnable() {
  if (StartValue) SetState(StartValue());
}

void UIButtonSwitch::OnFirstFrame() {
  if (StartValue) SetState(StartValue());
}

}  // namespace procession
