#include "app/scenes/dance_run_demo.h"

#include "app/scenes/bearer_team.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/player_settings.h"
#include "app/scenes/pause_overlay.h"
#include "app/scenes/run_elements.h"
#include "app/scenes/scene_elements.h"
#include "dance/dance_data.h"
#include "dance/dance_sheet_data.h"
#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "dance/grade_config.h"
#include "dance/level_loader.h"
#include "dance/ui_dance_button_area.h"
#include "dance/ui_energe_bar.h"
#include "dance/ui_trail_beat.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"
#include "platform/canvas/value_curve.h"
#include "platform/canvas/vcam.h"
#include "screens/camera_manager.h"
#include "screens/ui_game.h"
#include "screens/ui_page.h"
#include "tween/tween_alpha.h"

namespace procession {
namespace {

constexpr Color kInk{0.93f, 0.92f, 0.88f, 1};
constexpr Color kGold{1.0f, 0.78f, 0.3f, 1};
constexpr float kTeamGround = -7.3f;  // world y of the ground the bearer team stands on

// Spawns the markers of the level's beats from the beat sheet, each early enough to be best placed
// (at the centre of its window) on its beat. Beats are counted from the start of the run, from the
// first one inside the active range to the last whose window closes before the run ends.
class DemoBeatSpawner : public Component {
 public:
  std::shared_ptr<DanceSheetData> sheet;
  Ref<UIDanceButtonArea> area;

  void Update() override {
    FxManager* fx = FxManager::instance.Get();
    if (!fx || !fx->IsRunning() || !fx->danceData || !sheet || !area || !area->trailBeatPrefab) return;
    const UITrailBeat* marker = area->trailBeatPrefab->GetComponent<UITrailBeat>();
    if (!marker) return;
    const DanceData& level = *fx->danceData;
    if (!(level.beatTime > 0)) return;
    const float centre = (marker->buttonRange.x + marker->buttonRange.y) / 2;
    const float lead = area->TrailTime() * centre;
    const float closes = area->TrailTime() * (marker->buttonRange.y - centre);
    const int first = static_cast<int>(std::ceil(level.timeRange.x / level.beatTime));
    for (;;) {
      const float beat = static_cast<float>(first + spawned_) * level.beatTime;
      if (beat < lead) {  // too early in the run to be spawned in time
        ++spawned_;
        continue;
      }
      if (beat + closes >= level.timeRange.y || beat - lead > fx->Timer()) return;
      area->GenTrailBeat((*sheet)[spawned_]);
      ++spawned_;
    }
  }

 private:
  int spawned_ = 0;
};

// Starts the run a moment after the scene has loaded, as a level entry's press would.
class DemoStart : public Component {
 public:
  std::shared_ptr<DanceData> level;

