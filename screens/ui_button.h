#pragma once
// A pressable element: the pointer events of its UI element become inspector events, with a haptic
// pulse and a click sound on every pointer down. A button with an `altKey` is also pressed by that
// key: key down acts as a pointer down, key up as a pointer up and a click.
#include <memory>

#include "platform/canvas/pointer.h"
#include "platform/core/engine.h"
#include "services/haptic_type.h"
#include "sound/audio_data.h"

namespace procession {

class UIButton : public Component, public PointerHandler, public KeyHandler {
 public:
  InspectorEvent PointerEnter;
  InspectorEvent PointerExit;
  InspectorEvent PointerDown;  // after the haptic pulse and the click sound
  InspectorEvent PointerUp;
  InspectorEvent PointerClick;        // every click
  InspectorEvent PointerClickDouble;  // the second click of consecutive clicks only
  InspectorEvent PointerMove;         // a navigation move while this is the selected element
  std::shared_ptr<AudioData> audioClick;
  HapticType hapticType = HapticType::None;
  int altKey = 0;  // a key code of platform/canvas/pointer.h or a character; 0 for none

  void OnPointerEnter(const PointerEvent& event) override;
  void OnPointerExit(const PointerEvent& event) override;
  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;
  void OnPointerClick(const PointerEvent& event) override;
  void OnNavigationMove(const NavigationEvent& event) override;

  void OnKeyDown(int key) override;
  void OnKeyUp(int key) override;
  // Forgets a held alt key: its release is not delivered while the button is disabled, so the next
  // press after enabling starts afresh.
  void OnDisable() override;

 private:
  bool keyHeld_ = false;  // the alt key went down on this button
};
}  // namespace procession
