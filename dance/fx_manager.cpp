#include "dance/fx_manager.h"

#include "dance/comfort_options.h"

#include "dance/game_manager.h"
#include "dance/ui_dance_button_area.h"
#include "dance/ui_grade.h"
#include "dance/ui_trail_beat.h"
#include "platform/canvas/vcam.h"
#include "screens/camera_manager.h"
#include "screens/ui_game.h"
#include "sound/audio_center.h"

namespace procession {

namespace detail {

// Visits every section in list order; each match that is not the current one is applied, and
// every match becomes current. Identity is the section's address inside the level it came from.
template <class Section, class Apply>
void ScanSections(const std::shared_ptr<DanceData>& level, const std::vector<Section>& sections, float t,
                  std::shared_ptr<const Section>& current, Apply apply) {
  for (const Section& section : sections) {
    if (!(section.timeRange.x <= t && t < section.timeRange.y)) continue;
    if (&section == current.get()) continue;
    apply(section);
    current = std::shared_ptr<const Section>(level, &section);
  }
}

// One frame of a section sequence: advance its timer, start it over once past the last section's
// end, then scan. An empty list is an authoring error: one line, and false, so the caller skips
// the rest of the frame's section work.
template <class Section, class Apply>
bool StepSequence(const std::shared_ptr<DanceData>& level, const std::vector<Section>& sections, const char* kind,
                  float dt, float& timer, std::shared_ptr<const Section>& current, Apply apply) {
  timer += dt;
  if (sections.empty()) {
    Log::Error("FxManager: level \"" + level->name + "\" has no " + kind + " sections (index out of range).");
    return false;
  }
  if (timer > sections.back().timeRange.y) timer = 0;
  ScanSections(level, sections, timer, current, apply);
  return true;
}

}  // namespace detail

void FxManager::OnCreate() { instance = Ref<FxManager>(this); }

void FxManager::OnFirstFrame() {
  timer_ = 0;
  UIGame* game = UIGame::instance.Get();
  if (!game) return;
  // The handlers hold a reference, so a press after this driver is gone does nothing.
  Ref<FxManager> self(this);
  game->OnDanceButtonL.Add([self] {
    if (self) self->OnDanceButtonL();
  });
  game->OnDanceButtonR.Add([self] {
    if (self) self->OnDanceButtonR();
  });
}

void FxManager::Update() {
  if (!isRunning_ || !danceData) return;
  timer_ += Time::Delta();
  if (timer_ > danceData->timeRange.y) {
    Success(timer_ < kFailTime);
    return;
  }
  // Beat k fires on the first step at or past k × the interval; a step that covers several fires
  // each of them.
  const double interval = static_cast<double>(danceData->beatTime) / beatMultiplier_;
  beatClock_ += Time::Delta();
  if (interval > 0) {
    while (beatClock_ >= static_cast<double>(beatsFired_ + 1) * interval) {
      ++beatsFired_;
      Beat();
    }
    beatTimer_ = static_cast<float>(beatClock_ - static_cast<double>(beatsFired_) * interval);
  }
  if (timer_ < danceData->timeRange.x) {
    // Before the active range the team dances 0 at the level's base speed, written every frame.
    if (coffinTeam) coffinTeam->SetDanceAndSpeed(0, danceData->danceSpeed);
    return;
  }
  auto applyCamera = [this](const DanceData::CameraSection& section) {
    for (CameraInfo& info : cameraInfos) {
      if (info.camera) info.camera->SetPriority(0);
    }
    SetActiveCameraName(section.name);
  };
  if (!isStopSwitchCamera_ && !detail::StepSequence(danceData, danceData->cameraSections, "camera", Time::Delta(),
                                                    cameraSectionTimer_, curCameraSection_, applyCamera)) {
    return;
  }
  auto applyDance = [this](const DanceData::DanceSection& section) {
    if (!coffinTeam) return;
    coffinTeam->SetDanceAndSpeed(section.dance, section.speed * danceData->danceSpeed);
  };
  detail::StepSequence(danceData, danceData->danceSections, "dance", Time::Delta(), danceSectionTimer_,
                       curDanceSection_, applyDance);
}

void FxManager::Beat() {
  if (chromaticHit && !ComfortOptions::ReduceFlashing()) {
    chromaticHit->ForceSetState(false);
    chromaticHit->In();
  }
  if (UIGame* game = UIGame::instance.Get(); game && game->areaDanceButton) game->areaDanceButton->Beat();
}

void FxManager::Success(bool success) {
  isRunning_ = false;
  UIGame* game = UIGame::instance.Get();
  if (game && game->pageGame) game->pageGame->Out();
  if (GameManager::instance && danceData) GameManager::instance->SetRankData(danceData->level, success);
  if (game && game->pageSuccess) game->pageSuccess->In();
  if (fxSuccess) fxSuccess->Open();  // the finale plays for both outcomes
  SetActiveCameraName(success ? "Success" : "Failed");
  StopMusic();
}

void FxManager::SetActiveCameraName(std::string name) {
  activeCameraName_ = std::move(name);
  if (const CameraManager* cameras = CameraManager::instance.Get(); cameras && cameras->main)
    if (CameraBrain* brain = cameras->main->Owner().GetComponent<CameraBrain>())
      brain->cutFadeSeconds = ComfortOptions::ReduceMotion() ? kCutFadeSeconds : 0;
  for (CameraInfo& info : cameraInfos) {
    if (info.camera) info.camera->Owner().SetActive(false);
  }
  for (CameraInfo& info : cameraInfos) {
    if (info.name != activeCameraName_) continue;
    if (info.camera) info.camera->Owner().SetActive(true);
    break;
  }
}

void FxManager::StartDance() {
  beatTimer_ = 0;
  beatClock_ = 0;
  beatsFired_ = 0;
  danceSectionTimer_ = 0;
  isRunning_ = true;
  SetActiveCameraName("F");
  StopMusic();
  AudioCenter* center = danceData && danceData->music ? AudioCenter::Instance() : nullptr;
  AudioUnit* unit = center ? center->Play(danceData->music) : nullptr;
  if (unit) {
    auMusicId_ = center->NextAudioID();
    unit->id = auMusicId_;
    auMusic_ = Ref<AudioUnit>(unit);
    if (!clock_.clock) clock_.clock = std::make_unique<MusicClock>(Owner().GetEngine());
    if (AudioSource* source = unit->Source()) clock_.clock->Follow(Ref<AudioSource>(source), audioOffset);
  }
}

void FxManager::StopSection() {
  isRunning_ = false;
  beatTimer_ = 0;
  beatClock_ = 0;
  beatsFired_ = 0;
  danceSectionTimer_ = 0;
  timer_ = 0;
  StopMusic();
}

void FxManager::StopMusic() {
  // A player whose sound has ended goes back to the pool and may already play someone else's
  // sound under another id; only a player still carrying our id is ours to stop.
  if (AudioUnit* unit = auMusic_.Get(); unit && unit->id == auMusicId_) unit->SetIsPlaying(false);
  if (clock_.clock) clock_.clock->Stop();
  auMusic_.Reset();
  auMusicId_ = -1;
}

void FxManager::OnDanceButtonL() { Judge(DanceSheetData::Beat::PosType::L); }
void FxManager::OnDanceButtonR() { Judge(DanceSheetData::Beat::PosType::R); }

void FxManager::Judge(DanceSheetData::Beat::PosType side) {
  UIGame* game = UIGame::instance.Get();
  UIDanceButtonArea* area = game ? game->areaDanceButton.Get() : nullptr;
  if (!area) return;
  GameManager* score = GameManager::instance.Get();
  const bool precise = score && score->judging == Judging::Precise;
  // Classic: a marker already hit but still in its window takes the press again (its Hit does
  // nothing), so a later marker of the same side is not judged by that press. Precise judges the
  // first marker not yet hit, so a second press on a hit marker is a stray.
  for (size_t i = 0; i < area->trailBeats.size(); ++i) {
    const auto& beat = area->trailBeats[i];
    if (!beat || beat->pos != side) continue;
    if (!(beat->buttonRange.x < beat->trailPercent && beat->trailPercent < beat->buttonRange.y)) continue;
    if (precise && beat->Hitted()) continue;
    const bool first = !beat->Hitted();
    const float placement = beat->ButtonPercent();
    const Grade grade = game->grade ? game->grade->Beat(placement) : Grade::OK;
    beat->Hit();
    if (first && score) {
      const float centre = (beat->buttonRange.x + beat->buttonRange.y) * 0.5f;
      score->RecordPress(grade, (beat->trailPercent - centre) * beat->trailTime);
    }
    PressJudged(i, placement);
    return;
  }
  if (precise && game->grade) game->grade->Miss();
  if (score) score->GetStray();
}

void FxManager::UpdateSectionRange() {
  if (danceData) danceData->UpdateSectionRange();
}

}  // namespace procession
