#include "app/scenes/team_demo.h"

#include <cmath>
#include <memory>
#include <string>

#include "app/scenes/bearer_team.h"
#include "app/scenes/scene_elements.h"
#include "dance/fx_manager.h"
#include "dance/level_loader.h"
#include "platform/canvas/render.h"
#include "platform/canvas/ui.h"

namespace procession {
namespace {

constexpr float kGroundY = -5;

// Plays the script on the team: each dance for a few seconds while the energy dips and comes back,
// then the fall, the team standing again, and the finale. A caption says what is shown.
class TeamDirector : public Component {
 public:
  Ref<FXCoffinTeam> team;
  Ref<FXSuccess> finale;
  Ref<TextLabel> caption;

  void OnFirstFrame() override { StartRoutine("Script", Script()); }

  void Update() override {
    time_ += Time::Delta();
    if (!team || time_ >= kTeamDemoFallAt) return;
    // The energy sags to 0.15 around the middle of the dances and recovers by their end.
    const float span = 4 * kTeamDemoDanceSeconds;
    const float percent = 1 - 0.85f * std::pow(std::sin(kPi * std::fmin(time_ / span, 1.0f)), 2.0f);
    team->SetDancePercent(percent);
    if (caption && dance_ >= 0)
      caption->SetText("Dance " + std::to_string(dance_) + "   energy " +
                       std::to_string(static_cast<int>(std::lround(percent * 100))) + "%");
  }

 private:
  Routine Script() {
    for (int dance = 0; dance < 4; ++dance) {
      dance_ = dance;
      if (team) {
        team->SetDance(dance);
        team->SetDanceSpeed(dance == 2 ? 1.25f : 1.0f);
      }
      co_await WaitSeconds(kTeamDemoDanceSeconds);
    }
    dance_ = -1;
    if (team) team->SetFallen(true);
    if (caption) caption->SetText("Fallen");
    co_await WaitSeconds(kTeamDemoStandAt - kTeamDemoFallAt);
    if (team) {
      team->SetFallen(false);
      team->SetDancePercent(1);
    }
    if (caption) caption->SetText("Standing again");
    co_await WaitSeconds(kTeamDemoFinaleAt - kTeamDemoStandAt);
    if (finale) finale->Open();
    if (caption) caption->SetText("Finale");
  }

  float time_ = 0;
  int dance_ = 0;
};

void Build(Engine& e) {
  std::shared_ptr<DanceDataCategory> levels = LevelLoader::LoadGameLevels();
  if (!levels || levels->danceDatas.empty()) {
    Log::Error("The team demo needs the level list; see the lines above.");
    return;
  }
  // The driver holds the level (it is not run): the team looks its line-up up by the level's name.
  FxManager& fx = e.CreateObject("FX Manager").AddComponent<FxManager>();
  fx.danceData = levels->danceDatas.front();

  SceneObject& cameraObject = e.CreateObject("Camera");
  cameraObject.SetLocalPosition({-0.9f, kGroundY + 2.2f, -10});
  Camera& camera = cameraObject.AddComponent<Camera>();
  camera.orthographic = true;
  camera.orthographicSize = 6.5f;

  detail::Sprite(e, nullptr, "Sky", {0, 0}, {40, 40}, {0.12f, 0.1f, 0.2f, 1}, -100);
  detail::Sprite(e, nullptr, "Moon", {1.4f, kGroundY + 6.4f}, {1.8f, 1.8f}, {0.95f, 0.92f, 0.8f, 1}, -90,
                 SpriteRenderer::Shape::Circle);
  detail::Sprite(e, nullptr, "Earth", {0, kGroundY - 5}, {40, 10}, {0.09f, 0.08f, 0.1f, 1}, -80);

  BearerTeam parts = BuildBearerTeam(e, fx.danceData->name, 0, kGroundY);

  SceneObject& canvasObject = e.CreateObject("Canvas");
  canvasObject.AddComponent<Canvas>();
  canvasObject.AddComponent<LayoutRect>();
  SceneObject& captionObject = e.CreateObject("Caption", &canvasObject);
  LayoutRect& rect = captionObject.AddComponent<LayoutRect>();
  rect.SetSizeDelta({1000, 90});
  rect.SetAnchoredPosition({0, 820});
  TextLabel& caption = captionObject.AddComponent<TextLabel>();
  caption.SetFontSize(56);
  caption.SetColor({0.93f, 0.92f, 0.88f, 1});

  TeamDirector& director = e.CreateObject("Director").AddComponent<TeamDirector>();
  director.team = parts.team;
  director.finale = parts.finale;
  director.caption = &caption;
}

}  // namespace

void RegisterTeamDemo(Engine& engine) { engine.RegisterScene(kTeamDemoScene, Build); }

}  // namespace procession
