#include <memory>
#include <string>
#include <utility>

#include "app/replay_watch.h"
#include "app/scenes/main_scene/main_scene_parts.h"
#include "app/scenes/replay_player.h"
#include "app/scenes/replay_recorder.h"
#include "app/scenes/scene_elements.h"
#include "dance/ui_run_breakdown.h"
#include "platform/io/localisation.h"
#include "screens/ui_localised_text.h"

namespace procession::main_scene {
namespace {

constexpr Color kQuiet{0.72f, 0.7f, 0.68f, 1};
constexpr Color kStripBack{0.1f, 0.08f, 0.16f, 0.85f};
// Dots by grade: Perfect, Good, OK, Pass (Miss has none: a missed marker was never pressed).
constexpr Color kGradeColors[kGradeCount] = {
    kGold, {0.55f, 0.9f, 0.55f, 1}, {0.5f, 0.75f, 1, 1}, {0.75f, 0.6f, 0.85f, 1}, {0.9f, 0.35f, 0.35f, 1}};

void Shade(Engine& e, SceneObject& page) {
  detail::Image(detail::Element(e, page, "Shade", {0, 0}, Canvas::kReferenceSize), {0.04f, 0.03f, 0.07f, 0.7f});
}

// Restart loads the scene afresh; the progress written at the run's end stays in the settings store.
void RestartButton(Engine& e, SceneObject& page, GameManager& score, float y) {
  UIButton& restart = PanelButton(e, page, kRestartButton, {0, y}, {520, 150}, "Restart");
  Ref<GameManager> scoreRef(&score);
  restart.PointerClick.AddListener(scoreRef, [](GameManager& g) { g.GameReStart(); });
}

// Where the next load of the scene leads, asked for by the result page's buttons: the menu, as at
// start, a run of one level entry at once, or the level select. Taken, and so forgotten, by the load.
struct NextVisit {
  enum class Kind { Menu, Run, LevelSelect } kind = Kind::Menu;
  int entry = 0;
};
NextVisit& PendingVisit() {
  static NextVisit visit;
  return visit;
}

// The level entry of the run just played, its place in the level page's list (a song has no level
// number of its own); -1 when none is known.
int PlayedEntry() {
  const FxManager* fx = FxManager::instance.Get();
  const UIGame* ui = UIGame::instance.Get();
  const UILevelItemArea* area = ui && ui->pageLevel ? ui->pageLevel->GetComponent<UILevelItemArea>() : nullptr;
  if (!fx || !fx->danceData) return -1;
  if (area && area->danceDataCategory) {
    const auto& list = area->danceDataCategory->danceDatas;
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i] == fx->danceData) return static_cast<int>(i);
  }
  return fx->danceData->level;
}

// Loads the scene afresh, as Restart does, so every counter, page and timer starts over, then leads
// to `visit` on its first frame.
void Revisit(GameManager& score, NextVisit visit) {
  PendingVisit() = visit;
  score.GameReStart();
}

}  // namespace

void ReloadToLevelSelect() {
  if (GameManager* score = GameManager::instance.Get()) Revisit(*score, {NextVisit::Kind::LevelSelect, 0});
}

namespace {

// On the first frame after the canvas's (which brings the menu in), leads where the visit says.
class VisitStarter : public Component {
 public:
  NextVisit visit;
  std::shared_ptr<DanceDataCategory> levels;

