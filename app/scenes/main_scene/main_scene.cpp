#include "app/scenes/main_scene/main_scene.h"

#include "app/player_settings.h"

#include "app/scenes/dance_autoplay.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/pause_overlay.h"
#include "app/scenes/replay_recorder.h"
#include "app/scenes/run_elements.h"
#include "dance/level_loader.h"
#include "dance/song_library.h"
#include "platform/canvas/pointer.h"
#include "platform/core/input_event.h"
#include "screens/ui_level_item_area.h"
#include "screens/ui_pause_overlay.h"
#include "screens/ui_right_to_left_mirror.h"
#include "sound/audio_center.h"

namespace procession {
namespace {

using namespace main_scene;

// Seconds of game time from the scene's first frame to the presses of Play and of the level entry: each
// page has come in and settled by then.
constexpr double kPlayPressAt = 1.0;
constexpr double kEntryPressAt = 2.0;
constexpr double kResultShown = 2.5;  // the game page goes out, the result page comes in and stays a moment

// Walks the menu as a player would: a press and release on Play, then on the level entry, posted as
// pointer events at the elements' places on the canvas.
class MenuWalker : public Component {
 public:
  int entry = 0;

  void OnFirstFrame() override { start_ = Time::Now(); }

  void Update() override {
    const double now = Time::Now() - start_;
    if (step_ == 0 && now >= kPlayPressAt) Press(kPlayButton);
    if (step_ == 1 && now >= kEntryPressAt) Press(EntryName(entry));
  }

 private:
  void Press(const std::string& name) {
    ++step_;
    for (const auto& root : Owner().GetEngine().Roots()) {
      if (!root->GetComponent<Canvas>()) continue;
      const SceneObject* target = Find(*root, name);
      if (!target) return;
      Engine& engine = Owner().GetEngine();
      InputEvent event;
      event.time = engine.RealNow();
      event.position = CanvasPosition(*target);
      event.kind = InputEvent::Kind::PointerDown;
      engine.PostInput(event);
      event.kind = InputEvent::Kind::PointerUp;
      engine.PostInput(event);
      return;
    }
  }

  static const SceneObject* Find(const SceneObject& o, const std::string& name) {
    if (o.Name() == name && o.ActiveInHierarchy()) return &o;
    for (const auto& child : o.Children())
      if (const SceneObject* found = Find(*child, name)) return found;
    return nullptr;
  }

  double start_ = 0;  // the scaled clock when the walk began, with the scene
  int step_ = 0;
};

// The pause overlay counts in on the beat of the level being run.
class CountInTempo : public Component {
 public:
  Ref<FxManager> fx;
  Ref<UIPauseOverlay> overlay;

