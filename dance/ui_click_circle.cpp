/*
 * Replays the ring's two tweens from their Out state and emits the sparks on each show.
 */
#include "dance/ui_click_circle.h"

namespace procession {

void UIClickCircle::Show(int sparkAmount) {
  if (tweenAlpha) {
    tweenAlpha->ForceSetState(false);
    tweenAlpha->In();
  }
  if (tweenScale) {
    tweenScale->ForceSetState(false);
    tweenScale->In();
  }
  if (spark) spark->Emit(sparkAmount);
}

}  // namespace procession
