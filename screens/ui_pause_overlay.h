#pragma once
// The pause of a run. The Pause action (Escape, gamepad Start) while `gamePage` is in, or the
// application pausing (focus lost, minimised), brings `panel` up and holds the game: time scale 0
// and the audio output held, so music and every sound resume where they were. The application's
// own pause lifts when the focus comes back; this one stays until the player chooses: Resume (its
// button, Pause again, or Back) lets go, Menu lets go and raises MenuChosen. With a count-in beat,
// Resume first counts `countInBeats` down to 1 on `countText`, one count a beat of real time (the
// beat in run seconds over the time scale the run goes back to), the game still held, and lets go
// one beat after the last count: the music and the run go on together from where they stopped.
// Pause during the count brings the panel back. While paused the
// Previous and Next actions move the highlight between the two buttons and Confirm presses the
// highlighted one; the mouse and touch press them directly, and the mouse moving onto a button
// highlights it, so Confirm presses what the pointer shows.
#include <vector>

#include "platform/canvas/pointer.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "screens/ui_button.h"
#include "screens/ui_page.h"

namespace procession {

class UIPauseOverlay : public Component, public KeyHandler {
 public:
  // The live instance: the last one created; empty once it is destroyed.
  static inline Ref<UIPauseOverlay> instance;

  Ref<UIPage> gamePage;    // pausing is offered only while this page is in; none: always
  Ref<SceneObject> panel;  // active exactly while paused; covers what lies below
  Ref<UIButton> resumeButton;
  Ref<UIButton> menuButton;
  Ref<UIButton> optionsButton;  // optional, between Resume and Menu
  // While this object is active (a page opened over the panel) the panel leaves keys to it.
  Ref<SceneObject> cover;
  Ref<LayoutRect> highlight;  // placed over the highlighted button
  Ref<TextLabel> countText;   // active exactly while counting in
  float countInBeat = 0;      // run seconds a count lasts; 0 (or no countText): Resume lets go at once
  int countInBeats = 3;
  InspectorEvent MenuChosen;     // after the game is let go
  InspectorEvent OptionsChosen;  // the game stays held

  bool Paused() const { return paused_; }
  bool CountingIn() const { return countLeft_ > 0; }
  // Whether presses meant for the run should be ignored: this overlay is paused or counting in, or
  // the application is paused.
  static bool Holding();

  void Pause();
  void Resume();
  void ChooseMenu();
  void ChooseOptions();

  void OnKeyDown(int key) override;
  void OnCreate() override;
  void OnFirstFrame() override;
  void Update() override;
  void OnDestroy() override;

 private:
  bool CanPause() const;
  void Hold();
  void Release();
  void OnApplicationPause(bool paused);
  void Highlight(int index);
  // Resume, Options when there is one, Menu: the order the keys step through.
  std::vector<UIButton*> Buttons() const;
  void PressHighlighted();
  void ShowCount();
  void StopCount();

  bool paused_ = false;
  bool held_ = false;  // this component set the time scale to 0 and holds the audio
  float scaleBefore_ = 1;
  int highlighted_ = 0;   // an index of Buttons()
  int countLeft_ = 0;     // the count shown; 0 when not counting in
  float countTimer_ = 0;  // real seconds into the count shown
  Delegate<bool>::Handle pauseHandle_{};
  bool listensToPause_ = false;
};

// Takes every pointer press on its element, so nothing under it is reached.
class UIPointerBlocker : public Component, public PointerHandler {};

}  // namespace procession
