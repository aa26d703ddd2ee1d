/*
 * Judges taps against a repeating window and keeps the tap combo. A routine opens and closes the
 * window while pointer events arrive in between, and they meet in two flags: one says the window
 * is open, the other that it already has its tap. The count lives in the label's text, which a
 * counted tap reads, raises and writes back.
 */
#include "dance/ui_click_circle_area.h"

#include <charconv>
#include <string>

#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "services/haptic_center.h"

namespace procession {

namespace detail {

// The tap combo as shown; a label that holds no number reads as 0.
int ShownCount(const TextLabel& label) {
  const std::string& text = label.Text();
  int n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text has to be a number: 12 reads as 12, while 12x or an empty label gives 0.
  return error == std::errc() && end == text.data() + text.size() ? n : 0;
}

}  // namespace detail

void UIClickCircleArea::OnCreate() {
  DefineRoutine("StartInterval", [this] { return StartInterval(); });
}

void UIClickCircleArea::OnEnable() {
  isDisabled_ = false;
  if (comboCountText) comboCountText->SetText("0");
  StartRoutine("StartInterval");
}

// Deactivating the object stops the routine at once; a mere disable ends it at its next opening.
void UIClickCircleArea::OnDisable() { isDisabled_ = true; }

void UIClickCircleArea::OnFirstFrame() { rect_ = GetComponent<LayoutRect>(); }

Routine UIClickCircleArea::StartInterval() {
  FxManager* fx = FxManager::instance.Get();
  if (!fx || !fx->danceData) co_return;
  // The beat time is read once; the driver's beat multiplier does not apply to the windows.
  const float b = fx->danceData->beatTime;
  // With b = 0.5 the first window runs from 0.3 to 0.7 s and the next opens at 0.8: window and
  // pause add up to b, so the lead is taken off only once.
  co_await WaitSeconds(b - kWindowLead);
  for (;;) {
    if (isDisabled_) co_return;
    isComboTime_ = true;
    isTouchWithClip_ = false;
    co_await WaitSeconds(kWindowLength);
    if (!isTouchWithClip_) {
      if (comboCountText) comboCountText->SetText("0");
      if (GameManager* score = GameManager::instance.Get()) score->BeatsMiss += 1;
    }
    isComboTime_ = false;
    co_await WaitSeconds(b - kWindowLength);
  }
}

void UIClickCircleArea::OnPointerDown(const PointerEvent& event) {
  // A tap outside the window, or a second one within it, neither raises nor resets the combo.
  if (!isComboTime_ || isTouchWithClip_) {
    ShowCircle(event.position, kSparksIdle);
    return;
  }
  isTouchWithClip_ = true;
  ++countedTaps_;
  // A label showing 7 gives 8; without a label each counted tap gives 1.
  const int n = (comboCountText ? detail::ShownCount(*comboCountText) : 0) + 1;
  if (GameManager* score = GameManager::instance.Get()) {
    score->BeatsHit += 1;
    if (score->MaxCombo < n) score->MaxCombo = n;
    score->RecordTap(n);
  }
  if (comboCountText) comboCountText->SetText(std::to_string(n));
  const float energe = Random::Range(kEnergyMin, kEnergyMax);
  if (energeBar) energeBar->AddEnerge(energe);
  ShowCircle(event.position, kSparksCounted);
  if (HapticCenter* haptics = HapticCenter::Instance()) haptics->Trigger(hapticType);
}

void UIClickCircleArea::ShowCircle(Vec2 screenPoint, int sparks) {
  Vec2 local{0, 0};
  // Without a rect, or when the conversion fails, the circle appears at the local origin.
  if (rect_ && !ScreenPointToLocalPointInRectangle(*rect_, screenPoint, uiCamera.Get(), local)) local = {0, 0};
  if (!clickCircle) return;
  clickCircle->Owner().SetLocalPosition({local.x, local.y, 0});
  clickCircle->Show(sparks);
}

}  // namespace procession
