// Contents: UITapLesson, when the lesson starts and ends, and the ring's beat pulse.
#include "dance/ui_tap_lesson.h"

#include <algorithm>

#include "dance/fx_manager.h"
#include "platform/io/settings.h"
#include "screens/game_action_map.h"
#include "util/text_utils.h"

namespace procession {

std::string UITapLesson::Words() {
  std::string key = GameActionMap::KeyNameText(0);
  for (const BindingSlot& slot : GameActionMap::Slots()) {
    if (slot.action != GameAction::Tap || slot.pad) continue;
    if (const int code = GameActionMap::Code(slot); code != 0) {
      key = GameActionMap::KeyNameText(code);
      break;
    }
  }
  return TextUtils::Loc(kTerm, {{"key", key}});
}

void UITapLesson::Update() {
  FxManager* fx = FxManager::instance.Get();
  const bool running = fx && fx->IsRunning() && fx->danceData;
  if (running && !running_) {
    // A new run: the lesson is for the first level until the tap is learned.
    tapsAtStart_ = tapArea ? tapArea->CountedTaps() : 0;
    Show(fx->danceData->level == 0 && Settings::GetInt(kTaughtKey, 0) == 0);
  } else if (!running && running_) {
    Show(false);
  }
  running_ = running;
  if (!showing_) return;
  if (tapArea && tapArea->CountedTaps() - tapsAtStart_ >= kTapsToLearn) {
    Settings::SetInt(kTaughtKey, 1);
    Show(false);
    return;
  }
  if (TextLabel* label = text.Get()) {
    const std::string words = Words();
    if (label->Text() != words) label->SetText(words);
  }
  // The beat's pulse: full on the beat, easing back to rest by the next one.
  const float interval = fx->danceData->beatTime / fx->BeatMultiplier();
  if (SceneObject* o = ring.Get(); o && interval > 0) {
    const float rest = 1 - std::min(fx->BeatTimer() / interval, 1.f);
    const float scale = 1 + (kPulseScale - 1) * rest * rest;
    o->SetLocalScale({scale, scale, 1});
  }
}

void UITapLesson::Show(bool shown) {
  showing_ = shown;
  if (SceneObject* o = ring.Get()) o->SetActive(shown);
  if (TextLabel* label = text.Get()) {
    if (shown) label->SetText(Words());
    label->Owner().SetActive(shown);
  }
  if (SceneObject* tip = rhythmTip.Get(); tip && shown) tip->SetActive(false);
}

}  // namespace procession
