/*
 * Plays the finale as one timed routine: scaling at once, the coffin's turn after about 0.5 s,
 * sitting up after 1 s and clapping after 1.2 s. A missing part is skipped, but its wait remains.
 */
#include "team/fx_success.h"

#include "tween/tween_scale.h"

namespace procession {

void FXSuccess::Open() { StartRoutine("Open_Coroutine", Open_Coroutine()); }

Routine FXSuccess::Open_Coroutine() {
  if (TweenScale* scale = GetComponent<TweenScale>()) scale->In();
  co_await WaitSeconds(kStepWait);
  if (coffinRotator) coffinRotator->In();
  co_await WaitSeconds(kStepWait);
  if (zombieAnimator) zombieAnimator->SetTrigger("SitUp");
  co_await WaitSeconds(kSitUpWait);
  if (zombieAnimator) zombieAnimator->SetBool("IsClapping", true);
}

}  // namespace procession
