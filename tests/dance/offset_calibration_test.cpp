/*
 * Checks how tap times become one timing offset. The first test calls the evaluation directly with
 * fixed lists: taps far from the median are dropped, the rest are averaged, and too few left means
 * asking again. The others drive the component inside an engine, where Begin starts the beats,
 * taps are matched to them, and Stop ends both.
 */
#include "dance/offset_calibration.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"

namespace procession {
namespace {

TEST(OffsetCalibration, EvaluateLeavesOutTapsFarFromTheMedianAndAsksAgainWithTooFewLeft) {
  struct Case {
    std::vector<double> offsets;
    OffsetCalibration::State state;
    double offset;
    std::vector<bool> kept;
  };
  const std::vector<double> ten(10, 0.05);
  std::vector<double> withOutliers = ten;
  withOutliers.insert(withOutliers.end(), {0.2, -0.1, 0.171, 0.169});
  // In the second case the median is 0.05, so 0.2 and -0.1 (both 0.15 away) and 0.171 drop out,
  // and eleven taps average 0.669 / 11. In the third all nine agree, but ten are needed. In the
  // fourth the median is 0.3, which drops the five zeros and leaves seven.
  const Case cases[] = {
      {ten, OffsetCalibration::State::Found, 0.05, std::vector<bool>(10, true)},
      // 0.171 is more than 0.12 from the median 0.05; 0.169 is not.
      {withOutliers,
       OffsetCalibration::State::Found,
       (0.5 + 0.169) / 11,
       {true, true, true, true, true, true, true, true, true, true, false, false, false, true}},
      {{0.0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08},
       OffsetCalibration::State::AskAgain,
       0,
       std::vector<bool>(9, true)},
      {{0, 0, 0, 0, 0, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3},
       OffsetCalibration::State::AskAgain,
       0,
       {false, false, false, false, false, true, true, true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    const OffsetCalibration::Result r = OffsetCalibration::Evaluate(c.offsets, 0.12, 10);
    EXPECT_EQ(r.state, c.state);
    if (c.state == OffsetCalibration::State::Found) {
      EXPECT_NEAR(r.offset, c.offset, 1e-12);
    }
    EXPECT_EQ(r.kept, c.kept);
  }
}

class OffsetCalibrationTest : public ::testing::Test {
 protected:
  OffsetCalibrationTest() {
    calibration = &engine.CreateObject("Calibration").AddComponent<OffsetCalibration>();
    // Four taps with three to keep lets a single outlier be dropped and an offset still be found.
    calibration->tapsNeeded = 4;
    calibration->minKept = 3;
    engine.Step();
  }
  Engine engine;
  OffsetCalibration* calibration = nullptr;
};

// Taps are matched to beats in order: half a beat late stays late, a skipped beat moves the next tap
// on by a beat, and a second tap on one beat is not counted.
TEST_F(OffsetCalibrationTest, TapsBelongToTheirBeatsInOrder) {
  calibration->Begin(OffsetCalibration::Kind::Visual);
  const double beat = calibration->beatTime;
  // The first beat falls one beat after Begin, not at once.
  const double due0 = calibration->BeatDueAt(0);
  EXPECT_DOUBLE_EQ(due0, engine.Now() + beat);
  calibration->TapAt(due0 + 0.29);
  calibration->TapAt(due0 + beat + 0.31);
  calibration->TapAt(due0 + beat + 0.4);      // the same beat again
  calibration->TapAt(due0 + 3 * beat + 0.3);  // beat 2 was skipped
  EXPECT_EQ(calibration->TapCount(), 3u);
  // This fourth counted tap completes the set. It lies at least 0.14 from the middle values 0.3
  // and 0.31, so the result is (0.29 + 0.31 + 0.3) / 3 = 0.3 s.
  calibration->TapAt(due0 + 4 * beat + 0.45);  // far later than the others
  ASSERT_EQ(calibration->TapCount(), 4u);
  const std::vector<double> expected = {0.29, 0.31, 0.3, 0.45};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(calibration->TapOffsets()[i], expected[i], 1e-9) << i;
  EXPECT_EQ(calibration->GetState(), OffsetCalibration::State::Found);
  EXPECT_EQ(calibration->Kept(), (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(calibration->OffsetMs(), 300) << "0.45 is left out";
}

TEST_F(OffsetCalibrationTest, BeatsSoundOnTheFirstStepAtOrPastTheirTimeAndTapsCountOnlyWhileListening) {
  int beats = 0;
  calibration->onBeat.AddListener([&beats] { ++beats; });
  calibration->Tap();
  EXPECT_EQ(calibration->TapCount(), 0u) << "not listening";
  calibration->Begin(OffsetCalibration::Kind::Visual);
  // Beats 0, 1 and 2 fall due after one, two and three beat lengths; the small extra carries the
  // run past the third.
  engine.Run(3 * calibration->beatTime + 0.0001);
  EXPECT_EQ(beats, 3);
  double heard = 0;
  ASSERT_TRUE(calibration->BeatHeardAt(2, heard));
  // A beat sounds on a fixed step, so it may be heard up to one step after its due time.
  EXPECT_NEAR(heard, calibration->BeatDueAt(2), Engine::kFixedStep);
  EXPECT_FALSE(calibration->BeatHeardAt(3, heard));
  calibration->Stop();
  engine.Run(1);
  EXPECT_EQ(beats, 3) << "stopped";
}

}  // namespace
}  // namespace procession
