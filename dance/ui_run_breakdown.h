#pragma once
// The breakdown under the five result texts: judged presses by grade and the stray presses, the
// longest marker combo and the longest tap combo apart, the mean offset in whole milliseconds with
// whether it lies early or late, its spread, and a timing strip with one dot per judged press,
// placed by its offset and coloured by its grade. On a failed run it shows why the run ended and
// turns the rank's "None" into a quiet word; on a win the rank keeps its authored look.
#include <vector>

#include "dance/grade_config.h"
#include "dance/run_tally.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace procession {

class UIRunBreakdown : public Component {
 public:
  static constexpr int kCountCells = kGradeCount + 1;  // Perfect, Good, OK, Pass, Miss, then the strays
  static constexpr float kDotSize = 16;

  // Value labels; each is optional.
  Ref<TextLabel> countTexts[kCountCells];
  Ref<TextLabel> markerComboText;
  Ref<TextLabel> tapComboText;
  Ref<TextLabel> meanOffsetText;  // whole milliseconds without a sign
  Ref<TextLabel> meanSideText;    // "early", "late" or "on time", translated
  Ref<TextLabel> spreadText;      // whole milliseconds
  // The strip the dots are placed on: its centre is the markers' best moment and each half of its
  // width half a button window, read from the run's first marker (`stripRange` seconds when the
  // run had none); an offset beyond sits on the end.
  Ref<LayoutRect> strip;
  float stripRange = 0.24f;
  bool mirrored = false;  // right-to-left text: early on the right
  Color gradeColors[kGradeCount];
  Ref<TextLabel> reasonText;   // why a run failed; active on a failed run only
  Ref<TextLabel> rankText;     // the rank; quiet on a failed run
  Ref<TextLabel> newBestText;  // active only after ShowNewBest(true)
  Color quietColor{0.7f, 0.68f, 0.66f, 1};
  float quietFontSize = 96;

  // Writes the breakdown of `tally` and hides "New best"; a later call replaces it.
  void Show(const RunTally& tally, bool success);
  void ShowNewBest(bool isNewBest);
  // Seconds from the centre of the strip to either end.
  float StripRange() const;

  int DotCount() const { return static_cast<int>(dots_.size()); }

  void OnFirstFrame() override;

 private:
  void ClearDots();

  std::vector<Ref<SceneObject>> dots_;
  bool rankLookKept_ = false;  // the rank's authored look has been read
  Color rankColor_;
  float rankFontSize_ = 0;
  bool rankBold_ = true;
};

namespace detail {
// Seconds as whole milliseconds, rounded half away from zero.
int WholeMilliseconds(float seconds);
}  // namespace detail

}  // namespace procession
