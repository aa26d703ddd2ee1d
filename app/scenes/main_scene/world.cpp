#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/scenes/bearer_team.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/run_elements.h"
#include "app/scenes/scene_elements.h"
#include "dance/beat_spawner.h"
#include "dance/ui_click_circle_area.h"
#include "dance/ui_energe_bar.h"
#include "platform/canvas/render.h"
#include "platform/canvas/vcam.h"
#include "platform/core/random.h"
#include "screens/camera_manager.h"
#include "screens/ui_level_item_area.h"
#include "screens/ui_page.h"
#include "services/ads_config.h"
#include "services/i_ads_manager.h"
#include "team/fx_coffin_team.h"

namespace procession::main_scene {
namespace {

using detail::Sprite;

// Starts the beat spawner with each run on the chosen level's markers, so that any level of the
// list can be played from the same scene. Reading a level's score and beat sheet takes a good part
// of a frame, so while no run is on the levels of the list are read ahead, one every sixteenth of a
// second once the menu has come in, and a run takes what was read for its level. A level whose
// reading failed (or that was added since) is read when its run starts, as it always was.
class RunWatcher : public Component {
 public:
  Ref<FxManager> fx;
  Ref<BeatSpawner> spawner;
  Ref<UILevelItemArea> levels;  // whose list is read ahead; none: each level is read at its run's start

  void Update() override {
    if (!fx || !spawner) return;
    const bool running = fx->IsRunning();
    if (running && !wasRunning_ && fx->danceData && Take(*fx->danceData)) spawner->Begin();
    if (!running) ReadAhead();
    wasRunning_ = running;
  }

 private:
  // The first wait lets the menu come in undisturbed; later reads are spaced so that no frame
  // takes two.
  static constexpr double kFirstRead = 0.25, kReadEvery = 1.0 / 16;

  struct Read {
    std::weak_ptr<const DanceData> level;
    bool ok = false;
    std::vector<float> times;
    std::shared_ptr<DanceSheetData> sheet;
  };

  Read* Find(const DanceData& level) {
    for (Read& read : reads_)
      if (read.level.lock().get() == &level) return &read;
    return nullptr;
  }

  bool Take(const DanceData& level) {
    const Read* read = Find(level);
    if (!read || !read->ok) return spawner->LoadLevel(level);
    spawner->markerTimes = read->times;
    spawner->sheet = read->sheet;
    return true;
  }

  void ReadAhead() {
    if (!levels || !levels->danceDataCategory) return;
    const double now = Owner().GetEngine().Now();
    if (now < nextRead_) return;
    for (const std::shared_ptr<DanceData>& level : levels->danceDataCategory->danceDatas) {
      if (!level || Find(*level)) continue;
      Read& read = reads_.emplace_back();
      read.level = level;
      read.ok = BeatSpawner::ReadLevel(*level, read.times, read.sheet);
      nextRead_ = std::max(now, kFirstRead) + kReadEvery;
      return;
    }
  }

  bool wasRunning_ = false;
  double nextRead_ = kFirstRead;
  std::vector<Read> reads_;
};

// Holds the tap area and the energy bar back until the run reaches its first marker, so that the
// intro's beats count no miss and drain no energy: nothing can be failed or lose a rank before
// there is something to hit. They start on the beat before the later of the active range's start
// and the first marker's time, so that the first tap window is centred on that beat and the windows
// keep the run's beat grid.
class RunStartGate : public Component {
 public:
  Ref<FxManager> fx;
  Ref<BeatSpawner> spawner;
  Ref<UIClickCircleArea> tapArea;
  Ref<UIEnergeBar> energyBar;

  void Update() override {
    if (!fx || !fx->IsRunning() || !fx->danceData) {
      started_ = false;
      return;
    }
    if (started_ || fx->Timer() < StartTime(*fx->danceData)) return;
    started_ = true;
    if (energyBar) energyBar->SetEnabled(true);
    if (tapArea) tapArea->SetEnabled(true);
  }

 private:
  double StartTime(const DanceData& level) const {
    double first = level.timeRange.x;
    if (spawner && !spawner->markerTimes.empty()) first = std::max(first, double{spawner->markerTimes.front()});
    const double beat = level.beatTime;
    if (beat <= 0) return first;
    // The beat grid's tolerance keeps a first marker authored on a beat from moving one beat on.
    return std::max(0.0, (std::ceil(first / beat - 1e-3) - 1) * beat);
  }

