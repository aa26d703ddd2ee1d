#pragma once
// The tap lesson of a new player's first run of the first level: from the run's start, through its
// intro, a ring on the tap area pulses on the beat under "Tap Space on the beat to keep the bearers
// dancing" until the player has made `kTapsToLearn` taps in
// the tap combo's windows. Then the settings store remembers under `kTaughtKey` that the tap is
// learned, and no later run shows the lesson. A run that ends before teaches nothing: the next run
// of the first level shows the lesson again.
//
// The words name the tap of the input the player last pressed with, anywhere in the game since it
// started: the keyboard's tap key or the pad's tap button as bound now, and for a touch screen no key
// at all ("Tap on the beat to keep the bearers dancing"). A mouse press counts as the keyboard's: the
// band takes a click, but the player at a mouse has the keys at hand.
#include <string>

#include "dance/ui_click_circle_area.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"

namespace procession {

// The kind of input a press came from, as the lesson names its tap.
enum class TapInput { Keys, Pad, Touch };

class UITapLesson : public Component {
 public:
  static constexpr const char* kTaughtKey = "TapTaught";
  static constexpr const char* kTerm = "Tap {key} on the beat to keep the bearers dancing";
  static constexpr const char* kTouchTerm = "Tap on the beat to keep the bearers dancing";
  static constexpr int kTapsToLearn = 4;
  static constexpr float kPulseScale = 1.3f;  // the ring's scale on the beat, shrinking to 1 by the next

  Ref<UIClickCircleArea> tapArea;
  Ref<SceneObject> ring;
  Ref<TextLabel> text;
  Ref<SceneObject> rhythmTip;  // the page's own rhythm tip, held back while the lesson shows; optional

  bool Showing() const { return showing_; }
  // The lesson's words in the current language for `input`, with its tap's name as bound now.
  static std::string Words(TapInput input);
  // The input of the player's last press (key, pad button, mouse or touch) seen by any lesson since
  // the program started; the keys before the first.
  static TapInput LastInput();

  void OnCreate() override;
  void OnDestroy() override;
  void OnEnable() override { Show(false); }
  void Update() override;

 private:
  void Show(bool shown);

  bool running_ = false;
  bool showing_ = false;
  int tapsAtStart_ = 0;
  int observer_ = 0;  // the engine's input observer token; 0 when none
};

}  // namespace procession