  void OnFirstFrame() override {
    UIGame* ui = UIGame::instance.Get();
    if (ui && visit.kind == NextVisit::Kind::Run && levels && visit.entry >= 0 &&
        visit.entry < static_cast<int>(levels->danceDatas.size())) {
      if (ui->pageMenu) ui->pageMenu->Out();
      ui->OnStartLevel(levels->danceDatas[static_cast<size_t>(visit.entry)]);
    } else if (ui && visit.kind == NextVisit::Kind::LevelSelect) {
      if (ui->pageMenu) ui->pageMenu->Out();
      if (ui->pageLevel) ui->pageLevel->In();
    }
    Owner().GetEngine().Destroy(Owner());
  }
};

// Retry and Next level go straight into a run, Level select to the level page, Menu (Restart) to the
// menu. Next level shows only when the level after the one played exists and is unlocked.
void FlowButtons(Engine& e, UIPage& page, GameManager& score, int levelCount) {
  SceneObject& o = page.Owner();
  Ref<GameManager> scoreRef(&score);
  constexpr Vec2 kSize{500, 100};
  // Read from the leading side: Retry first, on the right in right-to-left text.
  const float lead = Localisation::Current().IsRightToLeft(Localisation::Current().Language()) ? 265.f : -265.f;
  UIButton& retry = PanelButton(e, o, kRetryButton, {lead, -790}, kSize, "Retry");
  retry.PointerClick.AddListener(scoreRef, [](GameManager& g) { Revisit(g, {NextVisit::Kind::Run, PlayedEntry()}); });
  UIButton& next = PanelButton(e, o, kNextLevelButton, {-lead, -790}, kSize, "Next level");
  next.PointerClick.AddListener(scoreRef, [](GameManager& g) {
    Revisit(g, {NextVisit::Kind::Run, PlayedEntry() + 1});
  });
  UIButton& select = PanelButton(e, o, kLevelSelectButton, {lead, -900}, kSize, "Level select");
  select.PointerClick.AddListener(scoreRef, [](GameManager& g) { Revisit(g, {NextVisit::Kind::LevelSelect, 0}); });
  UIButton& menu = PanelButton(e, o, kRestartButton, {-lead, -900}, kSize, "Menu");
  menu.PointerClick.AddListener(scoreRef, [](GameManager& g) { g.GameReStart(); });
  Ref<SceneObject> nextRef(&next.Owner());
  page.onIn.AddListener(scoreRef, [nextRef, levelCount](GameManager& g) {
    const int following = PlayedEntry() + 1;
    if (nextRef) nextRef->SetActive(following > 0 && following < levelCount && following <= g.Level());
  });
}

// A caption over a value; `x` is mirrored for right-to-left text, where a row reads from the right.
TextLabel& Cell(Engine& e, SceneObject& parent, const std::string& name, float x, float y, float width,
                const std::string& caption, bool rtl) {
  const float at = rtl ? -x : x;
  Text(e, parent, name + " Caption", {at, y}, {width, 44}, caption, 30, false, kQuiet);
  return Text(e, parent, name, {at, y - 50}, {width, 64}, "", 48, true);
}

// The breakdown under the five texts: counts by grade and strays, both combos, the mean offset with
// its side and its spread, and the timing strip with its early and late ends.
void BuildBreakdown(Engine& e, SceneObject& page, GameManager& score) {
  const bool rtl = Localisation::Current().IsRightToLeft(Localisation::Current().Language());
  SceneObject& o = detail::Element(e, page, "Breakdown", {0, 0}, Canvas::kReferenceSize);
  UIRunBreakdown& breakdown = o.AddComponent<UIRunBreakdown>();
  const char* gradeTerms[UIRunBreakdown::kCountCells] = {"Perfect", "Good", "OK", "Pass", "Miss", "Stray"};
  for (int i = 0; i < UIRunBreakdown::kCountCells; ++i)
    breakdown.countTexts[i] =
        &Cell(e, o, std::string("Count ") + gradeTerms[i], -450.f + 180.f * i, -230, 176, gradeTerms[i], rtl);
  breakdown.markerComboText = &Cell(e, o, "Marker Combo", -240, -350, 460, "Longest combo", rtl);
  breakdown.tapComboText = &Cell(e, o, "Tap Combo", 240, -350, 460, "Longest tap combo", rtl);
  breakdown.meanOffsetText = &Cell(e, o, "Mean Offset", -240, -470, 460, "Mean offset, ms", rtl);
  breakdown.meanSideText = &Text(e, o, "Mean Side", {rtl ? 240.f : -240.f, -566}, {460, 44}, "", 30, false, kQuiet);
  breakdown.spreadText = &Cell(e, o, "Spread", 240, -470, 460, "Spread, ms", rtl);

  SceneObject& strip = detail::Element(e, o, "Timing Strip", {0, -635}, {900, 70});
  detail::Image(strip, kStripBack);
  detail::Image(detail::Element(e, strip, "Centre", {0, 0}, {4, 70}), kQuiet);
  breakdown.strip = strip.GetComponent<LayoutRect>();
  breakdown.mirrored = rtl;
  for (int g = 0; g < kGradeCount; ++g) breakdown.gradeColors[g] = kGradeColors[g];
  Text(e, o, "Strip Early", {rtl ? 390.f : -390.f, -697}, {200, 40}, "early", 28, false, kQuiet);
  Text(e, o, "Strip Late", {rtl ? -390.f : 390.f, -697}, {200, 40}, "late", 28, false, kQuiet);
  score.breakdown = &breakdown;
}

// Watch plays the run just ended back from its start, in the game. A run that was itself a replay
// played back is watched from that replay: what its recorder took holds no autoplay events. A replay
// names its level by its place in the level list, which an imported song has not: a song's result
// page shows no Watch.
void WatchButton(Engine& e, UIPage& result) {
  SceneObject& page = result.Owner();
  UIButton& watch = PanelButton(e, page, kWatchButton, {0, 820}, {420, 120}, "Watch");  // above the texts
  Ref<SceneObject> watchRef(&watch.Owner());
  result.onIn.AddListener(watchRef, [](SceneObject& w) {
    const FxManager* fx = FxManager::instance.Get();
    w.SetActive(!fx || !fx->danceData || fx->danceData->song.empty());
  });
  watch.PointerClick.AddListener([] {
    if (const ReplayPlayer* player = ReplayPlayer::instance.Get(); player && player->replay) {
      ReplayWatch::Request(player->replay);
      return;
    }
    const ReplayRecorder* recorder = ReplayRecorder::instance.Get();
    if (recorder && recorder->IsFinished()) ReplayWatch::Request(std::make_shared<Replay>(recorder->Recording()));
  });
}

}  // namespace