  bool started_ = false;
};

// The team spreads cycle offsets over the line-up shown on its first frame only; this spreads them
// the same way over each other line-up the first time a level shows it, so that no level's bearers
// dance in lockstep. Created after the team, so its first frame sees the line-up the team spread.
class LineUpOffsets : public Component {
 public:
  Ref<FXCoffinTeam> team;

  void OnFirstFrame() override { Spread(false); }
  void Update() override { Spread(true); }

 private:
  void Spread(bool draw) {
    if (!team) return;
    for (const auto& lineUp : team->Owner().Children()) {
      if (!lineUp->ActiveSelf() || !spread_.insert(lineUp.get()).second || !draw) continue;
      for (const auto& member : lineUp->Children())
        if (FXCharacter* c = member->GetComponent<FXCharacter>())
          c->SetCycleOffset(team->maxCycleOffset * ((Random::Value() - 0.5f) * 2));
    }
  }

  std::set<const SceneObject*>
      spread_;  // line-ups whose offsets are drawn; children of the team, never freed before it
};

}  // namespace

// A dusk sky fading to a low sun, two rows of hills and a pale road the procession walks along, wide
// enough to fill a landscape screen beside the portrait column.
void BuildBackground(Engine& e) {
  // The sky's colour by height, between these keys, drawn as strips thin enough that neighbours
  // differ by a level or two of each channel: it reads as one smooth gradient.
  struct SkyKey {
    float y;
    Color color;
  };
  const SkyKey keys[] = {{9.5f, {0.09f, 0.07f, 0.2f, 1}},
                         {6, {0.2f, 0.11f, 0.3f, 1}},
                         {2.5f, {0.42f, 0.2f, 0.33f, 1}},
                         {-1, {0.75f, 0.38f, 0.32f, 1}}};
  constexpr float kSkyTop = 15.5f, kSkyBottom = -2.8f, kStrip = 0.2f;
  Sprite(e, nullptr, "Sky", {0, (kSkyTop + keys[0].y) / 2}, {60, kSkyTop - keys[0].y}, keys[0].color, -100);
  int strip = 0;
  for (float top = keys[0].y; top > kSkyBottom + 1e-4f; top -= kStrip, ++strip) {
    const float mid = top - kStrip / 2;
    Color c = keys[3].color;
    for (int k = 0; k + 1 < 4; ++k)
      if (mid <= keys[k].y && mid >= keys[k + 1].y) {
        const float t = (keys[k].y - mid) / (keys[k].y - keys[k + 1].y);
        const Color a = keys[k].color, b = keys[k + 1].color;
        c = {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
      }
    // A hair taller than its step, so no seam shows between strips.
    Sprite(e, nullptr, "Sky " + std::to_string(strip + 1), {0, mid}, {60, kStrip + 0.02f}, c, -99);
  }
  Sprite(e, nullptr, "Sun", {2.6f, -1.6f}, {3.2f, 3.2f}, {1.0f, 0.74f, 0.45f, 1}, -94, SpriteRenderer::Shape::Circle);
  Sprite(e, nullptr, "Far Hill", {-3.5f, -4.2f}, {14, 6}, {0.24f, 0.13f, 0.25f, 1}, -92, SpriteRenderer::Shape::Circle);
  Sprite(e, nullptr, "Far Hill 2", {5, -4.4f}, {12, 5}, {0.27f, 0.15f, 0.27f, 1}, -92, SpriteRenderer::Shape::Circle);
  // Further hills out to the sides, seen only on a landscape screen.
  Sprite(e, nullptr, "Far Hill 3", {-14, -4.3f}, {13, 5.5f}, {0.27f, 0.15f, 0.27f, 1}, -92,
         SpriteRenderer::Shape::Circle);
  Sprite(e, nullptr, "Far Hill 4", {15, -4.2f}, {14, 6}, {0.24f, 0.13f, 0.25f, 1}, -92, SpriteRenderer::Shape::Circle);
  Sprite(e, nullptr, "Near Hill", {0, -5.4f}, {24, 4}, {0.14f, 0.09f, 0.16f, 1}, -90, SpriteRenderer::Shape::Circle);
  Sprite(e, nullptr, "Near Hill 2", {-20, -5.5f}, {22, 3.6f}, {0.14f, 0.09f, 0.16f, 1}, -90,
         SpriteRenderer::Shape::Circle);
  Sprite(e, nullptr, "Near Hill 3", {20, -5.5f}, {22, 3.6f}, {0.14f, 0.09f, 0.16f, 1}, -90,
         SpriteRenderer::Shape::Circle);
  Sprite(e, nullptr, "Ground", {0, kTeamGround - 5}, {60, 10}, {0.1f, 0.07f, 0.11f, 1}, -85);
  Sprite(e, nullptr, "Road", {0, kTeamGround - 0.35f}, {60, 0.7f}, {0.55f, 0.45f, 0.42f, 1}, -84);
  Sprite(e, nullptr, "Road Edge", {0, kTeamGround - 0.75f}, {60, 0.1f}, {0.3f, 0.22f, 0.25f, 1}, -83);
  for (int i = 0; i < 25; ++i)
    Sprite(e, nullptr, "Road Stone " + std::to_string(i + 1), {-24.f + 2.f * i, kTeamGround - 0.35f}, {0.5f, 0.12f},
           {0.68f, 0.58f, 0.52f, 1}, -82);
}

void BuildTeam(Engine& e, FxManager& fx, const DanceDataCategory& levels) {
  std::vector<std::string> names;
  for (const auto& level : levels.danceDatas) names.push_back(level->name);
  const BearerTeam team = BuildBearerTeam(e, names, 0.4f, kTeamGround);
  if (team.team) team.team->Owner().AddComponent<LineUpOffsets>().team = team.team;
  fx.coffinTeam = team.team;
  fx.fxSuccess = team.finale;
}

void BuildCameras(Engine& e, FxManager& fx, const std::vector<std::string>& shots) {
  // Where each shot looks from; a shot name without a place here frames the procession like "F".
  struct Place {
    const char* name;
    Vec3 at;
  };
  // The procession walks along the bottom of the view, under the trails and over the tap area.
  const Place places[] = {{"M", {0, 0.6f, -10}},         {"F", {0, 3, -10}},           {"Success", {0, 1.4f, -10}},
                          {"Failed", {0.8f, 1.2f, -10}}, {"Wide", {-1.5f, 3.4f, -10}}, {"Close", {1, 2.5f, -10}},
                          {"Side", {-2.2f, 2.8f, -10}},  {"High", {0.5f, 3.8f, -10}}};
  for (const std::string& shot : shots) {
    Vec3 at{0, 3, -10};
    for (const Place& p : places)
      if (shot == p.name) at = p.at;
    detail::ShotCamera(e, fx, shot, at);
  }
  Camera& camera = detail::CanvasCamera(e, "Main Camera");
  camera.Owner().AddComponent<CameraBrain>();
  e.CreateObject("Camera Manager").AddComponent<CameraManager>().main = &camera;
}

void BuildServices(Engine& e) {
  std::string error;
  std::shared_ptr<AdsConfig> config = AdsConfig::LoadAsset(error);
  if (!config) Log::Error(error);
  e.CreateObject("Services").AddComponent<IAdsManager>().adsConfig = config;
}

void BuildBeatSpawner(Engine& e, FxManager& fx, UIGame& ui, UIClickCircleArea& tapArea) {
  SceneObject& o = e.CreateObject("Beat Spawner");
  BeatSpawner& spawner = o.AddComponent<BeatSpawner>();
  spawner.area = ui.areaDanceButton;
  spawner.driver = &fx;
  RunWatcher& watcher = o.AddComponent<RunWatcher>();
  watcher.fx = &fx;
  watcher.spawner = &spawner;
  if (UIPage* page = ui.pageLevel.Get()) watcher.levels = page->GetComponent<UILevelItemArea>();
  RunStartGate& gate = o.AddComponent<RunStartGate>();
  gate.fx = &fx;
  gate.spawner = &spawner;
  gate.tapArea = &tapArea;
  gate.energyBar = tapArea.energeBar;
  tapArea.SetEnabled(false);
  if (UIEnergeBar* bar = tapArea.energeBar.Get()) {
    bar->SetEnabled(false);
    // Shown full as it will start, not empty, while it waits.
    if (bar->slider) bar->slider->SetValue(UIEnergeBar::kStartEnergy);
  }
}

}  // namespace procession::main_scene
