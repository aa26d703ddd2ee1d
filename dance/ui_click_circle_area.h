#pragma once
// The tap area of the game page. Once per beat time, counted from the area's enabling, a combo
// window of 0.4 s opens around the beat; the first tap inside it raises the tap combo, counts a hit,
// charges the energy bar and gives a haptic pulse. A window that closes without a tap resets the
// tap combo and counts a miss. Every tap shows the tap circle where it landed.
#include "dance/ui_click_circle.h"
#include "dance/ui_energe_bar.h"
#include "platform/canvas/pointer.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "services/haptic_type.h"

namespace procession {

class UIClickCircleArea : public Component, public PointerHandler {
 public:
  static constexpr float kWindowLead = 0.2f;  // the window opens this long before each beat
  static constexpr float kWindowLength = 0.4f;
  static constexpr int kSparksCounted = 100;
  static constexpr int kSparksIdle = 3;
  static constexpr float kEnergyMin = 0.07f;  // a counted tap charges a random amount in this range
  static constexpr float kEnergyMax = 0.15f;

  Ref<UIClickCircle> clickCircle;
  Ref<UIEnergeBar> energeBar;
  Ref<TextLabel> comboCountText;  // the tap combo; a counted tap reads the number back from it
  Ref<Camera> uiCamera;           // renders the canvas; taps are converted through it
  HapticType hapticType = HapticType::None;

  bool IsComboTime() const { return isComboTime_; }
  bool IsTouchWithClip() const { return isTouchWithClip_; }
  // Taps that fell in a combo window since the area was made, over every enabling.
  int CountedTaps() const { return countedTaps_; }

  // The window routine; started by name when the area is enabled.
  Routine StartInterval();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFirstFrame() override;
  void OnPointerDown(const PointerEvent& event) override;

 private:
  void ShowCircle(Vec2 screenPoint, int sparks);

  Ref<LayoutRect> rect_;
  bool isDisabled_ = true;
  bool isComboTime_ = false;
  bool isTouchWithClip_ = false;
  int countedTaps_ = 0;
};

}  // namespace procession
