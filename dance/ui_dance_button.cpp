#include "dance/ui_dance_button.h"

#include <cmath>

#include "dance/comfort_options.h"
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
  ring_ = GetComponent<UIImage>();
  if (ring_) authoredRing_ = ring_->Color();
}

void UIDanceButton::Update() {
  UIGame* game = UIGame::instance.Get();
  if (!game || !game->areaDanceButton || !fill) return;
  const int style = ComfortOptions::MarkerStyle();
  if (ring_ && (style != 0 || ringTinted_)) {
    // The ring wears its side's colour, so a button and its markers match. Only the colour is
    // written: the ring's alpha belongs to the show/hide tween.
    const bool right = game->areaDanceButton->buttonR.Get() == this;
    const Color rgb = style == 0 ? authoredRing_
                      : right    ? ComfortOptions::SafePalette::kRight
                                 : ComfortOptions::SafePalette::kLeft;
    ring_->SetColor({rgb.r, rgb.g, rgb.b, ring_->Color().a});
    ringTinted_ = style != 0;
  }
  for (const Record<UITrailBeat>& beat : game->areaDanceButton->trailBeats) {
    // A marker already hit has had its answer: the tint turns to the next one still to be pressed.
    if (beat->targetButton.Get() != this || !beat->InRange() || beat->Hitted()) continue;
    fill->SetColor(Tint(beat->ButtonPercent() * 0.5f, style));
    return;
  }
}

Color UIDanceButton::Tint(float placement, int style) const {
  if (style == 0) return gradient.Evaluate(placement);
  // The authored gold stays at the centre; the ends take the palette's early and late.
  const Color centre = gradient.Evaluate(0.5f);
  const Color end = placement < 0.5f ? ComfortOptions::SafePalette::kEarly : ComfortOptions::SafePalette::kLate;
  const float t = Clamp01(std::fabs(placement - 0.5f) * 2);
  return centre + (end - centre) * t;
}

}  // namespace procession
