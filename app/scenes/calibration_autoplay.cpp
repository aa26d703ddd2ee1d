#include "app/scenes/calibration_autoplay.h"

#include <algorithm>
#include <utility>

#include "platform/core/random.h"

namespace procession {

void CalibrationAutoplay::DrawJitter(size_t taps) {
  jitters_.assign(taps, 0);
  std::vector<size_t> normal;
  for (size_t i = 0; i < taps; ++i) {
    bool outlier = false;
    for (const Outlier& o : kOutliers) outlier = outlier || o.tap == i;
    if (!outlier) normal.push_back(i);
  }
  // A seeded order of the normal taps; pairs of them take +j and -j, an odd one left over 0.
  for (size_t i = normal.size(); i > 1; --i)
    std::swap(normal[i - 1], normal[static_cast<size_t>(Random::Range(0, static_cast<int>(i)))]);
  for (size_t i = 0; i + 1 < normal.size(); i += 2) {
    const double j = Random::Range(0.0f, static_cast<float>(jitter));
    jitters_[normal[i]] = j;
    jitters_[normal[i + 1]] = -j;
  }
}

void CalibrationAutoplay::Update() {
  OffsetCalibration* c = calibration.Get();
  if (!c) return;
  if (c->GetState() != seen_) {
    // A new step starts its taps from its first beat.
    if (c->GetState() == OffsetCalibration::State::Listening) {
      next_ = 0;
      planned_ = false;
      DrawJitter(static_cast<size_t>(std::max(c->tapsNeeded, 0)));
    }
    seen_ = c->GetState();
  }
  if (seen_ != OffsetCalibration::State::Listening) return;
  if (!planned_) {
    // A beat not heard yet is heard its due moment plus what the first beat lagged by.
    double heard = 0;
    if (!c->BeatHeardAt(next_, heard)) {
      double first = 0;
      const double lag = c->BeatHeardAt(0, first) ? first - c->BeatDueAt(0) : 0;
      heard = c->BeatDueAt(next_) + lag;
    }
    tapAt_ = heard + offset + (next_ < jitters_.size() ? jitters_[next_] : 0);
    for (const Outlier& o : kOutliers)
      if (o.tap == next_) tapAt_ += o.by;
    planned_ = true;
  }
  if (Time::Now() < tapAt_) return;
  c->TapAt(tapAt_);
  ++next_;
  planned_ = false;
}

}  // namespace procession
