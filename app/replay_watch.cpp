#include "app/replay_watch.h"

#include <algorithm>
#include <filesystem>

#include "app/scenes/replay_player.h"
#include "app/scenes/replay_recorder.h"
#include "dance/game_manager.h"
#include "platform/audio/application.h"
#include "platform/canvas/pointer.h"
#include "platform/io/settings.h"
#include "screens/game_action_map.h"

namespace procession {
namespace {

constexpr double kLeadIn = 2.5;  // seconds of a watch shown before its run begins

struct WatchState {
  std::shared_ptr<const Replay> pending;
  std::unique_ptr<SettingsStore> settings;  // current while a watch lasts
  SettingsStore* before = nullptr;          // what was current before, put back after
  Ref<ReplayPlayer> player;
};

WatchState& State() {
  static WatchState state;
  return state;
}

void EndWatch() {
  WatchState& s = State();
  if (!s.settings) return;
  Settings::SetCurrent(s.before);
  s.settings.reset();
  s.player.Reset();
  Application::SetPaused(false);
}

}  // namespace

void ReplayWatch::Request(std::shared_ptr<const Replay> replay) {
  if (!replay) return;
  uint64_t hash = 0;
  std::string error;
  if (!LevelFilesHash(replay->levelPlace, hash, error) || hash != replay->levelHash) {
    Log::Error("This replay of level " + std::to_string(replay->levelPlace + 1) +
               " was made with other files for its level; it cannot be watched.");
    return;
  }
  State().pending = std::move(replay);
}

bool ReplayWatch::IsWatching() { return State().settings != nullptr; }

void ReplayWatch::BetweenFrames(Engine& engine) {
  WatchState& s = State();
  if (s.settings && !s.player) Leave(engine);  // its scene was replaced: Restart, or the pause panel's Menu
  if (!s.pending) return;
  const std::shared_ptr<const Replay> replay = std::move(s.pending);
  s.pending.reset();
  EndWatch();
  s.before = Settings::ChosenCurrent();
  s.settings = std::make_unique<SettingsStore>(std::filesystem::path());
  for (const auto& [key, value] : replay->settings) s.settings->SetInt(key, value);
  Settings::SetCurrent(s.settings.get());
  Application::SetPaused(false);
  engine.SetClocks(replay->realClock, replay->scaledClock);
  engine.RandomGen().SetState(replay->randomState);
  engine.SetTimeScale(replay->timeScale);
  engine.LoadScene(GameManager::kMainScene);
  ReplayPlayer& player = ReplayPlayer::Start(engine, replay);
  s.player = &player;
  // What came before the run (the menus, as long as the player lingered there) is stepped at once,
  // unseen, up to a moment before the run; the same steps, so the run plays as it did.
  const uint32_t shown = std::min<uint32_t>(replay->result.runStartStep, static_cast<uint32_t>(kLeadIn / replay->step));
  for (uint32_t i = 0; i + shown < replay->result.runStartStep; ++i) engine.Step(replay->step);
}

void ReplayWatch::FilterLiveInput(Engine& engine, std::vector<InputEvent>& events) {
  if (!IsWatching()) return;
  const bool leave = std::any_of(events.begin(), events.end(), [](const InputEvent& e) {
    return e.kind == InputEvent::Kind::KeyDown && GameActionMap::Means(e.key, GameAction::Pause);
  });
  if (leave) {
    events.clear();
    Leave(engine);
    return;
  }
  const ReplayRecorder* recorder = ReplayRecorder::instance.Get();
  if (recorder && recorder->IsFinished()) return;  // the watched run is over: its result page takes input
  std::erase_if(events, [](const InputEvent& e) { return e.kind != InputEvent::Kind::Quit; });
}

void ReplayWatch::Leave(Engine& engine) {
  State().pending.reset();
  EndWatch();
  engine.LoadScene(GameManager::kMainScene);
}

}  // namespace procession
