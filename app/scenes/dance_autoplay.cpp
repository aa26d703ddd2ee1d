/*
 * Plays a dance run without a player and reports how it went. StartDanceAutoplay adds the
 * component to a scene holding the run's managers; from then on an update first sees to the tap
 * area, then either mashes both buttons or walks the markers side by side and presses when one
 * reaches its aimed point. An aim is drawn once and kept in members until it is used or dropped.
 * DanceRunSeconds gives the wait after which WriteDanceRunResult can expect the result page.
 */
#include "app/scenes/dance_autoplay.h"

#include <algorithm>
#include <ostream>

#include "app/scenes/dance_run_demo.h"
#include "app/scenes/replay_recorder.h"
#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "dance/ui_dance_button_area.h"
#include "screens/ui_game.h"

namespace procession {

namespace detail {

constexpr float kTapSpread = 0.6f;  // seconds either way at accuracy 0

UIClickCircleArea* FindTapArea(const SceneObject& object) {
  if (auto* area = object.GetComponent<UIClickCircleArea>()) return area;
  for (const auto& child : object.Children())
    if (auto* area = FindTapArea(*child)) return area;
  return nullptr;
}

}  // namespace detail

void DanceAutoplay::Tap() {
  // The search runs once, even when it finds nothing, so a scene without a tap area is not walked
  // again on later updates.
  if (!searched_) {
    searched_ = true;
    for (const auto& root : Owner().GetEngine().Roots())
      if (UIClickCircleArea* area = detail::FindTapArea(*root)) {
        tapArea_ = area;
        break;
      }
  }
  UIClickCircleArea* area = tapArea_.Get();
  const FxManager* fx = FxManager::instance.Get();
  if (!area || !area->IsActiveAndEnabled() || !fx || !fx->IsRunning()) return;
  const float a = std::clamp(accuracy, 0.0f, 1.0f);
  // Plans once per opening. At accuracy 0.7 the spread is 0.3 x 0.6 = 0.18 s, so the tap is due
  // within 0.18 s either side of the window's middle. At accuracy 1 neither the choice nor the
  // offset takes a random draw.
  if (area->IsComboTime() && !windowSeen_) {
    windowSeen_ = true;
    tapPlanned_ = a >= 1 || Random::Value() < a;
    const float spread = (1 - a) * detail::kTapSpread;
    tapAt_ = Time::Now() + UIClickCircleArea::kWindowLength / 2 + (spread > 0 ? Random::Range(-spread, spread) : 0.0f);
  }
  // Closing rearms the planning but leaves tapPlanned_ alone, so a tap aimed past the window's end
  // still goes out late.
  if (!area->IsComboTime()) windowSeen_ = false;
  if (!tapPlanned_ || Time::Now() < tapAt_) return;
  tapPlanned_ = false;
  PointerEvent tap;
  if (const LayoutRect* rect = area->GetComponent<LayoutRect>()) tap.position = rect->AnchoredPosition();
  tap.position = tap.position + Vec2{Random::Range(-300.0f, 300.0f), Random::Range(-120.0f, 120.0f)};
  if (ReplayRecorder* recorder = ReplayRecorder::instance.Get()) {
    recorder->AutoplayAction(ReplayEvent::Kind::Tap, tap.position, [&] { area->OnPointerDown(tap); });
  } else {
    area->OnPointerDown(tap);
  }
}

void DanceAutoplay::Mash() {
  UIGame* game = UIGame::instance.Get();
  const FxManager* fx = FxManager::instance.Get();
  if (!game || !fx || !fx->IsRunning()) return;
  if (nextMash_ < 0) nextMash_ = Time::Now();
  // Catches up after a long frame: with the next press due at 10.1 s and the clock at 10.35 s, it
  // presses for 10.1, 10.2 and 10.3.
  while (Time::Now() >= nextMash_) {
    game->OnDanceButtonL();
    game->OnDanceButtonR();
    nextMash_ += kMashInterval;
  }
}

void DanceAutoplay::Update() {
  // The recorder counts this update's draws from the game's generator as the autoplay's.
  struct RecordedUpdate {
    ReplayRecorder* recorder = ReplayRecorder::instance.Get();
    RecordedUpdate() {
      if (recorder) recorder->BeginAutoplayUpdate();
    }
    // Ending in the destructor covers the early returns of Update too, so a begun update is closed
    // on each path.
    ~RecordedUpdate() {
      if (recorder) recorder->EndAutoplayUpdate();
    }
  } recorded;
  Tap();
  if (mash) {
    Mash();
    return;
  }
  UIGame* game = UIGame::instance.Get();
  if (!game || !game->areaDanceButton) return;
  const auto& beats = game->areaDanceButton->trailBeats;
  const float a = std::clamp(accuracy, 0.0f, 1.0f);
  for (int s = 0; s < 2; ++s) {
    const auto pos = static_cast<DanceSheetData::PosType>(s);
    Side& side = sides_[s];
    // Both sides walk the same list with their own cursor, passing over the other side's markers
    // and those already judged. The cursor does not move back, so it relies on markers keeping
    // their index.
    while (side.next < beats.size()) {
      const UITrailBeat& beat = *beats[side.next];
      if (beat.pos != pos || beat.Hitted() || beat.Missed()) {
        ++side.next;
        side.aimed = false;
        continue;
      }
      const Vec2 window = beat.buttonRange;
      if (!side.aimed) {
        // For a window of 0.9 to 1.1 at accuracy 0.75 the spread is 0.25 x 2 x 0.2 = 0.1, which
        // just stays inside; lower accuracies can aim outside it.
        const float spread = (1 - a) * 2 * (window.y - window.x);
        side.pressPercent = (window.x + window.y) / 2 + (spread > 0 ? Random::Range(-spread, spread) : 0.0f);
        side.aimed = true;
      }
      if (beat.trailPercent < side.pressPercent) break;
      const bool left = pos == DanceSheetData::PosType::L;
      auto press = [game, left] {
        if (left) {
          game->OnDanceButtonL();
        } else {
          game->OnDanceButtonR();
        }
      };
      if (recorded.recorder) {
        recorded.recorder->AutoplayAction(left ? ReplayEvent::Kind::Left : ReplayEvent::Kind::Right, {}, press);
      } else {
        press();
      }
      // Moves on without waiting for the grade, so a marker gets one press at most, and a side one
      // press per update.
      ++side.next;
      side.aimed = false;
      break;
    }
  }
}

bool StartDanceAutoplay(Engine& engine, float accuracy, std::string& error, bool mash) {
  if (!FxManager::instance || !UIGame::instance || !GameManager::instance) {
    error = "--autoplay needs a scene with a dance run, such as " + std::string(kDanceRunDemoScene);
    return false;
  }
  DanceAutoplay& autoplay = engine.CreateObject("Autoplay").AddComponent<DanceAutoplay>();
  autoplay.accuracy = mash ? 1.0f : accuracy;
  autoplay.mash = mash;
  return true;
}

double DanceRunSeconds(float timeScale) {
  FxManager* fx = FxManager::instance.Get();
  if (!fx || !fx->danceData || timeScale <= 0) return 0;
  constexpr double kResultShown = 2.5;  // the game page goes out, the result page comes in and stays a moment
  // A run ending at 30 s played at double speed takes (0.75 + 30 + 2.5) / 2 = 16.625 real seconds.
  return (kDanceRunDemoStartDelay + fx->danceData->timeRange.y + kResultShown) / timeScale;
}

bool WriteDanceRunResult(std::ostream& out) {
  UIGame* game = UIGame::instance.Get();
  GameManager* score = GameManager::instance.Get();
  if (!game || !score || !game->pageSuccess || !game->pageSuccess->State()) return false;
  auto text = [](const Ref<TextLabel>& label) { return label ? label->Text() : std::string(); };
  out << "title: " << text(score->Title) << "\n"
      << "description: " << text(score->Desc) << "\n"
      << "rank: " << text(score->RankLevelText) << "\n"
      << "combo: " << text(score->ComboText) << "\n"
      << "hit: " << text(score->HitNumText) << "\n";
  return true;
}

}  // namespace procession
