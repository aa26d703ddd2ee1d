#pragma once
// Plays a dance run by itself, as a player pressing the buttons would, and reads the run's result.
#include <iosfwd>
#include <string>

#include "dance/ui_click_circle_area.h"
#include "platform/core/engine.h"

namespace procession {

// While the run lasts it also taps the scene's tap area: at accuracy 1 in every combo window, at
// its centre; below 1 a window is tapped with the probability `accuracy`, moved from the centre by
// up to (1 - accuracy) x 0.6 s either way (an early tap waits for the window to open, a late one
// may miss it), so that low accuracies let the energy run out: 0.3 fails the run, 0.7 keeps it going.
//
// Presses a side's button (through the canvas's dance-button delegates, as the keys and the
// buttons do) when the first marker of that side not yet pressed for reaches its press point: the
// centre of its window at accuracy 1. Below 1 each press point is moved by a seeded random error,
// uniform within (1 - accuracy) x 2 window widths either way, so some grades are worse and presses
// that fall outside the window leave their marker to be missed.
//
// Mashing instead presses LEFT and RIGHT together every 100 ms of game time from the run's start,
// looking at no marker, and taps as accuracy 1 does.
class DanceAutoplay : public Component {
 public:
  static constexpr double kMashInterval = 0.1;

  float accuracy = 1;  // in [0, 1]
  bool mash = false;

  void Update() override;

 private:
  struct Side {
    size_t next = 0;  // the first marker of the area's list not yet passed over
    bool aimed = false;
    float pressPercent = 0;  // trail percent at which the current marker is pressed
  };
  void Tap();
  void Mash();

  Side sides_[2];
  Ref<UIClickCircleArea> tapArea_;  // found on the first update
  bool searched_ = false;
  bool windowSeen_ = false;  // the window opened last has been planned
  bool tapPlanned_ = false;
  double tapAt_ = 0;      // scaled clock
  double nextMash_ = -1;  // scaled clock of the next mashed press; below 0 until the run starts
};

namespace detail {
// The first tap area in `object`'s tree, depth first; null when there is none.
UIClickCircleArea* FindTapArea(const SceneObject& object);
}  // namespace detail

// Adds a DanceAutoplay to the loaded scene, mashing when `mash` is set; false with `error` set when
// it holds no dance run.
bool StartDanceAutoplay(Engine& engine, float accuracy, std::string& error, bool mash = false);
// Real seconds from the scene's load until its result page has come in and been shown a moment,
// at the given time scale; 0 when the scene holds no dance run.
double DanceRunSeconds(float timeScale);
// Writes the result page's texts, one a line (title, description, rank, combo, hit percentage);
// false, writing nothing, while the result page has not come in.
bool WriteDanceRunResult(std::ostream& out);

}  // namespace procession