  void OnFirstFrame() override {
    CallAfter(kDanceRunDemoStartDelay, [this] {
      if (UIGame* game = UIGame::instance.Get()) game->OnStartLevel(level);
    });
  }
};

// Puts the main camera where the driver's active camera is. The driver activates the first of its
// listed cameras with the active name and deactivates the rest, so following its choice needs no
// search of the scene (which a dancing team makes large) on every step.
class ShotFollower : public Component {
 public:
  void Update() override {
    const FxManager* fx = FxManager::instance.Get();
    if (!fx) return;
    for (const FxManager::CameraInfo& info : fx->cameraInfos) {
      if (info.name != fx->ActiveCameraName()) continue;
      if (const VirtualCamera* shot = info.camera.Get(); shot && shot->IsActiveAndEnabled()) {
        Owner().SetPosition(shot->Owner().Position());
        Owner().SetRotation(shot->Owner().Rotation());
      }
      return;
    }
  }
};

using detail::Element;

TextLabel& Text(Engine& e, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                const std::string& text, float fontSize, bool bold = false, Color color = kInk) {
  TextLabel& label = Element(e, parent, name, position, size).AddComponent<TextLabel>();
  label.SetText(text);
  label.SetFontSize(fontSize);
  label.bold = bold;
  label.SetColor(color);
  return label;
}

// A page fades in when it has come in and out when it has gone out.
UIPage& Page(Engine& e, SceneObject& canvas, const std::string& name) {
  SceneObject& o = Element(e, canvas, name, {0, 0}, Canvas::kReferenceSize);
  o.AddComponent<CanvasGroup>();
  TweenAlpha& alpha = o.AddComponent<TweenAlpha>();
  alpha.startState = false;
  alpha.timeIn = 0.35f;
  alpha.timeOut = 0.35f;
  UIPage& page = o.AddComponent<UIPage>();
  page.activeWhenIn = true;
  page.disactiveWhenOut = true;
  page.delayDisactive = 0.4f;
  Ref<TweenAlpha> fade(&alpha);
  page.onIn.AddListener(fade, [](TweenAlpha& t) { t.In(); });
  page.onOut.AddListener(fade, [](TweenAlpha& t) { t.Out(); });
  return page;
}

// The world behind the canvas: a dusk sky, the ground and the procession, the bearer team with its
// coffin, seen through the virtual cameras the level's sections switch between.
void World(Engine& e, FxManager& fx) {
  using detail::Sprite;
  Sprite(e, nullptr, "Sky", {0, 0}, {40, 40}, {0.12f, 0.1f, 0.2f, 1}, -100);
  Sprite(e, nullptr, "Moon", {3.5f, 7.5f}, {1.6f, 1.6f}, {0.95f, 0.92f, 0.8f, 1}, -90, SpriteRenderer::Shape::Circle);
  Sprite(e, nullptr, "Ground", {0, kTeamGround - 5}, {40, 10}, {0.09f, 0.08f, 0.1f, 1}, -80);
  const BearerTeam team = BuildBearerTeam(e, fx.danceData->name, 0.4f, kTeamGround);
  fx.coffinTeam = team.team;
  fx.fxSuccess = team.finale;

  struct Shot {
    const char* name;
    Vec3 at;
  };
  const Shot shots[] = {{"M", {0, 2, -10}},         {"F", {0, 0, -10}},           {"Wide", {-1.5f, 1, -10}},
                        {"Close", {1, -1.5f, -10}}, {"Success", {0, -3.5f, -10}}, {"Failed", {0.6f, -3.8f, -10}}};
  for (const Shot& shot : shots) detail::ShotCamera(e, fx, shot.name, shot.at);
  Camera& camera = detail::CanvasCamera(e, "Main Camera");
  camera.Owner().AddComponent<ShotFollower>();
  e.CreateObject("Camera Manager").AddComponent<CameraManager>().main = &camera;
}

void Build(Engine& e) {
  std::shared_ptr<DanceDataCategory> levels = LevelLoader::LoadGameLevels(LevelLoader::kRehearsalListAsset);
  std::shared_ptr<DanceSheetData> sheet = LevelLoader::LoadGameBeatSheet();
  std::shared_ptr<GradeConfig> table = LevelLoader::LoadGameGradeTable();
  if (!levels || levels->danceDatas.empty() || !sheet || !table) {
    Log::Error("The dance run demo needs the level list, the beat sheet and the grade table; see the lines above.");
    return;
  }
  const std::shared_ptr<DanceData> level = levels->danceDatas.front();

  FxManager& fx = e.CreateObject("FX Manager").AddComponent<FxManager>();
  fx.danceData = level;
  World(e, fx);

  detail::ChromaticPulse(e, fx, 0.8f);

  SceneObject& canvasObject = e.CreateObject("Canvas");
  canvasObject.AddComponent<Canvas>();
  canvasObject.AddComponent<LayoutRect>();
  canvasObject.AddComponent<InputRouter>();
  detail::RunKeys& danceKeys = canvasObject.AddComponent<detail::RunKeys>();
  UIGame& ui = canvasObject.AddComponent<UIGame>();

  UIPage& menu = Page(e, canvasObject, "Page Menu");
  // Assigned from a string, not a literal: GCC 12 inlines the literal's assignment here into a
  // copy it wrongly takes to overlap (-Wrestrict, GCC bug 105329).
  menu.cameraName = std::string("M");
  Text(e, menu.Owner(), "Title", {0, 420}, {1000, 160}, "Procession", 120, true);
  Text(e, menu.Owner(), "Level", {0, 260}, {1000, 80}, level->name, 56, false, kGold);
  Text(e, menu.Owner(), "Keys", {0, -600}, {1000, 120},
       "F or left arrow: LEFT     J or right arrow: RIGHT\nspace: tap     Escape: pause", 36);
  ui.pageMenu = &menu;
  ui.pageLevel = &Page(e, canvasObject, "Page Level");
  ui.pageFailed = &Page(e, canvasObject, "Page Failed");

  UIPage& gamePage = Page(e, canvasObject, "Page Game");
  ui.pageGame = &gamePage;
  SceneObject& gameObject = gamePage.Owner();
  Text(e, gameObject, "Level", {0, 860}, {1000, 70}, level->name, 44, false, kGold);
  const detail::RunLook run{.text = Text, .ink = kInk, .gold = kGold, .panel = {0.16f, 0.15f, 0.2f, 1}};
  UIDanceButtonArea& area =
      detail::Trails(e, gameObject, run,
                     {.beatTemplate = "Trail Beat",
                      .trailTime = 1.5f,
                      .x = 210,
                      .top = 735,
                      .height = 1150,
                      .width = 150,
                      .trailAlpha = 0.06f,
                      // Cool and small far up the trail, warming to gold and full size at the button.
                      .beatColors = {{{0.35f, 0.55f, 1.0f, 1}, 0.0f},
                                     {{0.55f, 0.95f, 0.95f, 1}, 0.6f},
                                     {{1.0f, 0.95f, 0.6f, 1}, 0.85f},
                                     {kGold, 1.0f}},
                      .beatAlphas = {{0.55f, 0.0f}, {1, 0.7f}},
                      .beatSize = ValueCurve({{0, 0.35f, 0, 0.5f}, {1, 1, 0.8f, 0.2f}, {2, 1.15f, 0, 0}}),
                      .buttonSize = 220,
                      .buttonFillSize = 176,
                      .buttonFill = {0.35f, 0.35f, 0.42f, 1},
                      .caption = {0.1f, 0.1f, 0.12f, 1},
                      .early = {0.4f, 0.6f, 1, 1},
                      .late = {1, 0.35f, 0.35f, 1}});
  ui.areaDanceButton = &area;
  ui.grade = &detail::Grade(e, gameObject, table, run, {260, 150}, 64);  // between the trails
  ui.combo =
      &detail::Combo(e, gameObject, run, {.y = 90, .glowY = 35, .glowSize = 190, .glow = kGold, .glowOpacity = 0.3f});
  UIEnergeBar& energy = detail::EnergyBar(e, gameObject, fx, run, {60, 780}, {640, 40}, -370);
  danceKeys.tapArea = &detail::TapArea(e, gameObject, energy, run,
                                       {.y = -750,
                                        .height = 420,
                                        .hint = "tap here on the beat",
                                        .hintColor = {0.93f, 0.92f, 0.88f, 0.5f},
                                        .combo = {400, -480}});

  UIPage& result = Page(e, canvasObject, "Page Success");
  result.delayIn = 0.4f;
  ui.pageSuccess = &result;
  SceneObject& resultObject = result.Owner();
  Element(e, resultObject, "Shade", {0, 0}, Canvas::kReferenceSize)
      .AddComponent<UIImage>()
      .SetColor({0.04f, 0.03f, 0.06f, 0.72f});
  GameManager& score = e.CreateObject("Game Manager").AddComponent<GameManager>();
  score.audioHit = detail::Sound("Hit");
  score.audioMiss = detail::Sound("Miss");
  score.hitSoundVolume = PlayerSettings::HitSoundVolume();
  score.Title = &Text(e, resultObject, "Title", {0, 600}, {1000, 140}, "laid to rest", 96, true);
  score.Desc = &Text(e, resultObject, "Desc", {0, 470}, {1000, 80}, "a funeral to remember", 48);
  score.RankLevelText = &Text(e, resultObject, "Rank", {0, 170}, {1000, 320}, "", 280, true, kGold);
  score.ComboText = &Text(e, resultObject, "Combo", {0, -90}, {1000, 80}, "", 60, true);
  score.HitNumText = &Text(e, resultObject, "Hit", {0, -190}, {1000, 80}, "", 60, true);

  SceneObject& director = e.CreateObject("Director");
  DemoBeatSpawner& spawner = director.AddComponent<DemoBeatSpawner>();
  spawner.sheet = sheet;
  spawner.area = &area;
  director.AddComponent<DemoStart>().level = level;

  AddPauseOverlay(e, canvasObject, &gamePage).MenuChosen.AddListener([] {
    Engine::Current().LoadScene(kDanceRunDemoScene);
  });
}

}  // namespace

void RegisterDanceRunDemo(Engine& engine) { engine.RegisterScene(kDanceRunDemoScene, Build); }

}  // namespace procession
