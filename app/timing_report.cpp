/*
 * Collects timings through an engine hook during a dance run and turns them into worst-case
 * differences afterwards. At the end of each step Observe reads the live markers and, on its first
 * pass with a game present, subscribes OnPress to both dance buttons; the two fill the same notes,
 * matched to markers by index. Notes are never cleared, so one report serves one run. Compute then
 * compares them with the audio output's own times, and Write prints the result.
 */
#include "app/timing_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "dance/beat_spawner.h"
#include "dance/fx_manager.h"
#include "dance/ui_dance_button_area.h"
#include "platform/audio/audio.h"
#include "platform/audio/music_clock.h"
#include "screens/ui_game.h"

namespace procession {

namespace {

// Depth first, the object itself before its children; null when the subtree has none.
BeatSpawner* FindSpawner(const SceneObject& object) {
  if (auto* spawner = object.GetComponent<BeatSpawner>()) return spawner;
  for (const auto& child : object.Children())
    if (auto* spawner = FindSpawner(*child)) return spawner;
  return nullptr;
}

std::string Milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", ms);
  return text;
}

}  // namespace

TimingReport::TimingReport(Engine& engine) : engine_(engine) {
  hook_ = engine_.AddEndOfStepHook([this] { Observe(); });
}

// The hook captures this, so it must go before the report does; the engine has to outlive the
// report.
TimingReport::~TimingReport() { engine_.RemoveEndOfStepHook(hook_); }

// Searches the scene afresh on every call, and the pointers lead into the spawner's own lists, so
// use them at once and don't keep them.
bool TimingReport::Markers(const std::vector<float>*& times, const std::vector<Record<UITrailBeat>>*& beats) const {
  BeatSpawner* spawner = nullptr;
  for (const auto& root : engine_.Roots())
    if ((spawner = FindSpawner(*root))) break;
  if (!spawner || !spawner->area) return false;
  times = &spawner->markerTimes;
  beats = &spawner->area->trailBeats;
  return true;
}

void TimingReport::Observe() {
  FxManager* fx = FxManager::instance.Get();
  if (!fx || !fx->IsRunning()) return;
  UIGame* game = UIGame::instance.Get();
  if (!listening_ && game) {
    // Added after the driver's own handlers, so a press is looked at once it has been judged.
    listening_ = true;
    // The listeners are never removed from the game; once the report is gone the weak pointer
    // fails to lock and they do nothing.
    std::weak_ptr<bool> alive = alive_;
    game->OnDanceButtonL.Add([this, alive] {
      if (alive.lock()) OnPress();
    });
    game->OnDanceButtonR.Add([this, alive] {
      if (alive.lock()) OnPress();
    });
  }
  const std::vector<float>* times = nullptr;
  const std::vector<Record<UITrailBeat>>* beats = nullptr;
  if (!Markers(times, beats)) return;
  if (notes_.size() < beats->size()) notes_.resize(beats->size());
  const MusicClock* clock = fx->RunClock();
  const double now = engine_.RealNow();
  for (size_t i = 0; i < beats->size() && i < times->size(); ++i) {
    Note& note = notes_[i];
    const UITrailBeat& beat = *(*beats)[i];
    // Asked again each step until the clock can tell the frame.
    if (!note.framed && clock) note.framed = clock->FrameOfMusic((*times)[i], note.frame);
    const float centre = (beat.buttonRange.x + beat.buttonRange.y) / 2;
    if (!note.drawn && note.seen && beat.trailPercent >= centre && beat.trailPercent > note.lastPercent) {
      note.drawn = true;
      // Places the crossing between two steps: from 0.48 to 0.52 with the centre at 0.5, part is
      // 0.5, halfway in time. A marker first seen past the centre gives a negative part, clamped
      // to the earlier step.
      const double part = (centre - note.lastPercent) / (beat.trailPercent - note.lastPercent);
      note.drawnAt = note.lastAt + std::clamp(part, 0.0, 1.0) * (now - note.lastAt);
    }
    note.seen = true;
    note.lastPercent = beat.trailPercent;
    note.lastAt = now;
  }
}

void TimingReport::OnPress() {
  const std::vector<float>* times = nullptr;
  const std::vector<Record<UITrailBeat>>* beats = nullptr;
  if (!Markers(times, beats)) return;
  if (notes_.size() < beats->size()) notes_.resize(beats->size());
  for (size_t i = 0; i < beats->size(); ++i) {
    const UITrailBeat& beat = *(*beats)[i];
    Note& note = notes_[i];
    // Each hit marker is taken once, at the first press that finds it hit.
    if (note.hit || !beat.Hitted()) continue;
    note.hit = true;
    const float centre = (beat.buttonRange.x + beat.buttonRange.y) / 2;
    // A press in a step is judged against the markers as they stood at the step's start.
    const double pressedAt = engine_.RealNow() - engine_.RealDelta();
    // With the centre at 0.5, a percent of 0.52 and a trail time of 2 s, the press counts as 0.04
    // s earlier.
    note.hitAt = pressedAt - static_cast<double>(beat.trailPercent - centre) * beat.trailTime;
  }
}

TimingReport::Result TimingReport::Compute() const {
  Result r;
  AudioSystem* audio = AudioSystem::CurrentOrNull();
  for (const Note& note : notes_) {
    if (!note.drawn && !note.hit) continue;
    double heard = 0;
    if (!audio || !note.framed || !audio->HeardTimeOfFrame(note.frame, heard)) {
      ++r.unknown;
      continue;
    }
    auto excluded = [&](double at) {
      // Either moment inside the span is enough, ends included; the default span, 0 to -1, holds
      // nothing. A note both drawn and hit can count twice.
      const bool out = (at >= excludeFrom_ && at <= excludeTo_) || (heard >= excludeFrom_ && heard <= excludeTo_);
      if (out) ++r.excluded;
      return out;
    };
    if (note.drawn && !excluded(note.drawnAt)) {
      r.markerMs = std::max(r.markerMs, std::abs(note.drawnAt - heard) * 1000);
      ++r.markers;
    }
    if (note.hit && !excluded(note.hitAt)) {
      r.pressMs = std::max(r.pressMs, std::abs(note.hitAt - heard) * 1000);
      ++r.presses;
    }
  }
  return r;
}

void TimingReport::Write(const Result& result, std::ostream& out) {
  out << "marker timing: " << Milliseconds(result.markerMs) << " ms at most, over " << result.markers << " markers\n"
      << "press timing: " << Milliseconds(result.pressMs) << " ms at most, over " << result.presses << " presses\n";
  if (result.unknown > 0) out << "timing unknown: " << result.unknown << " notes not heard by the end\n";
  if (result.excluded > 0)
    out << "timing left out: " << result.excluded << " during the stall and the frame after it\n";
}

}  // namespace procession
