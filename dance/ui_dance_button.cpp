#include "dance/ui_dance_button.h"

#include "dance/ui_dance_button_area.h"
#include "screens/ui_game.h"
#include "tween/tween_alpha.h"
#include "tween/tween_scale.h"

namespace procession {

void UIDanceButton::SetIsIn(bool value) {
  isIn_ = value;
  if (auto* scale = GetComponent<TweenScale>()) scale->SetState(value);
  if (auto* alpha = GetComponent<TweenAlpha>()) alpha->SetState(value);
}

void UIDanceButton::Beat() {
  if (auto* scale = GetComponent<TweenScale>()) {
    scale->ForceSetState(false);
    scale->In();
  }
}

void UIDanceButton::OnFirstFrame() {
  if (fill) fill->SetFillAmount(0);
}

void UIDanceButton::Update() {
  UIGame* game = UIGame::instance.Get();
  if (!game || !game->areaDanceButton || !fill) return;
  for (const Record<UITrailBeat>& beat : game->areaDanceButton->trailBeats) {
    // A marker already hit has had its answer: the tint turns to the next one still to be pressed.
    if (beat->targetButton.Get() != this || !beat->InRange() || beat->Hitted()) continue;
    fill->SetColor(gradient.Evaluate(beat->ButtonPercent() * 0.5f));
    return;
  }
}

}  // namespace procession
