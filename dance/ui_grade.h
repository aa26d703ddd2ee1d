#pragma once
// The grade word of the game page: flashes the grade of every judged press and "MISS" for every
// marker that passes unhit, in the ink of each. Invisible until its first Beat or Miss shows it,
// never hidden again. Its scene object carries a TweenScale and a TweenAlpha that show it.
#include <memory>

#include "dance/grade_config.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"
#include "tween/tween_alpha.h"

namespace procession {

class UIGrade : public Component {
 public:
  Ref<TextLabel> textGrade;   // its object carries a TweenScale: the word's pop
  Ref<TweenAlpha> fill;       // the hit flash, when any; its object carries a TweenScale too
  Ref<TweenAlpha> fillMiss;   // the miss flash, when any; its object carries a TweenScale too
  Color hitInk{1, 1, 1, 1};   // the word's colour for a grade
  Color missInk{1, 1, 1, 1};  // and for a miss
  std::shared_ptr<GradeConfig> gradeConfig;

  // Shows the grade of the last table entry whose closed range holds `buttonPercent` (OK when
  // none) and returns it.
  Grade Beat(float buttonPercent);
  // The grade Beat would show for `buttonPercent`, without showing it.
  Grade GradeOf(float buttonPercent) const;
  void Miss();

  bool FirstShow() const { return firstShow_; }

 private:
  void ShowOnce();

  bool firstShow_ = false;
};

}  // namespace procession
