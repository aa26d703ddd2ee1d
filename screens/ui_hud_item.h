#pragma once
// One floating number: "+ " and the value, a sound, then a move through each pair of neighbouring
// keys on real time, so a paused or slowed game never holds it back, and then it destroys itself.
#include <memory>
#include <vector>

#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/motion/tweening.h"
#include "sound/audio_data.h"

namespace procession {

class UIHudItem : public Component {
 public:
  struct StepInfo {
    float alpha = 1;
    float scale = 1;
    Vec2 offset;
    Ease ease = kDefaultEase;  // of the move that starts at this key
    float time = 0;            // seconds of the move that starts at this key
  };

  Ref<TextLabel> text;  // may be empty: the number then shows nothing but still moves
  std::shared_ptr<AudioData> audio;
  std::vector<StepInfo> stepInfos;

  int Point() const { return point_; }
  void SetPoint(int point);

  // Plays the sound, then starts the moves; the first begins before In returns.
  void In();

 private:
  Routine Moves();

  int point_ = 0;
};

}  // namespace procession
