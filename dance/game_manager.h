#pragma once
// The score keeper of the game scene: starts a chosen level, counts hits, misses and combos,
// writes the result texts when a run ends, and holds the player's progress, the highest unlocked
// level, kept in the settings store under "level".
#include <memory>
#include <string>

#include "dance/dance_data.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"

namespace procession {

class GameManager : public Component {
 public:
  static constexpr const char* kLevelKey = "level";
  static constexpr const char* kMainScene = "SC Main";
  static constexpr int kLastLevel = 3;  // progress never goes beyond the fourth level

  static Ref<GameManager> instance;  // the live instance, set at creation

  // Public because the tap circles change them directly; they start at 0 with each scene.
  int BeatsMiss = 0;
  int BeatsHit = 0;
  int CurrentCombo = 0;
  int MaxCombo = 0;

  // The result page's texts.
  Ref<TextLabel> Title;
  Ref<TextLabel> Desc;
  Ref<TextLabel> RankLevelText;
  Ref<TextLabel> ComboText;
  Ref<TextLabel> HitNumText;

  // Hands the level to the driver, starts the dance, takes the menu out and brings the game page in.
  void StartGame(std::shared_ptr<DanceData> level);
  void GetHit();
  void GetMissed();
  // Writes the result texts of the level just played and, on a win, advances the progress.
  void SetRankData(int level, bool success);
  // The progress: read from the settings store once, then cached; a write goes to the store at
  // once. A stored value below 0 reads as 0, so the first level can always be played.
  int Level();
  void SetLevel(int value);
  void ReSetRankData();
  void Success(int combo);  // writes "<combo> COMBO" to ComboText
  void GameReStart();       // loads "SC Main" afresh

  void OnCreate() override;

 private:
  void WriteInitialTexts();

  int level_ = -1;  // -1: not read from the settings store yet
};

namespace detail {
// `value` with two decimals, rounded half away from zero on its shortest decimal form, written with
// the current locale's decimal separator: 87.5f gives "87.50", 66.666664f gives "66.67".
std::string FormatTwoDecimals(float value);
}  // namespace detail

}  // namespace procession