  void Update() override {
    if (fx && overlay) overlay->countInBeat = fx->danceData ? fx->danceData->beatTime : 0;
  }
};

std::string& SongFile() {
  static std::string file;
  return file;
}

// The game's levels followed by the player's imported songs, or the one song in their place;
// problems are logged.
std::shared_ptr<DanceDataCategory> MainSceneLevels() {
  std::shared_ptr<DanceDataCategory> levels = LevelLoader::LoadGameLevels();
  if (!levels) return levels;
  if (SongFile().empty()) {
    for (auto& song : SongLibrary::Load(SongLibrary::Folder(), &levels->cameraNames))
      levels->danceDatas.push_back(std::move(song));
    return levels;
  }
  LevelLoader loader;
  auto song = loader.LoadSong(SongFile(), &levels->cameraNames);
  loader.LogProblems();
  levels->danceDatas.clear();
  if (song) levels->danceDatas.push_back(std::move(song));
  return levels;
}

// The effects are short, so they are decoded on worker threads from the scene's start: neither the
// first page, a page change nor the first hit waits for a decode on the game's thread. Each piece
// of music is tens of megabytes and is left to the level select and the run.
void DecodeEffectsAhead() {
  const AudioCenter* center = AudioCenter::Instance();
  if (!center || !center->audioDataCategory) return;
  for (const auto& data : center->audioDataCategory->audioDataList) {
    if (!data || data->mixerGroup == AudioData::MixerGroup::Music ||
        data->mixerGroup == AudioData::MixerGroup::OverlayMusic)
      continue;
    for (const auto& clip : data->clips)
      if (clip) clip->LoadAudioDataInBackground();
  }
}

// What is connected to what: the driver, the score keeper and the canvas, then the world the
// cameras look at, then the pages in the order the player meets them.
void Build(Engine& e) {
  ReplayRecorder::Start(e);  // first: it notes the random generator before anything draws from it
  std::shared_ptr<DanceDataCategory> levels = MainSceneLevels();
  std::shared_ptr<GradeConfig> grades = LevelLoader::LoadGameGradeTable();
  if (!levels || levels->danceDatas.empty() || !grades) {
    Log::Error("SC Main needs the level list and the grade table; see the lines above.");
    return;
  }
  FxManager& fx = e.CreateObject("FX Manager").AddComponent<FxManager>();
  fx.danceData = levels->danceDatas.front();  // read by the buttons and the team before any run
  GameManager& score = e.CreateObject("Game Manager").AddComponent<GameManager>();
  score.audioHit = Sound("Hit");
  score.audioMiss = Sound("Miss");
  DecodeEffectsAhead();
  score.hitSoundVolume = PlayerSettings::HitSoundVolume();
  BuildServices(e);

  BuildBackground(e);
  BuildTeam(e, fx, *levels);
  BuildCameras(e, fx, levels->cameraNames);
  detail::ChromaticPulse(e, fx, 0.7f);

  SceneObject& canvas = e.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  canvas.AddComponent<LayoutRect>();
  canvas.AddComponent<InputRouter>();
  UIGame& ui = canvas.AddComponent<UIGame>();
  BuildSelectionHighlight(e, canvas);
  BuildLevelPage(e, canvas, ui, levels);
  BuildMenuPage(e, canvas, ui);
  UIClickCircleArea& tapArea = BuildGamePage(e, canvas, ui, fx, grades);
  // The player's offsets: the run's clock keeps the audio one behind the music heard, the markers
  // are drawn the visual one ahead.
  const PlayerSettings::Offsets offsets = PlayerSettings::LoadOffsets();
  fx.audioOffset = static_cast<float>(offsets.audioMs) / 1000;
  if (ui.areaDanceButton) ui.areaDanceButton->markerDrawLead = static_cast<float>(offsets.visualMs) / 1000;
  BuildResultPages(e, canvas, ui, score, GameLevelCount(*levels));
  BuildBeatSpawner(e, fx, ui, tapArea);
  BuildMenuNavigation(canvas, ui);
  // Last on the canvas, so it is drawn over the pages; Menu goes back through a fresh scene.
  UIPauseOverlay& pause = AddPauseOverlay(e, canvas, ui.pageGame.Get(), true);
  pause.MenuChosen.AddListener([] { Engine::Current().LoadScene(GameManager::kMainScene); });
  UIPage& options = BuildOptionsPage(e, canvas, ui, &pause);  // over the pause panel, which it opens from
  BuildCalibrationPage(e, canvas, ui, options);
  // Over every page, whichever is shown; an importer's refusal may take three lines.
  BuildSongDrop(e, canvas, PopTips(e, canvas, 3));
  // Right-to-left languages mirror the pages; the game page keeps LEFT on the left.
  for (UIPage* page : {ui.pageMenu.Get(), ui.pageLevel.Get(), ui.pageSuccess.Get(), ui.pageFailed.Get()})
    if (page) MirrorForRightToLeft(page->Owner());
  if (SceneObject* panel = pause.panel.Get()) MirrorForRightToLeft(*panel);
  CountInTempo& tempo = pause.Owner().AddComponent<CountInTempo>();
  tempo.fx = &fx;
  tempo.overlay = &pause;
  LeadToPendingVisit(e, levels);
}

}  // namespace

void SetMainSceneSong(const std::string& levelFile) { SongFile() = levelFile; }

double MainSceneAutoplaySeconds(int entry, float timeScale) {
  const std::shared_ptr<DanceDataCategory> levels = MainSceneLevels();
  if (!levels || entry < 0 || entry >= static_cast<int>(levels->danceDatas.size()) || timeScale <= 0) return 0;
  return (kEntryPressAt + levels->danceDatas[entry]->timeRange.y + kResultShown) / timeScale;
}

bool StartMainSceneAutoplay(Engine& engine, float accuracy, int entry, std::string& error, bool mash) {
  UIGame* ui = UIGame::instance.Get();
  if (!ui || !ui->pageLevel) {
    error = std::string("--autoplay needs the scene ") + GameManager::kMainScene + " to have loaded";
    return false;
  }
  const UILevelItemArea* area = ui->pageLevel->GetComponent<UILevelItemArea>();
  const int count = area ? static_cast<int>(area->levelItems.size()) : 0;
  if (entry < 0 || entry >= count) {
    error = "--level takes a level from 1 to " + std::to_string(count) + ", not " + std::to_string(entry + 1);
    return false;
  }
  const int unlocked = GameManager::instance ? GameManager::instance->Level() : 0;
  // The entries' locks are set on the list's first frame, which may not have come yet; a song is never locked.
  const DanceDataCategory* levels = area->danceDataCategory.get();
  const bool song = levels && static_cast<size_t>(entry) < levels->danceDatas.size() &&
                    !levels->danceDatas[static_cast<size_t>(entry)]->song.empty();
  if (entry > unlocked && !song) {
    error = "--level " + std::to_string(entry + 1) + " is locked: the progress reaches level " +
            std::to_string(unlocked + 1) + " (win the levels before it first)";
    return false;
  }
  if (!StartDanceAutoplay(engine, accuracy, error, mash)) return false;
  engine.CreateObject("Menu Walker").AddComponent<MenuWalker>().entry = entry;
  return true;
}

void RegisterMainScene(Engine& engine) { engine.RegisterScene(GameManager::kMainScene, Build); }

}  // namespace procession
