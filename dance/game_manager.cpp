#include "dance/game_manager.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <utility>

#include "dance/fx_manager.h"
#include "dance/personal_bests.h"
#include "dance/ui_combo.h"
#include "platform/io/settings.h"
#include "screens/ui_game.h"
#include "sound/audio_center.h"
#include "util/text_utils.h"

namespace procession {

Ref<GameManager> GameManager::instance;

namespace detail {

// Rounds on decimal digits, not on the binary value: 99.999f splits into "99" and "999", the third
// decimal asks for rounding up, and "9999" carries to "10000", written "100.00".
std::string FormatTwoDecimals(float value) {
  // The shortest digits that read back as this float, as a plain decimal.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (ec != std::errc()) return "NaN";
  std::string text(buf, end);
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.erase(0, 1);
  }
  if (text.find_first_not_of("0123456789.") != std::string::npos) return std::string(buf, end);  // inf, nan
  size_t dot = text.find('.');
  std::string whole = dot == std::string::npos ? text : text.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  const bool roundUp = fraction.size() > 2 && fraction[2] >= '5';  // half away from zero
  fraction.resize(2, '0');
  std::string digits = whole + fraction;
  // Adds one to the last digit kept. A 9 becomes 0 and passes the carry left; a carry out of the
  // first digit puts a new 1 in front.
  if (roundUp) {
    size_t i = digits.size();
    while (i > 0) {
      --i;
      if (digits[i] == '9') {
        digits[i] = '0';
        if (i == 0) digits.insert(digits.begin(), '1');
      } else {
        ++digits[i];
        break;
      }
    }
  }
  const std::string separator = std::localeconv()->decimal_point;
  std::string out = digits.substr(0, digits.size() - 2) + separator + digits.substr(digits.size() - 2);
  // A value that rounds to zero loses its sign: -0.001f gives "0.00" where the separator is a
  // point.
  if (negative && out.find_first_not_of("0.,") != std::string::npos) out.insert(out.begin(), '-');
  return out;
}

}  // namespace detail

namespace {
void Write(const Ref<TextLabel>& label, std::string text) {
  if (TextLabel* l = label.Get()) l->SetText(std::move(text));
}

// What a judging mode makes of a finished run: the combo shown, the hit text, and the rank and
// percentage a win records.
struct RunResult {
  int combo = 0;
  std::string hitText;
  const char* rank = "D";
  float percent = 0;
};

// The share of counted beats hit; the combo is the longest run of marker hits.
RunResult ClassicResult(int hits, int misses, int maxCombo) {
  RunResult result;
  result.combo = maxCombo;
  const int total = misses + hits;
  if (total < 1) {
    result.hitText = TextUtils::Loc("{percent}% Hit", {{"percent", "0"}});
    return result;
  }
  result.percent = static_cast<float>(hits) * 100.f / static_cast<float>(total);
  result.hitText = TextUtils::Loc("{percent}% Hit", {{"percent", detail::FormatTwoDecimals(result.percent)}});
  if (result.percent == 100.f)
    result.rank = "S";
  else if (result.percent > 90.f)
    result.rank = "A";
  else if (result.percent > 80.f)
    result.rank = "B";
  else if (result.percent > 70.f)
    result.rank = "C";
  return result;
}

// The weighted accuracy; the combo is the longest run of marker hits (taps have their own).
RunResult PreciseResult(const RunTally& tally) {
  RunResult result;
  result.combo = tally.maxMarkerCombo;
  const std::string percent = tally.Markers() + tally.strays < 1 ? "0" : detail::FormatTwoDecimals(tally.Accuracy());
  result.hitText = TextUtils::Loc("{percent}% Acc", {{"percent", percent}});
  result.rank = tally.PreciseRank();
  result.percent = tally.Accuracy();
  return result;
}
}  // namespace

void GameManager::OnCreate() {
  instance = Ref<GameManager>(this);
  judging = CurrentJudging();
  WriteInitialTexts();
}

void GameManager::WriteInitialTexts() {
  Write(RankLevelText, "C");
  Write(ComboText, "0 " + TextUtils::Loc("COMBO"));
  Write(HitNumText, "0 " + TextUtils::Loc("Hit"));
}

void GameManager::StartGame(std::shared_ptr<DanceData> level) {
  judging = CurrentJudging();
  if (FxManager* fx = FxManager::instance.Get()) {
    fx->danceData = std::move(level);
    fx->StartDance();
  }
  if (UIGame* ui = UIGame::instance.Get()) {
    if (UIPage* menu = ui->pageMenu.Get()) menu->Out();
    if (UIPage* game = ui->pageGame.Get()) game->In();
  }
}

