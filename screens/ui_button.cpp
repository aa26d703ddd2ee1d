/*
 * Turns pointer, navigation and key callbacks into inspector events. The alt key runs through the
 * same virtual handlers as the pointer, so a subclass that overrides OnPointerDown reacts to key
 * presses too. keyHeld_ pairs the two halves: a release counts only after a press taken here.
 */
#include "screens/ui_button.h"

#include "services/haptic_center.h"
#include "sound/audio_center.h"

namespace procession {

void UIButton::OnPointerEnter(const PointerEvent&) { PointerEnter.Invoke(); }
void UIButton::OnPointerExit(const PointerEvent&) { PointerExit.Invoke(); }

void UIButton::OnPointerDown(const PointerEvent&) {
  if (HapticCenter* haptics = HapticCenter::Instance()) haptics->Trigger(hapticType);
  if (audioClick)
    if (AudioCenter* audio = AudioCenter::Instance()) audio->Play(audioClick);
  PointerDown.Invoke();
}

void UIButton::OnPointerUp(const PointerEvent&) { PointerUp.Invoke(); }

void UIButton::OnPointerClick(const PointerEvent& event) {
  PointerClick.Invoke();
  // A second click raises both events, PointerClick first; a count of 3 raises PointerClick alone.
  if (event.clickCount == 2) PointerClickDouble.Invoke();
}

void UIButton::OnNavigationMove(const NavigationEvent&) { PointerMove.Invoke(); }

void UIButton::OnKeyDown(int key) {
  // Repeated downs of a held key stop here, so one hold gives one press.
  if (altKey == 0 || key != altKey || keyHeld_) return;
  keyHeld_ = true;
  PointerEvent event;
  event.time = Time::RealNow();
  OnPointerDown(event);
}

void UIButton::OnKeyUp(int key) {
  if (!keyHeld_ || key != altKey) return;
  keyHeld_ = false;
  PointerEvent event;
  event.time = Time::RealNow();
  // With the count fixed at 1, quick key presses never raise PointerClickDouble.
  event.clickCount = 1;
  OnPointerUp(event);
  OnPointerClick(event);
}

void UIButton::OnDisable() { keyHeld_ = false; }

}  // namespace procession
