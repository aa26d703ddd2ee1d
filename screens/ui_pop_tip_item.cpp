/*
 * Moves one tip along the area's keys by reloading three tweens, for opacity, position and scale,
 * at every move. Step heads for the next key and restarts the stay clock; Update runs that clock
 * and, once it passes the key's stayTime, starts the fade and gives the tip back through Retire.
 * Keys and timing are read from the area at each use, so they are not copied into the tip.
 */
#include "screens/ui_pop_tip_item.h"

#include <string>

#include "tween/tween_alpha.h"
#include "tween/tween_position.h"
#include "tween/tween_scale.h"
#include "util/text_utils.h"

namespace procession {

void UIPopTipItem::OnCreate() {
  // The area is looked up once, on the direct parent, so a tip has to be created as its child.
  // Otherwise Key finds nothing and Reset, Step and Out do nothing.
  if (SceneObject* parent = Owner().Parent()) popTip_ = Ref<UIPopTip>(parent->GetComponent<UIPopTip>());
  tweenAlpha_ = Ref<TweenAlpha>(GetComponent<TweenAlpha>());
  tweenScale_ = Ref<TweenScale>(GetComponent<TweenScale>());
  tweenPosition_ = Ref<TweenPosition>(GetComponent<TweenPosition>());
}

void UIPopTipItem::SetValue(std::optional<PopTipPayload> value) {
  value_ = std::move(value);
  UpdateContent();
}

void UIPopTipItem::SetType(PopTipType type) {
  type_ = type;
  UpdateContent();
}

// Both setters end here, so type and value may be set in either order. None leaves the old text
// standing.
void UIPopTipItem::UpdateContent() {
  if (!text) return;
  switch (type_) {
    case PopTipType::PureText: text->SetText(value_ && value_->text ? *value_->text : std::string()); break;
    case PopTipType::Level:
      text->SetText(value_ && value_->level
                        ? TextUtils::Loc("LEVEL {level} STARTS", {{"level", std::to_string(*value_->level)}})
                        : std::string());
      break;
    case PopTipType::None: break;
  }
}

// A non-null result also proves that the area exists, which is why Step and Out then use popTip_
// unchecked.
const UIPopTip::StepInfo* UIPopTipItem::Key(int index) const {
  const UIPopTip* area = popTip_.Get();
  if (!area || index < 0 || index >= static_cast<int>(area->stepInfos.size())) return nullptr;
  return &area->stepInfos[static_cast<size_t>(index)];
}

void UIPopTipItem::Reset() {
  const UIPopTip::StepInfo* first = Key(0);
  if (!first) return;
  if (TweenAlpha* a = tweenAlpha_.Get()) {
    a->valueOut = first->alpha;
    a->ForceSetState(false);
  }
  if (TweenPosition* p = tweenPosition_.Get()) {
    p->valueOut = {first->offset.x, first->offset.y, 0};
    p->ForceSetState(false);
  }
  if (TweenScale* s = tweenScale_.Get()) {
    s->valueOut = {0, 0, 0};
    s->ForceSetState(false);
  }
  step = 0;
}

void UIPopTipItem::Step() {
  const UIPopTip::StepInfo* from = Key(step);
  const UIPopTip::StepInfo* to = Key(step + 1);
  // With 4 keys, a tip at step 3 asks for key 4, gets null and stays put.
  if (!from || !to) return;
  const float time = popTip_->timeStep;
  if (TweenAlpha* a = tweenAlpha_.Get()) {
    a->valueOut = from->alpha;
    a->valueIn = to->alpha;
    a->timeIn = time;
    // Snaps to the key being left, so a move still under way is cut short before the next begins.
    a->ForceSetState(false);
    a->In();
  }
  if (TweenPosition* p = tweenPosition_.Get()) {
    p->valueOut = {from->offset.x, from->offset.y, 0};
    p->valueIn = {to->offset.x, to->offset.y, 0};
    p->timeIn = time;
    p->ForceSetState(false);
    p->In();
  }
  if (TweenScale* s = tweenScale_.Get()) {
    s->valueOut = {from->scale, from->scale, from->scale};
    s->valueIn = {to->scale, to->scale, to->scale};
    s->timeIn = time;
    s->ForceSetState(false);
    s->In();
  }
  // The step counts as taken while the tweens still run, so travel uses up stay time: a timeStep
  // of 0.3 and a stayTime of 2 leave about 1.7 seconds at rest.
  step += 1;
  stayTimer_ = 0;
}

// The tweens run backwards here: "in" is the look at the current key, "out" is transparent at half
// size, so a scale of 1 shrinks to 0.5.
void UIPopTipItem::Out() {
  const UIPopTip::StepInfo* at = Key(step);
  if (!at) return;
  const float time = popTip_->timeStep;
  if (TweenAlpha* a = tweenAlpha_.Get()) {
    a->valueIn = at->alpha;
    a->valueOut = 0;
    a->timeOut = time;
    a->ForceSetState(true);
    a->Out();
  }
  if (TweenScale* s = tweenScale_.Get()) {
    s->valueIn = {at->scale, at->scale, at->scale};
    s->valueOut = {at->scale / 2, at->scale / 2, at->scale / 2};
    s->timeOut = time;
    s->ForceSetState(true);
    s->Out();
  }
}

void UIPopTipItem::Update() {
  if (!isActive) return;
  stayTimer_ += Time::Delta();
  const UIPopTip::StepInfo* at = Key(step);
  if (!at || stayTimer_ <= at->stayTime) return;
  Out();
  // Cleared so that the next Update returns early and the tip is retired once per stay.
  isActive = false;
  if (UIPopTip* area = popTip_.Get()) area->Retire(*this);
}

}  // namespace procession
