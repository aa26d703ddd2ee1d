/*
 * Pulses the icon on a drop, so 3 to 2 pulses and 2 to 3 does not.
 */
#include "dance/ui_life_counter.h"

#include <string>

namespace procession {

void UILifeCounter::SetCount(int n) {
  if (n < count_)
    if (TweenScale* pulse = icon.Get()) pulse->ForceIn();
  count_ = n;
  if (TextLabel* label = text.Get()) label->SetText(std::to_string(n));
}

}  // namespace procession
