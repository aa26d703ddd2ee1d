#pragma once
// One pop tip: a text on a child of the area, moved from key to key by the area's appearances and
// faded out by itself when its stay at a key runs out.
#include <memory>
#include <optional>

#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "screens/ui_pop_tip.h"
#include "sound/audio_data.h"

namespace procession {

class TweenAlpha;
class TweenPosition;
class TweenScale;

class UIPopTipItem : public Component {
 public:
  Ref<TextLabel> text;
  std::shared_ptr<AudioData> audioIn;  // played each time the item comes on screen
  int step = 0;                        // the key the item is at or moving to
  bool isActive = false;               // on screen and timing its stay

  // Writing either stores the field, then refreshes the text.
  virtual const std::optional<PopTipPayload>& Value() const { return value_; }
  virtual void SetValue(std::optional<PopTipPayload> value);
  virtual PopTipType Type() const { return type_; }
  virtual void SetType(PopTipType type);

  void Reset();  // at key 0's opacity and position at once, with a scale of zero
  void Step();   // on to the next key in the area's timeStep
  void Out();    // fades and shrinks to half where it is
  void UpdateContent();

  void OnCreate() override;
  void Update() override;

 protected:
  std::optional<PopTipPayload> value_;

 private:
  const UIPopTip::StepInfo* Key(int index) const;

  Ref<UIPopTip> popTip_;
  Ref<TweenAlpha> tweenAlpha_;
  Ref<TweenScale> tweenScale_;
  Ref<TweenPosition> tweenPosition_;
  float stayTimer_ = 0;
  PopTipType type_ = PopTipType::None;
};

}  // namespace procession
