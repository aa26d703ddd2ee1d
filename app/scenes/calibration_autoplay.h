#pragma once
// Taps a calibration by itself, for procession-headless --calibrate: on every beat, `offset`
// seconds after the beat is heard, give or take a seeded jitter of up to `jitter` seconds, with a few
// taps far off (outliers the calibration must leave out), until the calibration has its answer.
// The jitter of one step's taps is balanced: drawn in pairs of one size and both signs, in a seeded
// order, so that it sums to nothing and the offset found shows the calibration's own error rather
// than the draw's (the mean of 13 independent draws of ±15 ms strays 2.4 ms, one standard
// deviation, from 0).
#include <cstddef>
#include <vector>

#include "dance/offset_calibration.h"
#include "platform/core/engine.h"

namespace procession {

class CalibrationAutoplay : public Component {
 public:
  // Taps, counted from 0, made this far off on top of the jitter.
  struct Outlier {
    size_t tap;
    double by;
  };
  static constexpr Outlier kOutliers[] = {{3, 0.15}, {8, -0.14}, {12, 0.135}};

  Ref<OffsetCalibration> calibration;
  double offset = 0;
  double jitter = 0.015;

  void Update() override;

 private:
  void DrawJitter(size_t taps);

  std::vector<double> jitters_;  // by tap
  size_t next_ = 0;              // the beat the next tap is for
  bool planned_ = false;
  double tapAt_ = 0;
  OffsetCalibration::State seen_ = OffsetCalibration::State::Idle;
};

}  // namespace procession
