#include "dance/ui_trail_beat.h"

#include <cmath>

#include "dance/comfort_options.h"
#include "dance/game_manager.h"
#include "dance/ui_grade.h"
#include "screens/ui_game.h"
#include "tween/tween_alpha.h"
#include "tween/tween_scale.h"

namespace procession {

namespace {
constexpr int kSparkCount = 10;
constexpr float kDestroyAfterHit = 1;
constexpr float kDestroyPastPercent = 2;
constexpr float kDiamondScale = 0.75f;
}  // namespace

bool UITrailBeat::InRange() const { return buttonRange.x < trailPercent && trailPercent < buttonRange.y; }

float UITrailBeat::ButtonPercent() const {
  if (!InRange()) return 0;
  // Half the window is the unit: with 0.9 to 1.1, a percent of 0.95 gives 0.05 / 0.1 = 0.5 and
  // 1.05 gives 1.5.
  return std::fabs((trailPercent - buttonRange.x) / ((buttonRange.y - buttonRange.x) * 0.5f));
}

void UITrailBeat::Hit() {
  if (hitted_) return;
  hitted_ = true;
  if (SceneObject* self = GetSceneObject()) {
    if (spark) spark->Emit(kSparkCount);
    if (auto* alpha = self->GetComponent<TweenAlpha>()) {
      // The two tweens start from opposite ends: the alpha is forced in so it can fade out, the
      // scale is forced out so it can pop in.
      alpha->ForceSetState(true);
      alpha->Out();
    }
    if (auto* scale = self->GetComponent<TweenScale>()) {
      scale->ForceSetState(false);
      scale->In();
    }
  }
  if (GameManager* game = GameManager::instance.Get()) game->GetHit();
  if (SceneObject* self = GetSceneObject()) self->GetEngine().Destroy(*self, kDestroyAfterHit);
}

void UITrailBeat::StartTravelled(float seconds) {
  trailTimer_ = seconds;
  trailPercent = trailTimer_ / trailTime;
}

void UITrailBeat::OnFirstFrame() {
  rect_ = GetComponent<LayoutRect>();
  circleImage_ = circle ? circle->GetComponent<UIImage>() : nullptr;
  Owner().SetLocalScale({1, 1, 1});
  if (circle) circle->Owner().SetLocalScale({0, 0, 0});
}

void UITrailBeat::Update() {
  const float dt = Time::Delta();
  trailTimer_ += dt;
  trailPercent = trailTimer_ / trailTime;
  if (trailPercent > kDestroyPastPercent) Owner().GetEngine().Destroy(Owner());

  if (circle) {
    const int style = ComfortOptions::MarkerStyle();
    float shapeScale = 1;
    const float drawn = drawLead != 0 ? trailPercent + drawLead / trailTime : trailPercent;
    if (circleImage_) {
      if (missed_) {
        Color grey = missColor;
        const float past = trailPercent - buttonRange.y;
        grey.a *= missFade > 0 ? Clamp01(1 - past / missFade) : 0;
        circleImage_->SetColor(grey);
      } else {
        Color tint = gradient.Evaluate(drawn);
        if (style != 0) {
          // The side's colour carries the meaning; the authored gradient keeps only its fade-in.
          const Color side =
              pos == PosType::R ? ComfortOptions::SafePalette::kRight : ComfortOptions::SafePalette::kLeft;
          tint = {side.r, side.g, side.b, tint.a};
        }
        circleImage_->SetColor(tint);
      }
      // A RIGHT diamond is the square turned a quarter of a right angle, shrunk so that its corners
      // reach about as far as the round marker's edge.
      const bool diamond = style == 2 && pos == PosType::R;
      circleImage_->shape = diamond ? UIImage::Shape::Rectangle : UIImage::Shape::Circle;
      circle->Owner().SetLocalEulerAngles({0, 0, diamond ? 45.f : 0.f});
      if (diamond) shapeScale = kDiamondScale;
    }
    const float size = sizeCurve.Evaluate(drawn) * shapeScale;
    circle->Owner().SetLocalScale({size, size, size});
  }
  if (hitted_) return;

  // Down the trail: the anchored position's y falls by speed x dt. The rectangle keeps the anchored
  // position in the local position, so moving the latter moves the former without a walk up the
  // parents' rectangles.
  if (rect_) {
    Vec3 p = Owner().LocalPosition();
    p.y -= speed * dt;
    Owner().SetLocalPosition(p);
  }
  if (!missed_ && trailPercent > buttonRange.y) {
    if (UIGame* game = UIGame::instance.Get())
      if (game->grade) game->grade->Miss();
    missed_ = true;
    if (GameManager* manager = GameManager::instance.Get()) manager->GetMissed();
  }
}

}  // namespace procession
