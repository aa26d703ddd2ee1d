#pragma once
// How far a dance run's picture and judging stray from its sound, for the headless runner's
// --timing-report. For each marker of the run it notes the moment it stands at the centre of its
// button window (between the two steps it passes it in, by its trail percent), the mixed frame
// that carries its note, and, for a press that hits it, the press's moment less the lateness the
// judging saw in it (its trail percent past the centre, in seconds): a press the judging takes as
// exact should be one made as the note is heard. Once the run is over it asks the output when
// each note's frame was heard and gives the largest differences.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "dance/ui_trail_beat.h"
#include "platform/core/engine.h"
#include "platform/core/ref.h"

namespace procession {

class TimingReport {
 public:
  struct Result {
    double markerMs = 0;  // largest |drawn at the centre − note heard|, in milliseconds
    size_t markers = 0;
    double pressMs = 0;  // largest |judged press − note heard|
    size_t presses = 0;
    size_t unknown = 0;   // notes whose moment of being heard the output cannot tell
    size_t excluded = 0;  // markers and presses left out for falling in the excluded span
  };

  explicit TimingReport(Engine& engine);
  ~TimingReport();
  TimingReport(const TimingReport&) = delete;
  TimingReport& operator=(const TimingReport&) = delete;

  // Leaves out markers and presses whose moment falls from `from` to `to` seconds of the real clock
  // (a stall and the frame after it: while the speaker is silent nothing can be on the music).
  void Exclude(double from, double to) {
    excludeFrom_ = from;
    excludeTo_ = to;
  }
  Result Compute() const;
  // Two lines: "marker timing: ..." and "press timing: ...".
  static void Write(const Result& result, std::ostream& out);

 private:
  struct Note {
    bool framed = false;  // the frame carrying the note is known
    int64_t frame = 0;
    bool seen = false;  // lastPercent and lastAt hold the previous step's
    float lastPercent = 0;
    double lastAt = 0;
    bool drawn = false;
    double drawnAt = 0;
    bool hit = false;
    double hitAt = 0;  // the press's moment less the lateness judged in it
  };
  void Observe();
  void OnPress();
  bool Markers(const std::vector<float>*& times, const std::vector<Record<UITrailBeat>>*& beats) const;

  Engine& engine_;
  int hook_ = 0;
  bool listening_ = false;
  double excludeFrom_ = 0, excludeTo_ = -1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // the press listeners hold it weakly
  std::vector<Note> notes_;
};

}  // namespace procession
