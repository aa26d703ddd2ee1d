#pragma once
// The tap lesson of a new player's first run of the first level: from the run's start, through its
// intro, a ring on the tap area pulses on the beat under "Tap Space on the beat to keep the bearers
// dancing" (the tap key's name from the bindings) until the player has made `kTapsToLearn` taps in
// the tap combo's windows. Then the settings store remembers under `kTaughtKey` that the tap is
// learned, and no later run shows the lesson. A run that ends before teaches nothing: the next run
// of the first level shows the lesson again.
#include <string>

#include "dance/ui_click_circle_area.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"

namespace procession {

class UITapLesson : public Component {
 public:
  static constexpr const char* kTaughtKey = "TapTaught";
  static constexpr const char* kTerm = "Tap {key} on the beat to keep the bearers dancing";
  static constexpr int kTapsToLearn = 4;
  static constexpr float kPulseScale = 1.3f;  // the ring's scale on the beat, shrinking to 1 by the next

  Ref<UIClickCircleArea> tapArea;
  Ref<SceneObject> ring;
  Ref<TextLabel> text;
  Ref<SceneObject> rhythmTip;  // the page's own rhythm tip, held back while the lesson shows; optional

  bool Showing() const { return showing_; }
  // The lesson's words in the current language, with the tap key's name as bound now.
  static std::string Words();

  void OnEnable() override { Show(false); }
  void Update() override;

 private:
  void Show(bool shown);

  bool running_ = false;
  bool showing_ = false;
  int tapsAtStart_ = 0;
};

}  // namespace procession
