#include <memory>

#include "app/replay_watch.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/replay_player.h"
#include "app/scenes/replay_recorder.h"
#include "app/scenes/scene_elements.h"

namespace procession::main_scene {
namespace {

void Shade(Engine& e, SceneObject& page) {
  detail::Image(detail::Element(e, page, "Shade", {0, 0}, Canvas::kReferenceSize), {0.04f, 0.03f, 0.07f, 0.7f});
}

// Restart loads the scene afresh; the progress written at the run's end stays in the settings store.
void RestartButton(Engine& e, SceneObject& page, GameManager& score) {
  UIButton& restart = PanelButton(e, page, kRestartButton, {0, -420}, {520, 150}, "Restart");
  Ref<GameManager> scoreRef(&score);
  restart.PointerClick.AddListener(scoreRef, [](GameManager& g) { g.GameReStart(); });
}

// Watch plays the run just ended back from its start, in the game. A run that was itself a replay
// played back is watched from that replay: what its recorder took holds no autoplay events.
void WatchButton(Engine& e, SceneObject& page) {
  UIButton& watch = PanelButton(e, page, kWatchButton, {0, -600}, {520, 150}, "Watch");
  watch.PointerClick.AddListener([] {
    if (const ReplayPlayer* player = ReplayPlayer::instance.Get(); player && player->replay) {
      ReplayWatch::Request(player->replay);
      return;
    }
    const ReplayRecorder* recorder = ReplayRecorder::instance.Get();
    if (recorder && recorder->IsFinished()) ReplayWatch::Request(std::make_shared<Replay>(recorder->Recording()));
  });
}

}  // namespace

// The result page, shown after every run, holds the five result texts the score keeper writes; the
// failed page stands ready for a run given up.
void BuildResultPages(Engine& e, SceneObject& canvas, UIGame& ui, GameManager& score) {
  UIPage& result = Page(e, canvas, "Page Success", "");
  result.delayIn = 0.4f;
  result.audioIn = Sound("Success");
  SceneObject& o = result.Owner();
  Shade(e, o);
  score.Title = &Text(e, o, "Title", {0, 620}, {1000, 140}, "laid to rest", 96, true);
  score.Desc = &Text(e, o, "Desc", {0, 500}, {1000, 80}, "a funeral to remember", 46);
  score.RankLevelText = &Text(e, o, "Rank", {0, 220}, {1000, 320}, "", 280, true, kGold);
  score.ComboText = &Text(e, o, "Combo", {0, -40}, {1000, 80}, "", 60, true);
  score.HitNumText = &Text(e, o, "Hit", {0, -140}, {1000, 80}, "", 60, true);
  RestartButton(e, o, score);
  WatchButton(e, o);
  ui.pageSuccess = &result;

  UIPage& failed = Page(e, canvas, "Page Failed", "Failed");
  failed.audioIn = Sound("Failed");
  Shade(e, failed.Owner());
  Text(e, failed.Owner(), "Title", {0, 400}, {1000, 140}, "Failed", 110, true);
  RestartButton(e, failed.Owner(), score);
  ui.pageFailed = &failed;
}

}  // namespace procession::main_scene