void GameManager::GetHit() {
  ++CurrentCombo;
  if (UIGame* ui = UIGame::instance.Get())
    if (UICombo* combo = ui->combo.Get()) combo->SetCount(CurrentCombo);
  if (MaxCombo < CurrentCombo) MaxCombo = CurrentCombo;
  if (tally.maxMarkerCombo < CurrentCombo) tally.maxMarkerCombo = CurrentCombo;
  ++BeatsHit;
}

void GameManager::GetMissed() {
  CurrentCombo = 0;
  if (UIGame* ui = UIGame::instance.Get())
    if (UICombo* combo = ui->combo.Get()) combo->SetCount(0);
  ++BeatsMiss;
  ++tally.counts[static_cast<int>(Grade::Miss)];
  PlayAnswer(audioMiss);
}

void GameManager::PlayAnswer(const std::shared_ptr<AudioData>& sound) {
  if (hitSoundVolume <= 0 || !sound) return;
  AudioCenter* center = AudioCenter::Instance();
  if (!center) return;
  // The definition's random clip, volume and pitch are drawn from our own generator: the engine's
  // sequence, which the run's other draws read, stays as it would be without the sound.
  RandomGenerator& engineRandom = Random::Generator();
  std::swap(engineRandom, answerRandom_);
  AudioUnit* unit = center->Play(sound);
  std::swap(engineRandom, answerRandom_);
  if (unit) unit->SetVolume(static_cast<float>(std::min(hitSoundVolume, 100)) / 100.f);
}

void GameManager::RecordPress(Grade grade, float offset) {
  if (grade == Grade::Miss) return;  // a judged press always earns a grade of the table
  ++tally.counts[static_cast<int>(grade)];
  tally.presses.push_back({grade, offset});
  PlayAnswer(audioHit);
}

void GameManager::GetStray() {
  ++tally.strays;
  if (judging != Judging::Precise) return;
  CurrentCombo = 0;
  if (UIGame* ui = UIGame::instance.Get())
    if (UICombo* combo = ui->combo.Get()) combo->SetCount(0);
  PlayAnswer(audioMiss);
}

void GameManager::RecordTap(int combo) {
  if (tally.maxTapCombo < combo) tally.maxTapCombo = combo;
}

void GameManager::SetRankData(int level, bool success) {
  newBest_ = false;
  if (UIRunBreakdown* shown = breakdown.Get()) shown->Show(tally, success);
  if (!success) {
    Write(Title, TextUtils::Loc("failed"));
    Write(Desc, TextUtils::Loc("you ruined the funeral"));
    Write(RankLevelText, TextUtils::Loc("None"));
  }
  const RunResult result =
      judging == Judging::Precise ? PreciseResult(tally) : ClassicResult(BeatsHit, BeatsMiss, MaxCombo);
  // A number and its translated word, number first: in a right-to-left table the word, given in
  // display order, then reads first, on the right.
  Write(ComboText, std::to_string(result.combo) + " " + TextUtils::Loc("COMBO"));
  Write(HitNumText, result.hitText);
  if (!success) return;

  const int progress = Level();
  if (progress <= kLastLevel - 1 && progress == level) SetLevel(progress + 1);
  Write(RankLevelText, result.rank);
  RecordBest(result.rank, result.percent, result.combo);
}

void GameManager::RecordBest(const char* rank, float percent, int combo) {
  const FxManager* fx = FxManager::instance.Get();
  if (!fx || !fx->danceData) return;
  // The hundredths the page shows, whatever the locale's separator.
  int hundredths = 0;
  for (char c : detail::FormatTwoDecimals(percent))
    if (c >= '0' && c <= '9') hundredths = hundredths * 10 + (c - '0');
  newBest_ = PersonalBests::Record(PersonalBests::LevelKey(*fx->danceData), judging, {rank, hundredths, combo});
  if (UIRunBreakdown* shown = breakdown.Get()) shown->ShowNewBest(newBest_);
}

int GameManager::Level() {
  if (level_ == -1) {
    const int stored = Settings::GetInt(kLevelKey, 0);
    // A damaged or hand-edited file must not lock the first level away.
    level_ = stored < 0 ? 0 : stored;
  }
  return level_;
}

void GameManager::SetLevel(int value) {
  level_ = value;
  Settings::SetInt(kLevelKey, value);
}

void GameManager::ReSetRankData() {
  MaxCombo = 0;
  BeatsMiss = 0;
  BeatsHit = 0;
  CurrentCombo = 0;
  tally = RunTally{};
  WriteInitialTexts();
}

void GameManager::Success(int combo) { Write(ComboText, std::to_string(combo) + " " + TextUtils::Loc("COMBO")); }

void GameManager::GameReStart() {
  if (SceneObject* owner = GetSceneObject())
    owner->GetEngine().LoadScene(kMainScene);
  else
    Engine::Current().LoadScene(kMainScene);
}

}  // namespace procession
