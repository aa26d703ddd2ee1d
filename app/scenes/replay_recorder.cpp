/*
 * Builds a Replay while the game scene runs and hands it over when a run completes. Observers and
 * hooks append input, pause and autoplay events to one list in the order they happen, each with a
 * step counted from the load. The autoplay brackets its update with Begin and End calls, so that
 * its random draws can be told apart from the game's. EndOfStep watches the driver go from waiting
 * to running to ended, and finished_ then stops all further recording.
 */
#include "app/scenes/replay_recorder.h"

#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "platform/audio/application.h"
#include "platform/io/localisation.h"
#include "platform/io/settings.h"
#include "screens/ui_game.h"

#ifndef PROCESSION_VERSION
#define PROCESSION_VERSION "unknown"
#endif

namespace procession {

ReplayRecorder& ReplayRecorder::Start(Engine& engine) {
  ReplayRecorder& recorder = engine.CreateObject("Replay Recorder").AddComponent<ReplayRecorder>();
  Replay& r = recorder.replay_;
  r.programVersion = PROCESSION_VERSION;
  r.language = Localisation::Current().Language();
  r.randomState = engine.RandomGen().State();
  r.realClock = engine.RealNow();
  r.scaledClock = engine.Now();
  // The engine's fixed step is only the starting value; SetStep replaces it for a program that
  // steps the scene differently.
  r.step = Engine::kFixedStep;
  r.timeScale = engine.TimeScale();
  if (Settings::HasInt(GameManager::kLevelKey))
    r.settings[GameManager::kLevelKey] = Settings::GetInt(GameManager::kLevelKey);
  for (const char* key : kJudgingKeys)
    if (Settings::HasInt(key)) r.settings[key] = Settings::GetInt(key);
  recorder.loadFrame_ = engine.FrameCount();
  // Draws made before this point are covered by the saved generator state, so counting starts
  // here.
  recorder.drawsCounted_ = engine.RandomGen().Draws();
  return recorder;
}

void ReplayRecorder::OnCreate() {
  instance = Ref<ReplayRecorder>(this);
  Engine& engine = Owner().GetEngine();
  inputToken_ = engine.AddInputObserver([this](const InputEvent& input) {
    // A dropped file is imported beside the run and changes nothing in it.
    if (finished_ || input.kind == InputEvent::Kind::FileDrop) return;
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Input;
    e.step = StepNow();
    e.input = input;
    replay_.events.push_back(e);
  });
  stepToken_ = engine.AddEndOfStepHook([this] { EndOfStep(); });
  // The window pauses between steps: the first step the change acts on is the next one.
  pauseToken_ = Application::PauseChanged().Add([this](bool paused) {
    if (finished_) return;
    ReplayEvent e;
    e.kind = ReplayEvent::Kind::Pause;
    e.step = StepNow() + 1;
    // ReplayPlayer reads any nonzero count as a pause and 0 as a resume.
    e.count = paused ? 1 : 0;
    replay_.events.push_back(e);
  });
}

void ReplayRecorder::OnFirstFrame() {
  FxManager* fx = FxManager::instance.Get();
  if (!fx) return;
  // OnDestroy does not take this handler off the delegate, so it holds a Ref and does nothing once
  // the recorder is gone.
  Ref<ReplayRecorder> self(this);
  fx->PressJudged.Add([self](size_t marker, float placement) {
    ReplayRecorder* r = self.Get();
    UIGame* game = UIGame::instance.Get();
    if (!r || r->finished_ || !game || !game->areaDanceButton || marker >= game->areaDanceButton->trailBeats.size())
      return;
    const auto& beat = game->areaDanceButton->trailBeats[marker];
    ReplayPress press;
    press.step = r->StepNow();
    // A marker whose beat is empty counts as left, the same as any side other than R.
    press.side = beat && beat->pos == DanceSheetData::PosType::R ? 1 : 0;
    press.marker = static_cast<uint32_t>(marker);
    press.placement = placement;
    press.grade = game->grade ? game->grade->GradeOf(placement) : Grade::OK;
    r->replay_.result.presses.push_back(press);
  });
}

void ReplayRecorder::OnDestroy() {
  Engine& engine = Owner().GetEngine();
  engine.RemoveInputObserver(inputToken_);
  engine.RemoveEndOfStepHook(stepToken_);
  Application::PauseChanged().Remove(pauseToken_);
}

uint32_t ReplayRecorder::StepNow() const {
  return static_cast<uint32_t>(Owner().GetEngine().FrameCount() - loadFrame_);
}

// Moves the baseline past whatever the game has drawn since the last autoplay update, so those
// outputs are not noted as the autoplay's.
void ReplayRecorder::BeginAutoplayUpdate() { drawsCounted_ = Owner().GetEngine().RandomGen().Draws(); }

// Turns the outputs taken since the baseline into one Draws event: with a baseline of 100 and the
// generator at 103, it notes a count of 3 and moves the baseline to 103. Once finished, only the
// baseline moves.
void ReplayRecorder::NoteDraws() {
  const uint64_t draws = Owner().GetEngine().RandomGen().Draws();
  if (draws == drawsCounted_ || finished_) {
    drawsCounted_ = draws;
    return;
  }
  ReplayEvent e;
  e.kind = ReplayEvent::Kind::Draws;
  e.step = StepNow();
  e.count = static_cast<uint32_t>(draws - drawsCounted_);
  replay_.events.push_back(e);
  drawsCounted_ = draws;
}

void ReplayRecorder::AutoplayAction(ReplayEvent::Kind kind, Vec2 position, const std::function<void()>& act) {
  // Draws made while deciding on the action go into the list ahead of it, because playback must
  // skip them before the action makes draws of its own.
  NoteDraws();
  if (!finished_) {
    ReplayEvent e;
    e.kind = kind;
    e.step = StepNow();
    e.position = position;
    replay_.events.push_back(e);
  }
  // The action runs even after recording has finished; the recorder must not change how the
  // autoplay plays.
  act();
  // What the action drew (a counted tap's energy) is the game's: playing the action back draws it.
  drawsCounted_ = Owner().GetEngine().RandomGen().Draws();
}

void ReplayRecorder::EndAutoplayUpdate() { NoteDraws(); }

void ReplayRecorder::EndOfStep() {
  // The first finished run is the one kept; later runs in the same visit leave the replay as it
  // is.
  if (finished_) return;
  FxManager* fx = FxManager::instance.Get();
  if (!fx) return;
  if (!running_) {
    if (!fx->IsRunning() || !fx->danceData) return;
    running_ = true;
    replay_.result.runStartStep = StepNow();
    replay_.levelPlace = fx->danceData->level;
    std::string error;
    // An imported song has no place in the level list to hash the files of; its replay is not watched.
    if (fx->danceData->song.empty() && !LevelFilesHash(replay_.levelPlace, replay_.levelHash, error))
      Log::Warning("Replay: " + error);
    return;
  }
  if (fx->IsRunning()) return;
  running_ = false;
  GameManager* score = GameManager::instance.Get();
  // A run ends with its result past the level's time range; one stopped short is not kept.
  if (!score || !fx->danceData || !(fx->Timer() > fx->danceData->timeRange.y)) {
    replay_.events.clear();
    replay_.result.presses.clear();
    return;
  }
  ReplayResult& result = replay_.result;
  result.runEndStep = StepNow();
  result.success = fx->Timer() < FxManager::kFailTime;
  result.hits = score->BeatsHit;
  result.misses = score->BeatsMiss;
  result.maxCombo = score->MaxCombo;
  const Ref<TextLabel>* labels[] = {&score->Title, &score->Desc, &score->RankLevelText, &score->ComboText,
                                    &score->HitNumText};
  // Text i comes from label i, so the order of the labels is part of the replay's format, and
  // kTextCount must not exceed the five listed. A missing label gives an empty text.
  for (int i = 0; i < ReplayResult::kTextCount; ++i) result.texts[i] = *labels[i] ? (*labels[i])->Text() : "";
  // Set before the delegate and the sink are called, so both see IsFinished as true and nothing
  // they trigger is added to the replay.
  finished_ = true;
  Finished(replay_);
  if (sink_) sink_(replay_);
}

}  // namespace procession
