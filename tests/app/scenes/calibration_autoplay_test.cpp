#include "app/scenes/calibration_autoplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/audio/audio.h"

namespace procession {
namespace {

// The calibration played by itself with `offsetMs`, seed `seed`: the offset found in milliseconds,
// or nothing but a failure.
int Calibrate(double offsetMs, uint64_t seed, OffsetCalibration::State& state) {
  Engine engine;
  AudioSystem audio;
  audio.OpenNullOutput(engine);
  engine.RandomGen().Seed(seed);
  SceneObject& o = engine.CreateObject("Calibration");
  OffsetCalibration& calibration = o.AddComponent<OffsetCalibration>();
  CalibrationAutoplay& player = o.AddComponent<CalibrationAutoplay>();
  player.calibration = &calibration;
  player.offset = offsetMs / 1000;
  engine.Step();
  calibration.Begin(OffsetCalibration::Kind::Audio);
  engine.Run(12);
  state = calibration.GetState();
  EXPECT_EQ(calibration.TapCount(), 16u);
  size_t left = 0;
  for (bool kept : calibration.Kept()) left += kept ? 0 : 1;
  EXPECT_EQ(left, std::size(CalibrationAutoplay::kOutliers)) << "the outliers, and only they, are left out";
  return calibration.OffsetMs();
}

// Every offset from -300 to +300 ms, half a beat either way at 100 beats a minute, is found within
// 2 ms: the taps are matched to their beats in order, so a tap half a beat late is not read as one
// half a beat early.
TEST(CalibrationAutoplay, FindsEveryOffsetFromMinus300To300WithinTwoMilliseconds) {
  for (int offset = -300; offset <= 300; offset += 25) {
    SCOPED_TRACE(offset);
    OffsetCalibration::State state{};
    const int found = Calibrate(offset, 1, state);
    EXPECT_EQ(state, OffsetCalibration::State::Found);
    EXPECT_LE(std::abs(found - offset), 2) << "found " << found;
  }
}

}  // namespace
}  // namespace procession