// The result page, shown after every run, holds the five result texts the score keeper writes and
// the breakdown under them; the failed page stands ready for a run given up.
void BuildResultPages(Engine& e, SceneObject& canvas, UIGame& ui, GameManager& score, int levelCount) {
  UIPage& result = Page(e, canvas, "Page Success", "");
  result.delayIn = 0.4f;
  result.audioIn = Sound("Success");
  SceneObject& o = result.Owner();
  Shade(e, o);
  score.Title = &Text(e, o, "Title", {0, 620}, {1000, 140}, "laid to rest", 96, true);
  score.Desc = &Text(e, o, "Desc", {0, 500}, {1000, 80}, "a funeral to remember", 46);
  // The score keeper writes these two at the run's end, in the language of that moment.
  for (TextLabel* written : {score.Title.Get(), score.Desc.Get()})
    written->Owner().GetComponent<UILocalisedText>()->term.clear();
  TextLabel& reason = Text(e, o, "Reason", {0, 420}, {1000, 60}, "the bearers ran out of energy", 40, false, kQuiet);
  reason.Owner().SetActive(false);
  score.RankLevelText = &Text(e, o, "Rank", {0, 220}, {1000, 320}, "", 280, true, kGold);
  score.ComboText = &Text(e, o, "Combo", {0, -40}, {1000, 80}, "", 60, true);
  score.HitNumText = &Text(e, o, "Hit", {0, -140}, {1000, 80}, "", 60, true);
  BuildBreakdown(e, o, score);
  score.breakdown->reasonText = &reason;
  score.breakdown->rankText = score.RankLevelText;
  TextLabel& newBest = Text(e, o, "New Best", {300, 330}, {360, 70}, "New best", 48, true, kGold);
  newBest.Owner().SetLocalRotation(Quat::FromEuler({0, 0, -12}));
  newBest.Owner().SetActive(false);
  score.breakdown->newBestText = &newBest;
  FlowButtons(e, result, score, levelCount);
  WatchButton(e, result);
  ui.pageSuccess = &result;

  UIPage& failed = Page(e, canvas, "Page Failed", "Failed");
  failed.audioIn = Sound("Failed");
  Shade(e, failed.Owner());
  Text(e, failed.Owner(), "Title", {0, 400}, {1000, 140}, "Failed", 110, true);
  RestartButton(e, failed.Owner(), score, -420);
  ui.pageFailed = &failed;
}

void LeadToPendingVisit(Engine& e, std::shared_ptr<DanceDataCategory> levels) {
  const NextVisit visit = std::exchange(PendingVisit(), NextVisit{});
  if (visit.kind == NextVisit::Kind::Menu) return;
  VisitStarter& starter = e.CreateObject("Visit Starter").AddComponent<VisitStarter>();
  starter.visit = visit;
  starter.levels = std::move(levels);
}

}  // namespace procession::main_scene
