#pragma once
// Contents: the builders "SC Main" is made of, one per page and one per subsystem, and the small
// widgets they share. Each builder creates its objects and returns what the others connect to.
#include <memory>
#include <string>
#include <vector>

#include "app/scenes/scene_elements.h"
#include "dance/dance_data.h"
#include "dance/dance_data_category.h"
#include "dance/fx_manager.h"
#include "dance/game_manager.h"
#include "dance/grade_config.h"
#include "dance/ui_click_circle_area.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "screens/ui_button.h"
#include "screens/ui_game.h"
#include "screens/ui_level_item.h"
#include "screens/ui_level_item_area.h"
#include "screens/ui_page.h"
#include "screens/ui_pause_overlay.h"
#include "screens/ui_pop_tip.h"
#include "screens/ui_right_to_left_mirror.h"
#include "sound/audio_data.h"

namespace procession::main_scene {

inline constexpr Color kInk{0.95f, 0.93f, 0.88f, 1};
inline constexpr Color kGold{1.0f, 0.78f, 0.3f, 1};
inline constexpr Color kPanel{0.2f, 0.17f, 0.3f, 0.92f};
inline constexpr float kTeamGround = -5.6f;  // world y of the road the procession walks on

// Object names the autoplay and the tests look up.
inline constexpr const char* kPlayButton = "Play";
inline constexpr const char* kRestartButton = "Restart";  // the result page's Menu: GameReStart
inline constexpr const char* kRetryButton = "Retry";
inline constexpr const char* kNextLevelButton = "Next Level";
inline constexpr const char* kLevelSelectButton = "Level Select";
inline constexpr const char* kWatchButton = "Watch";
inline constexpr const char* kSelection = "Selection";
inline constexpr const char* kOptionsButton = "Options";
inline constexpr const char* kCalibrateButton = "Calibrate";
inline constexpr const char* kCalibrationPage = "Page Calibration";
inline constexpr const char* kCalibrationSave = "Save";
inline constexpr const char* kCalibrationTryAgain = "Try again";
inline std::string EntryName(int index) { return "Entry " + std::to_string(index + 1); }
// The "Your songs" section of the level page and its delete confirm.
inline constexpr const char* kSongsHeading = "Your Songs";
inline constexpr const char* kDeleteSongButton = "Delete";  // on each song's entry
inline constexpr const char* kSongsUpButton = "Songs Up";
inline constexpr const char* kSongsDownButton = "Songs Down";
inline constexpr const char* kDeleteSongPage = "Page Delete Song";
inline constexpr const char* kConfirmDeleteButton = "Delete Song";
inline constexpr const char* kKeepSongButton = "Keep Song";
inline constexpr const char* kImportPanel = "Song Import";  // the progress of a dropped song's import

// The game's own levels lead the level list; the imported songs follow them.
inline int GameLevelCount(const DanceDataCategory& levels) {
  int count = 0;
  while (count < static_cast<int>(levels.danceDatas.size()) && levels.danceDatas[count]->song.empty()) ++count;
  return count;
}

// --- Shared widgets -------------------------------------------------------------------------
// A translated text label.
TextLabel& Text(Engine& e, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                const std::string& term, float fontSize, bool bold = false, Color color = kInk);
using detail::Sound;
// A page that fades and rises in, fades out, with a sound each way, shown on camera `camera`.
UIPage& Page(Engine& e, SceneObject& canvas, const std::string& name, const std::string& camera);
// A panel button with a translated caption, brightening on hover and darkening while pressed.
UIButton& PanelButton(Engine& e, SceneObject& parent, const std::string& name, Vec2 position, Vec2 size,
                      const std::string& term);
// Tips on a dark panel under `parent` that pop up and fade, one key a later tip pushes them up; each
// tip has room for `lines` lines of text.
UIPopTip& PopTips(Engine& e, SceneObject& parent, int lines = 1);
// The canvas position of an element anchored at the centres of its ancestors up to the canvas.
Vec2 CanvasPosition(const SceneObject& o);

// --- Pages ----------------------------------------------------------------------------------
void BuildMenuPage(Engine& e, SceneObject& canvas, UIGame& ui);
void BuildLevelPage(Engine& e, SceneObject& canvas, UIGame& ui, std::shared_ptr<DanceDataCategory> levels);
// An entry of the level page named EntryName(index) at `at`: its press starts its level, or shakes a
// locked one and tells `tips` how to unlock it.
UILevelItem& LevelEntry(Engine& e, UIPage& page, int index, Vec2 at, Ref<UIPopTip> tips);
// "Your songs" on the level page under the game's levels, whose entries end above `top`: a heading,
// an entry per imported song of the area's list from `first` on (always unlocked), each with a
// Delete button that asks on a page of its own first, and ▲ ▼ buttons that scroll the songs when
// more than fit.
void BuildSongsSection(Engine& e, SceneObject& canvas, UIPage& page, UILevelItemArea& area, UIPopTip& tips, int first,
                       float top);
// Loads the scene afresh, as Restart does, and leads to the level select on its first frame.
void ReloadToLevelSelect();
// A file dropped on the window (InputEvent::Kind::FileDrop) is imported as a song on a worker thread
// into SongLibrary::Folder(), one at a time, with its progress on a panel over the pages; a refusal
// is told in `tips`, and an imported song leads to the level select (after the run, when one is on).
void BuildSongDrop(Engine& e, SceneObject& canvas, UIPopTip& tips);
// Whether a dropped song is being imported; the import goes on through a reload of the scene.
bool IsImportingSong();
// Returns the tap area, which holds the energy bar.
UIClickCircleArea& BuildGamePage(Engine& e, SceneObject& canvas, UIGame& ui, FxManager& fx,
                                 std::shared_ptr<GradeConfig> grades);
void BuildResultPages(Engine& e, SceneObject& canvas, UIGame& ui, GameManager& score, int levelCount);
// After the scene's objects are built: when a result page's button asked for a run or the level
// select, leads there on the first frame instead of staying on the menu.
void LeadToPendingVisit(Engine& e, std::shared_ptr<DanceDataCategory> levels);
// The keyboard selection's highlight, made before the pages so that it is drawn beneath them.
void BuildSelectionHighlight(Engine& e, SceneObject& canvas);
// The options page, opened from the menu's Options button and from `pause`'s (when given), over
// which it is drawn: build it after both.
UIPage& BuildOptionsPage(Engine& e, SceneObject& canvas, UIGame& ui, UIPauseOverlay* pause);
// The offset calibration: the audio step, then the visual one, each saved on its own. Opened from
// the menu's Calibrate button and from `options`' Calibrate row; Back returns to where it came from.
// Build it after both.
UIPage& BuildCalibrationPage(Engine& e, SceneObject& canvas, UIGame& ui, UIPage& options);
// Keyboard and gamepad access to the pages' buttons, once every page is built.
void BuildMenuNavigation(SceneObject& canvas, UIGame& ui);

// --- Subsystems -----------------------------------------------------------------------------
// Sky, hills and the procession road behind everything.
void BuildBackground(Engine& e);
// The bearer team with one line-up per level, its coffin and finale, handed to the driver.
void BuildTeam(Engine& e, FxManager& fx, const DanceDataCategory& levels);
// The main camera with its brain, a virtual camera per shot name, and the camera manager.
void BuildCameras(Engine& e, FxManager& fx, const std::vector<std::string>& shots);
// The ads, attribution and analytics manager on its offline backends.
void BuildServices(Engine& e);
// Loads each chosen level's markers and starts spawning them when its run starts; starts the tap
// area and its energy bar when the run reaches its first marker.
void BuildBeatSpawner(Engine& e, FxManager& fx, UIGame& ui, UIClickCircleArea& tapArea);

}  // namespace procession::main_scene
