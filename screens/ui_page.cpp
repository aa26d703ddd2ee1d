/*
 * Runs a page's entrance and exit as delayed routines, at most one of them pending at a time. Both
 * entry points stop the running routines first, which includes a deactivation still waiting from
 * an earlier exit.
 */
#include "screens/ui_page.h"

#include "dance/fx_manager.h"
#include "sound/audio_center.h"

namespace procession {

namespace detail {
void PlayPageSound(const std::shared_ptr<AudioData>& sound) {
  if (!sound) return;
  if (AudioCenter* center = AudioCenter::Instance()) center->Play(sound);
}
}  // namespace detail

void UIPage::In() {
  // Has to precede the active test below, or a hidden page could not come in.
  if (activeWhenIn) Owner().SetActive(true);
  StopAllRoutines();
  // Routines run only on an active page; an inactive one simply never comes in.
  if (IsActiveAndEnabled()) StartRoutine("In", InRoutine());
  if (!cameraName.empty()) {
    if (FxManager* driver = FxManager::instance.Get()) driver->SetActiveCameraName(cameraName);
  }
}

void UIPage::Out() {
  StopAllRoutines();
  if (IsActiveAndEnabled()) StartRoutine("Out", OutRoutine());
}

void UIPage::SetState(bool state) {
  // The routine writes the same value again after its delay; on an inactive page no routine starts
  // and this write stands alone.
  state_ = state;
  if (state) {
    In();
  } else {
    Out();
  }
}

void UIPage::OnFirstFrame() {
  if (triggerInOnStart) onIn.Invoke();
}

Routine UIPage::InRoutine() {
  co_await WaitSeconds(delayIn);
  state_ = true;
  detail::PlayPageSound(audioIn);
  onIn.Invoke();
}

Routine UIPage::OutRoutine() {
  co_await WaitSeconds(delayOut);
  state_ = false;
  detail::PlayPageSound(audioOut);
  // Started before onOut is raised, so a handler that calls In also cancels the deactivation.
  if (disactiveWhenOut) StartRoutine("Disactive", DisactiveRoutine());
  onOut.Invoke();
}

Routine UIPage::DisactiveRoutine() {
  co_await WaitSeconds(delayDisactive);
  Owner().SetActive(false);
}

}  // namespace procession
