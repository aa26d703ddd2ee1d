/*
 * Shows a number and drives up to three tweens on the same object through the keys in stepInfos.
 * Each pass of the routine sets the tweens to one pair of neighbouring keys, starts them together
 * and waits before taking the next pair. A tween that is absent is left out without changing the
 * timing.
 */
#include "screens/ui_hud_item.h"

#include <string>

#include "sound/audio_center.h"
#include "tween/tween_alpha.h"
#include "tween/tween_position.h"
#include "tween/tween_scale.h"

namespace procession {

void UIHudItem::SetPoint(int point) {
  point_ = point;
  if (text) text->SetText("+ " + std::to_string(point));
}

void UIHudItem::In() {
  if (audio)
    if (AudioCenter* center = AudioCenter::Instance()) center->Play(audio);
  StartRoutine("Moves", Moves());
}

Routine UIHudItem::Moves() {
  TweenAlpha* alpha = GetComponent<TweenAlpha>();
  TweenScale* scale = GetComponent<TweenScale>();
  TweenPosition* position = GetComponent<TweenPosition>();
  // Three keys give two moves; the last key's time and ease go unused. With one key or none the
  // loop is skipped and the object is destroyed at once. Writing i + 1 on the left avoids the
  // unsigned wrap of size() - 1 on an empty list.
  for (size_t i = 0; i + 1 < stepInfos.size(); ++i) {
    const StepInfo& from = stepInfos[i];
    const StepInfo& to = stepInfos[i + 1];
    if (alpha) {
      alpha->valueOut = from.alpha;
      alpha->valueIn = to.alpha;
      alpha->timeIn = from.time;
      alpha->easeIn = from.ease;
      // The previous pass already brought this tween in, so its state is set back before In is
      // called again.
      alpha->ForceSetState(false);
      alpha->In();
    }
    if (position) {
      position->valueOut = {from.offset.x, from.offset.y, 0};
      position->valueIn = {to.offset.x, to.offset.y, 0};
      position->timeIn = from.time;
      position->easeIn = from.ease;
      position->ForceSetState(false);
      position->In();
    }
    if (scale) {
      scale->valueOut = {from.scale, from.scale, from.scale};
      scale->valueIn = {to.scale, to.scale, to.scale};
      scale->timeIn = from.time;
      scale->easeIn = from.ease;
      scale->ForceSetState(false);
      scale->In();
    }
    co_await WaitRealSeconds(from.time);
  }
  Owner().GetEngine().Destroy(Owner());
}

}  // namespace procession
