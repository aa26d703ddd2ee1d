#pragma once
// The score keeper of the game scene: starts a chosen level, counts hits, misses and combos,
// writes the result texts when a run ends, and holds the player's progress, the highest unlocked
// level, kept in the settings store under "level". Alongside the counters it keeps the run's tally
// (grades, strays, both combos, offsets) for the breakdown and for Precise judging.
#include <memory>
#include <string>

#include "dance/dance_data.h"
#include "dance/grade_config.h"
#include "dance/run_tally.h"
#include "dance/ui_run_breakdown.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "sound/audio_data.h"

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

  // How this scene's runs are judged: read from CurrentJudging at creation and at every StartGame.
  Judging judging = Judging::Classic;
  // What the breakdown of the result page shows; emptied with the counters.
  RunTally tally;

  // The result page's texts.
  Ref<TextLabel> Title;
  Ref<TextLabel> Desc;
  Ref<TextLabel> RankLevelText;
  Ref<TextLabel> ComboText;
  Ref<TextLabel> HitNumText;
  // The breakdown under them, filled from the tally whenever the texts are written; optional.
  Ref<UIRunBreakdown> breakdown;

  // The answer to the player: audioHit on every marker hit, audioMiss on every marker missed and, in
  // Precise, every stray press, at hitSoundVolume percent of their definitions' loudness (0 plays
  // nothing). Their random variation comes from a generator of their own, so a run's outcome does
  // not depend on whether they sound.
  std::shared_ptr<AudioData> audioHit;
  std::shared_ptr<AudioData> audioMiss;
  int hitSoundVolume = 60;

  // Hands the level to the driver, starts the dance, takes the menu out and brings the game page in.
  void StartGame(std::shared_ptr<DanceData> level);
  void GetHit();
  void GetMissed();
  // A press that hit a marker for the first time, with its grade and its offset in seconds from
  // the marker's best moment (late is positive). Counts nothing towards the hit percentage: the
  // marker's own Hit does that.
  void RecordPress(Grade grade, float offset);
  // A LEFT/RIGHT press that found no marker of its side to judge. Precise counts it as a miss and
  // breaks the combo; Classic ignores it, as the tally alone keeps it.
  void GetStray();
  // A counted tap raising the tap combo to `combo`.
  void RecordTap(int combo);
  // Writes the result texts of the level just played and, on a win, advances the progress.
  void SetRankData(int level, bool success);
  // The progress: read from the settings store once, then cached; a write goes to the store at
  // once. A stored value below 0 reads as 0, so the first level can always be played.
  int Level();
  void SetLevel(int value);
  void ReSetRankData();
  // Whether the last won run beat the level's personal best (PersonalBests) in its judging mode.
  bool IsNewBest() const { return newBest_; }
  void Success(int combo);  // writes "<combo> COMBO" to ComboText
  void GameReStart();       // loads "SC Main" afresh

  void OnCreate() override;

 private:
  void WriteInitialTexts();
  // Lays a won run over the level's personal best and tells the breakdown whether it beat it.
  void RecordBest(const char* rank, float percent, int combo);
  void PlayAnswer(const std::shared_ptr<AudioData>& sound);

  int level_ = -1;  // -1: not read from the settings store yet
  bool newBest_ = false;
  RandomGenerator answerRandom_{0xa115e7};
};

namespace detail {
// `value` with two decimals, rounded half away from zero on its shortest decimal form, written with
// the current locale's decimal separator: 87.5f gives "87.50", 66.666664f gives "66.67".
std::string FormatTwoDecimals(float value);
}  // namespace detail

}  // namespace procession
