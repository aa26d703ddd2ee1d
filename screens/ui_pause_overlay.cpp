/*
 * Freezes a run by setting the time scale to 0 and pausing the audio, and later puts both back.
 * Hold and Release do this as a pair, with held_ recording whether there is anything to undo.
 * Pause always goes through Hold; Resume either releases at once or starts a count, during which
 * paused_ is false but held_ stays true until Update finishes it. The application's own pause
 * comes in through a subscription made in OnCreate and dropped in OnDestroy.
 */
#include "screens/ui_pause_overlay.h"

#include <string>

#include "platform/audio/application.h"
#include "platform/audio/audio.h"
#include "screens/game_action_map.h"

namespace procession {

bool UIPauseOverlay::Holding() {
  // Asked first, so the answer is right even when no overlay exists.
  if (Application::Paused()) return true;
  const UIPauseOverlay* overlay = instance.Get();
  return overlay && (overlay->paused_ || overlay->CountingIn());
}

bool UIPauseOverlay::CanPause() const {
  const UIPage* page = gamePage.Get();
  return !page || page->State();
}

void UIPauseOverlay::Hold() {
  // While the application is paused it holds the game itself; this hold starts once it lets go.
  if (held_ || Application::Paused()) return;
  // Reached only when not yet held. When Pause interrupts a count the game is still held, and
  // saving the scale again would record 0 as the one to go back to.
  scaleBefore_ = Time::Scale();
  Time::SetScale(0);
  if (AudioSystem* audio = AudioSystem::CurrentOrNull()) audio->SetPaused(true);
  held_ = true;
}

void UIPauseOverlay::Release() {
  if (!held_) return;
  held_ = false;
  Time::SetScale(scaleBefore_);
  if (AudioSystem* audio = AudioSystem::CurrentOrNull()) audio->SetPaused(false);
}

void UIPauseOverlay::Pause() {
  // A running count may be interrupted even if the game page is no longer in.
  if (paused_ || (!CanPause() && !CountingIn())) return;
  // Without this, Update would finish the count and release the game underneath the panel.
  StopCount();
  paused_ = true;
  Hold();
  if (SceneObject* p = panel.Get()) p->SetActive(true);
  Highlight(0);
}

void UIPauseOverlay::Resume() {
  if (!paused_) return;
  paused_ = false;
  if (SceneObject* p = panel.Get()) p->SetActive(false);
  // Counting makes sense only while this component holds the game; otherwise Release below has
  // nothing to undo.
  if (countInBeat > 0 && countInBeats > 0 && countText && held_) {
    countLeft_ = countInBeats;
    countTimer_ = 0;
    ShowCount();
    return;
  }
  Release();
}

void UIPauseOverlay::ChooseMenu() {
  if (!paused_) return;
  paused_ = false;
  if (SceneObject* p = panel.Get()) p->SetActive(false);
  Release();
  MenuChosen.Invoke();
}

void UIPauseOverlay::ShowCount() {
  TextLabel* label = countText.Get();
  if (!label) return;
  label->SetText(std::to_string(countLeft_));
  label->Owner().SetActive(true);
}

void UIPauseOverlay::StopCount() {
  countLeft_ = 0;
  countTimer_ = 0;
  if (TextLabel* label = countText.Get()) label->Owner().SetActive(false);
}

void UIPauseOverlay::Update() {
  if (!CountingIn()) return;
  // The beat as the run will play it: its run seconds at the time scale it goes back to.
  const float beat = scaleBefore_ > 0 ? countInBeat / scaleBefore_ : countInBeat;
  // Real time is needed because the held game's scale is 0. A beat of 0.5 run seconds at scale 2
  // lasts 0.25 real seconds.
  countTimer_ += Time::RealDelta();
  // The small allowance accepts a sum of frame times that falls just short of the beat through
  // rounding.
  if (countTimer_ + 1e-6f < beat) return;
  // Subtracting rather than resetting carries the excess into the next count, so the counts don't
  // drift. From 3, the label shows 3, 2 and 1, and the release follows three beats after Resume.
  countTimer_ -= beat;
  if (--countLeft_ > 0) return ShowCount();
  StopCount();
  Release();
}

void UIPauseOverlay::OnApplicationPause(bool paused) {
  if (paused) {
    // Hold does nothing if the application already reports itself paused, so paused_ can be true
    // with held_ still false until the focus returns.
    Pause();
    return;
  }
  if (!paused_) return;
  // The application restored the time scale it found and released the audio: hold them again.
  if (held_) {
    Time::SetScale(0);
    if (AudioSystem* audio = AudioSystem::CurrentOrNull()) audio->SetPaused(true);
  } else {
    // The hold skipped while the application was paused is taken now, saving the time scale it
    // gave back.
    Hold();
  }
}

std::vector<UIButton*> UIPauseOverlay::Buttons() const {
  std::vector<UIButton*> out;
  for (UIButton* b : {resumeButton.Get(), optionsButton.Get(), menuButton.Get()})
    if (b) out.push_back(b);
  return out;
}

void UIPauseOverlay::Highlight(int index) {
  const std::vector<UIButton*> buttons = Buttons();
  if (buttons.empty()) return;
  const int count = static_cast<int>(buttons.size());
  // Wraps both ways: with three buttons, 3 becomes 0 and -1 becomes 2.
  highlighted_ = (index % count + count) % count;
  LayoutRect* rect = highlight.Get();
  if (!rect) return;
  if (const LayoutRect* target = buttons[static_cast<size_t>(highlighted_)]->Owner().GetComponent<LayoutRect>())
    rect->SetAnchoredPosition(target->AnchoredPosition());
}

void UIPauseOverlay::PressHighlighted() {
  const std::vector<UIButton*> buttons = Buttons();
  // Without buttons Confirm still resumes, so the player isn't left in the pause.
  if (buttons.empty() || static_cast<size_t>(highlighted_) >= buttons.size()) return Resume();
  UIButton* b = buttons[static_cast<size_t>(highlighted_)];
  if (b == resumeButton.Get()) return Resume();
  if (b == optionsButton.Get()) return ChooseOptions();
  ChooseMenu();
}

void UIPauseOverlay::ChooseOptions() {
  if (paused_) OptionsChosen.Invoke();
}

void UIPauseOverlay::OnKeyDown(int key) {
  // An active cover keeps every key from this overlay, Pause included.
  if (const SceneObject* c = cover.Get(); c && c->ActiveInHierarchy()) return;
  if (CountingIn()) {
    if (GameActionMap::Means(key, GameAction::Pause)) Pause();
    // Other keys do nothing during the count.
    return;
  }
  if (!paused_) {
    if (GameActionMap::Means(key, GameAction::Pause)) Pause();
    return;
  }
  if (GameActionMap::Means(key, GameAction::Pause) || GameActionMap::Means(key, GameAction::Back)) return Resume();
  if (GameActionMap::Means(key, GameAction::Next)) return Highlight(highlighted_ + 1);
  if (GameActionMap::Means(key, GameAction::Previous)) return Highlight(highlighted_ - 1);
  if (GameActionMap::Means(key, GameAction::Confirm)) PressHighlighted();
}

void UIPauseOverlay::OnCreate() {
  instance = this;
  Ref<UIPauseOverlay> self(this);
  // The handler captures a Ref instead of `this`, so a call after the overlay is gone finds
  // nothing and returns.
  pauseHandle_ = Application::PauseChanged().Add([self](bool paused) {
    if (UIPauseOverlay* overlay = self.Get()) overlay->OnApplicationPause(paused);
  });
  listensToPause_ = true;
}

void UIPauseOverlay::OnFirstFrame() {
  // Follows paused_ instead of just hiding the panel, since a pause may come before the first
  // frame.
  if (SceneObject* p = panel.Get()) p->SetActive(paused_);
  if (TextLabel* label = countText.Get()) label->Owner().SetActive(CountingIn());
  Ref<UIPauseOverlay> self(this);
  if (UIButton* b = resumeButton.Get()) {
    b->PointerClick.AddListener(*this, &UIPauseOverlay::Resume);
    b->PointerEnter.AddListener(self, [](UIPauseOverlay& o) { o.Highlight(0); });
  }
  if (UIButton* b = optionsButton.Get()) {
    b->PointerClick.AddListener(*this, &UIPauseOverlay::ChooseOptions);
    b->PointerEnter.AddListener(self, [](UIPauseOverlay& o) { o.Highlight(1); });
  }
  if (UIButton* b = menuButton.Get()) {
    b->PointerClick.AddListener(*this, &UIPauseOverlay::ChooseMenu);
    // Buttons() leaves out a missing options button, so after the resume button the menu is at 1
    // without it and at 2 with it.
    const int index = optionsButton ? 2 : 1;
    b->PointerEnter.AddListener(self, [index](UIPauseOverlay& o) { o.Highlight(index); });
  }
}

void UIPauseOverlay::OnDestroy() {
  // Guarded, so a component that never subscribed doesn't remove a handle it doesn't own.
  if (listensToPause_) Application::PauseChanged().Remove(pauseHandle_);
  listensToPause_ = false;
  // A scene left while paused or counting in gives the next one its clock and its sound back.
  countLeft_ = 0;
  Release();
}

}  // namespace procession
