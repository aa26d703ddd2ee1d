/*
 * Turns a placement into a grade and shows it, or shows a miss. Both paths reveal the object on
 * first use, set the label's text and ink, then replay its pop and, unless flashing is reduced, a
 * fill of their own.
 */
#include "dance/ui_grade.h"

#include "dance/comfort_options.h"
#include "tween/tween_scale.h"
#include "util/text_utils.h"

namespace procession {

namespace {
// Restarts the In animation of a tween component: from its Out value to its In value.
template <class Tween>
void Restart(Tween* tween) {
  if (tween) tween->ForceIn();
}
// Null passes through here and through Restart, so an unassigned label or fill is skipped.
template <class Tween>
Tween* On(const Component* c) {
  return c ? c->GetComponent<Tween>() : nullptr;
}

}  // namespace

void UIGrade::ShowOnce() {
  if (firstShow_) return;
  if (auto* scale = GetComponent<TweenScale>()) scale->SetState(true);
  if (auto* alpha = GetComponent<TweenAlpha>()) alpha->SetState(true);
  firstShow_ = true;
}

Grade UIGrade::Beat(float buttonPercent) {
  ShowOnce();
  const Grade grade = GradeOf(buttonPercent);
  if (TextLabel* label = textGrade.Get()) {
    label->SetText(TextUtils::LocUpper(GradeName(grade)));
    label->SetColor(hitInk);
  }
  Restart(On<TweenScale>(textGrade.Get()));
  if (!ComfortOptions::ReduceFlashing()) {
    Restart(fill.Get());
    Restart(On<TweenScale>(fill.Get()));
  }
  return grade;
}

Grade UIGrade::GradeOf(float buttonPercent) const {
  Grade grade = Grade::OK;
  // Both ends of a range count and the last match wins: with 0.4 to 0.5 listed before 0.5 to 0.6,
  // a placement of 0.5 takes the second grade. No match leaves OK.
  if (gradeConfig)
    for (const GradeConfig::Info& info : gradeConfig->infos)
      if (info.range.x <= buttonPercent && buttonPercent <= info.range.y) grade = info.grade;
  return grade;
}

void UIGrade::Miss() {
  ShowOnce();
  if (TextLabel* label = textGrade.Get()) {
    label->SetText(TextUtils::Loc("MISS"));
    label->SetColor(missInk);
  }
  Restart(On<TweenScale>(textGrade.Get()));
  if (!ComfortOptions::ReduceFlashing()) {
    Restart(fillMiss.Get());
    Restart(On<TweenScale>(fillMiss.Get()));
  }
}

}  // namespace procession
