/*
 * Turns a run's tally into label texts and dot objects on the strip. Show drives the work: it
 * makes sure the rank's authored look has been read, writes the labels, sets the rank's look for a
 * win or a loss, and rebuilds the dots from scratch. Because Show hides the new-best label,
 * ShowNewBest(true) has to come after it.
 */
#include "dance/ui_run_breakdown.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dance/ui_dance_button_area.h"
#include "dance/ui_trail_beat.h"
#include "screens/ui_game.h"
#include "util/text_utils.h"

namespace procession {

namespace detail {
int WholeMilliseconds(float seconds) { return static_cast<int>(std::lround(static_cast<double>(seconds) * 1000.0)); }
}  // namespace detail

namespace {
void Write(const Ref<TextLabel>& label, const std::string& text) {
  if (TextLabel* l = label.Get()) l->SetText(text);
}
}  // namespace

// Reads the look only once: after a failed run the label holds the quiet colour and size, which a
// second read would take for the authored ones.
void UIRunBreakdown::OnFirstFrame() {
  if (TextLabel* rank = rankText.Get(); rank && !rankLookKept_) {
    rankColor_ = rank->Color();
    rankFontSize_ = rank->FontSize();
    rankBold_ = rank->bold;
    rankLookKept_ = true;
  }
}

float UIRunBreakdown::StripRange() const {
  const UIGame* game = UIGame::instance.Get();
  const UIDanceButtonArea* area = game ? game->areaDanceButton.Get() : nullptr;
  if (area && !area->trailBeats.empty() && area->trailBeats.front()) {
    const UITrailBeat& beat = *area->trailBeats.front();
    // Half the window in seconds: a range of 0.9 to 1.1 with a trailTime of 2 gives 0.1 x 2 = 0.2.
    const float half = (beat.buttonRange.y - beat.buttonRange.x) / 2 * beat.trailTime;
    if (half > 0) return half;
  }
  return stripRange > 0 ? stripRange : 1;
}

void UIRunBreakdown::ShowNewBest(bool isNewBest) {
  if (TextLabel* label = newBestText.Get()) label->Owner().SetActive(isNewBest);
}

void UIRunBreakdown::ClearDots() {
  for (Ref<SceneObject>& dot : dots_)
    if (SceneObject* o = dot.Get()) o->GetEngine().Destroy(*o);
  dots_.clear();
}

void UIRunBreakdown::Show(const RunTally& tally, bool success) {
  OnFirstFrame();  // a run may end before this component's first frame
  for (int g = 0; g < kGradeCount; ++g) Write(countTexts[g], std::to_string(tally.counts[g]));
  Write(countTexts[kGradeCount], std::to_string(tally.strays));
  Write(markerComboText, std::to_string(tally.maxMarkerCombo));
  Write(tapComboText, std::to_string(tally.maxTapCombo));
  // The side is chosen from the rounded value, so a mean of 0.0004 s becomes 0 and reads "on time"
  // beside the 0.
  const int mean = detail::WholeMilliseconds(tally.MeanOffset());
  Write(meanOffsetText, std::to_string(std::abs(mean)));
  Write(meanSideText, TextUtils::Loc(mean < 0 ? "early" : mean > 0 ? "late" : "on time"));
  Write(spreadText, std::to_string(detail::WholeMilliseconds(tally.OffsetSpread())));

  if (TextLabel* reason = reasonText.Get()) reason->Owner().SetActive(!success);
  ShowNewBest(false);
  if (TextLabel* rank = rankText.Get(); rank && rankLookKept_) {
    rank->SetColor(success ? rankColor_ : quietColor);
    rank->SetFontSize(success ? rankFontSize_ : quietFontSize);
    rank->bold = success && rankBold_;
  }

  ClearDots();
  LayoutRect* rect = strip.Get();
  if (!rect) return;
  Engine& engine = rect->Owner().GetEngine();
  const Vec2 size = rect->SizeDelta();
  // Leaves half a dot free at each end, so a clamped dot still lies inside the strip.
  const float half = std::max(0.f, size.x / 2 - kDotSize / 2);
  const float range = StripRange();
  int index = 0;
  for (const RunTally::Press& press : tally.presses) {
    // With a range of 0.2, an offset of -0.1 lands halfway to the left end, or to the right end
    // when mirrored.
    const float along = std::clamp(press.offset / range, -1.f, 1.f) * half * (mirrored ? -1.f : 1.f);
    // Five rows, taken in turn, so dots of equal offset stay apart.
    const float across = static_cast<float>(index % 5 - 2) * (size.y - kDotSize) / 4;
    SceneObject& dot = engine.CreateObject("Dot", &rect->Owner());
    LayoutRect& dotRect = dot.AddComponent<LayoutRect>();
    dotRect.SetSizeDelta({kDotSize, kDotSize});
    dotRect.SetAnchoredPosition({along, across});
    UIImage& image = dot.AddComponent<UIImage>();
    image.shape = UIImage::Shape::Circle;
    image.SetColor(gradeColors[static_cast<int>(press.grade)]);
    dots_.emplace_back(&dot);
    ++index;
  }
}

}  // namespace procession
