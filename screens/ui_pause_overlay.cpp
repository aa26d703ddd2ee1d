#include "screens/ui_pause_overlay.h"

#include "platform/audio/application.h"
#include "platform/audio/audio.h"
#include "screens/game_action_map.h"

namespace procession {

bool UIPauseOverlay::Holding() {
  if (Application::Paused()) return true;
  const UIPauseOverlay* overlay = instance.Get();
  return overlay && overlay->paused_;
}

bool UIPauseOverlay::CanPause() const {
  const UIPage* page = gamePage.Get();
  return !page || page->State();
}

void UIPauseOverlay::Hold() {
  // While the application is paused it holds the game itself; this hold starts once it lets go.
  if (held_ || Application::Paused()) return;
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
  if (paused_ || !CanPause()) return;
  paused_ = true;
  Hold();
  if (SceneObject* p = panel.Get()) p->SetActive(true);
  Highlight(0);
}

void UIPauseOverlay::Resume() {
  if (!paused_) return;
  paused_ = false;
  Release();
  if (SceneObject* p = panel.Get()) p->SetActive(false);
}

void UIPauseOverlay::ChooseMenu() {
  if (!paused_) return;
  Resume();
  MenuChosen.Invoke();
}

void UIPauseOverlay::OnApplicationPause(bool paused) {
  if (paused) {
    Pause();
    return;
  }
  if (!paused_) return;
  // The application restored the time scale it found and released the audio: hold them again.
  if (held_) {
    Time::SetScale(0);
    if (AudioSystem* audio = AudioSystem::CurrentOrNull()) audio->SetPaused(true);
  } else {
    Hold();
  }
}

void UIPauseOverlay::Highlight(int index) {
  highlighted_ = index;
  const UIButton* button = (index == 0 ? resumeButton : menuButton).Get();
  LayoutRect* rect = highlight.Get();
  if (!button || !rect) return;
  if (const LayoutRect* target = button->Owner().GetComponent<LayoutRect>())
    rect->SetAnchoredPosition(target->AnchoredPosition());
}

void UIPauseOverlay::OnKeyDown(int key) {
  if (!paused_) {
    if (GameActionMap::Means(key, GameAction::Pause)) Pause();
    return;
  }
  if (GameActionMap::Means(key, GameAction::Pause) || GameActionMap::Means(key, GameAction::Back)) return Resume();
  if (GameActionMap::Means(key, GameAction::Next) || GameActionMap::Means(key, GameAction::Previous))
    return Highlight(1 - highlighted_);
  if (GameActionMap::Means(key, GameAction::Confirm)) highlighted_ == 0 ? Resume() : ChooseMenu();
}

void UIPauseOverlay::OnCreate() {
  instance = this;
  Ref<UIPauseOverlay> self(this);
  pauseHandle_ = Application::PauseChanged().Add([self](bool paused) {
    if (UIPauseOverlay* overlay = self.Get()) overlay->OnApplicationPause(paused);
  });
  listensToPause_ = true;
}

void UIPauseOverlay::OnFirstFrame() {
  if (SceneObject* p = panel.Get()) p->SetActive(paused_);
  Ref<UIPauseOverlay> self(this);
  if (UIButton* b = resumeButton.Get()) {
    b->PointerClick.AddListener(*this, &UIPauseOverlay::Resume);
    b->PointerEnter.AddListener(self, [](UIPauseOverlay& o) { o.Highlight(0); });
  }
  if (UIButton* b = menuButton.Get()) {
    b->PointerClick.AddListener(*this, &UIPauseOverlay::ChooseMenu);
    b->PointerEnter.AddListener(self, [](UIPauseOverlay& o) { o.Highlight(1); });
  }
}

void UIPauseOverlay::OnDestroy() {
  if (listensToPause_) Application::PauseChanged().Remove(pauseHandle_);
  listensToPause_ = false;
  // A scene left while paused gives the next one its clock and its sound back.
  Release();
}

}  // namespace procession
