#include "app/scenes/dance_autoplay.h"

#include <algorithm>
#include <ostream>

#include "app/scenes/dance_run_demo.h"
#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "dance/ui_dance_button_area.h"
#include "screens/ui_game.h"

namespace procession {

void DanceAutoplay::Update() {
  UIGame* game = UIGame::instance.Get();
  if (!game || !game->areaDanceButton) return;
  const auto& beats = game->areaDanceButton->trailBeats;
  const float a = std::clamp(accuracy, 0.0f, 1.0f);
  for (int s = 0; s < 2; ++s) {
    const auto pos = static_cast<DanceSheetData::PosType>(s);
    Side& side = sides_[s];
    while (side.next < beats.size()) {
      const UITrailBeat& beat = *beats[side.next];
      if (beat.pos != pos || beat.Hitted() || beat.Missed()) {
        ++side.next;
        side.aimed = false;
        continue;
      }
      const Vec2 window = beat.buttonRange;
      if (!side.aimed) {
        const float spread = (1 - a) * 2 * (window.y - window.x);
        side.pressPercent = (window.x + window.y) / 2 + (spread > 0 ? Random::Range(-spread, spread) : 0.0f);
        side.aimed = true;
      }
      if (beat.trailPercent < side.pressPercent) break;
      if (pos == DanceSheetData::PosType::L) {
        game->OnDanceButtonL();
      } else {
        game->OnDanceButtonR();
      }
      ++side.next;
      side.aimed = false;
      break;
    }
  }
}

bool StartDanceAutoplay(Engine& engine, float accuracy, std::string& error) {
  if (!FxManager::instance || !UIGame::instance || !GameManager::instance) {
    error = "--autoplay needs a scene with a dance run, such as " + std::string(kDanceRunDemoScene);
    return false;
  }
  engine.CreateObject("Autoplay").AddComponent<DanceAutoplay>().accuracy = accuracy;
  return true;
}

double DanceRunSeconds(float timeScale) {
  FxManager* fx = FxManager::instance.Get();
  if (!fx || !fx->danceData || timeScale <= 0) return 0;
  constexpr double kResultShown = 2.5;  // the game page goes out, the result page comes in and stays a moment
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
