/*
 * Checks the random draws of a sound definition (volume, pitch, delay and clip) and the name it
 * derives from its first clip. Ranges are tested by drawing many times and looking at the
 * extremes, and repeatability by reseeding the generator that the draws share.
 */
#include "sound/audio_data.h"

#include <gtest/gtest.h>

#include <set>

namespace procession {
namespace {

// One silent sample is enough, since these tests look at a clip's name and identity and not at its
// sound.
std::shared_ptr<AudioClip> Named(const std::string& name) { return AudioClip::FromSamples(name, 1, 1000, {0.f}); }

class AudioDataTest : public ::testing::Test {
 protected:
  Engine engine;  // the random generator
  AudioData data;
};

TEST_F(AudioDataTest, VolumeSpreadsAroundTheBaseAndClampsAtOne) {
  // The raw range is 0.6 to 1.2. The part above 1 is 0.2 of 0.6, a third, so about 1333 of 4000
  // draws clamp; the check for more than 500 leaves wide room for chance.
  data.volume = 0.9f;
  data.volumeVariant = 0.3f;
  float low = 1, high = 0;
  int atOne = 0;
  for (int i = 0; i < 4000; ++i) {
    const float v = data.Volume();
    ASSERT_GE(v, 0.6f - 1e-6f);
    ASSERT_LE(v, 1.f);
    low = std::min(low, v);
    high = std::max(high, v);
    atOne += v == 1.f;
  }
  EXPECT_LT(low, 0.61f);
  EXPECT_EQ(high, 1.f);
  EXPECT_GT(atOne, 4000 / 8) << "about a third of the draws lie above 1 and are clamped";
}

TEST_F(AudioDataTest, VolumeNeverGoesBelowZero) {
  data.volume = 0.1f;
  data.volumeVariant = 0.5f;
  for (int i = 0; i < 1000; ++i) ASSERT_GE(data.Volume(), 0.f);
}

TEST_F(AudioDataTest, PitchIsNotClampedAndCanGoNegative) {
  data.pitch = 0.1f;
  data.pitchVariant = 0.5f;
  float low = 10;
  for (int i = 0; i < 2000; ++i) {
    const float p = data.Pitch();
    ASSERT_GE(p, -0.4f - 1e-6f);
    ASSERT_LE(p, 0.6f + 1e-6f);
    low = std::min(low, p);
  }
  EXPECT_LT(low, 0.f);
}

TEST_F(AudioDataTest, DelayIsUniformBetweenItsEnds) {
  data.delay = Vec2(0, 0);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(data.Delay(), 0.f);
  // Equal ends must return that value exactly, with no rounding from the interpolation.
  data.delay = Vec2(0.2f, 0.2f);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(data.Delay(), 0.2f);
  data.delay = Vec2(0.1f, 0.3f);
  for (int i = 0; i < 500; ++i) {
    const float d = data.Delay();
    ASSERT_GE(d, 0.1f);
    ASSERT_LE(d, 0.3f);
  }
}

TEST_F(AudioDataTest, ClipPicksEveryCandidateAndAlwaysTheOnlyOne) {
  data.clips = {Named("a"), Named("b"), Named("c")};
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) seen.insert(data.Clip()->Name());
  EXPECT_EQ(seen, (std::set<std::string>{"a", "b", "c"}));
  data.clips = {Named("only")};
  for (int i = 0; i < 20; ++i) ASSERT_EQ(data.Clip(), data.clips[0]);
  data.clips.clear();
  EXPECT_EQ(data.Clip(), nullptr);
}

TEST_F(AudioDataTest, SameSeedDrawsTheSameValues) {
  data.volume = 0.5f;
  data.volumeVariant = 0.5f;
  data.pitchVariant = 0.3f;
  Random::Seed(42);
  // Draws consume one shared sequence, so the order, volume then pitch, must match the order after
  // the second seeding.
  const float v1 = data.Volume(), p1 = data.Pitch();
  Random::Seed(42);
  EXPECT_EQ(data.Volume(), v1);
  EXPECT_EQ(data.Pitch(), p1);
}

TEST_F(AudioDataTest, OnClipsChangedTakesTheFirstClipsNameUpToItsLastSpace) {
  struct Case {
    const char* clip;
    const char* before;
    const char* after;
  };
  // "Click" has no space and leaves the name alone, while " 7" has its last space at index 0 and
  // so yields an empty name.
  for (Case c : {Case{"Hit 01", "", "Hit"}, Case{"Big Drum Hit 3", "x", "Big Drum Hit"}, Case{"Click", "kept", "kept"},
                 Case{"Trailing ", "", "Trailing"}, Case{" 7", "x", ""}}) {
    SCOPED_TRACE(c.clip);
    data.name = c.before;
    data.clips = {Named(c.clip), Named("Other 02")};
    data.OnClipsChanged();
    EXPECT_EQ(data.name, c.after);
  }
  data.name = "unchanged";
  data.clips.clear();
  data.OnClipsChanged();
  EXPECT_EQ(data.name, "unchanged");
}

}  // namespace
}  // namespace procession
