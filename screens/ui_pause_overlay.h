#pragma once
// The pause of a run. The Pause action (Escape, gamepad Start) while `gamePage` is in, or the
// application pausing (focus lost, minimised), brings `panel` up and holds the game: time scale 0
// and the audio output held, so music and every sound resume where they were. The application's
// own pause lifts when the focus comes back; this one stays until the player chooses: Resume (its
// button, Pause again, or Back) lets go, Menu lets go and raises MenuChosen. While paused the
// Previous and Next actions move the highlight between the two buttons and Confirm presses the
// highlighted one; the mouse and touch press them directly, and the mouse moving onto a button
// highlights it, so Confirm presses what the pointer shows.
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
  Ref<LayoutRect> highlight;  // placed over the highlighted button
  InspectorEvent MenuChosen;  // after the game is let go

  bool Paused() const { return paused_; }
  // Whether presses meant for the run should be ignored: this overlay or the application is paused.
  static bool Holding();

  void Pause();
  void Resume();
  void ChooseMenu();

  void OnKeyDown(int key) override;
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroy() override;

 private:
  bool CanPause() const;
  void Hold();
  void Release();
  void OnApplicationPause(bool paused);
  void Highlight(int index);

  bool paused_ = false;
  bool held_ = false;  // this component set the time scale to 0 and holds the audio
  float scaleBefore_ = 1;
  int highlighted_ = 0;  // 0 Resume, 1 Menu
  Delegate<bool>::Handle pauseHandle_{};
  bool listensToPause_ = false;
};

// Takes every pointer press on its element, so nothing under it is reached.
class UIPointerBlocker : public Component, public PointerHandler {};

}  // namespace procession
