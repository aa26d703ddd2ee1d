/*
 * Checks the mixer handle that game code uses: groups are found by name or index, and named
 * parameters in decibels set each group's gain. A fresh AudioSystem is made wherever state is
 * changed, so each test starts from 0 dB. Bad names and values must return false, log an error and
 * leave the stored value alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio.h"

namespace procession {
namespace {

TEST(AudioMixer, HasFiveGroupsEachWithItsParameter) {
  AudioSystem system;
  AudioMixer mixer = system.Mixer();
  const char* groups[] = {"Sound FX", "Music", "UI", "Env", "Overlay Music"};
  const char* parameters[] = {"Sound FX Volume", "Music Volume", "UI Volume", "Env Volume", "Overlay Music Volume"};
  for (int i = 0; i < AudioMixer::kGroupCount; ++i) {
    SCOPED_TRACE(groups[i]);
    AudioMixerGroup g = mixer.FindGroup(groups[i]);
    ASSERT_TRUE(g);
    EXPECT_EQ(g.Index(), i);
    EXPECT_EQ(g.Name(), groups[i]);
    EXPECT_TRUE(g == mixer.Group(i));
    EXPECT_EQ(AudioMixer::ParameterName(i), parameters[i]);
    // Starting from 1 proves that GetFloat really wrote the 0.
    float db = 1;
    EXPECT_TRUE(mixer.GetFloat(parameters[i], db));
    EXPECT_EQ(db, 0.f) << "parameters start at 0 dB";
  }
  EXPECT_FALSE(mixer.FindGroup("Master"));
  EXPECT_FALSE(mixer.Group(5));
  EXPECT_FALSE(mixer.Group(-1));
  EXPECT_EQ(AudioMixerGroup().Index(), -1);
}

TEST(AudioMixer, SetFloatMovesOnlyItsGroupsGain) {
  AudioSystem system;
  AudioMixer mixer = system.Mixer();
  ASSERT_TRUE(mixer.SetFloat("UI Volume", -35.f));
  float db = 0;
  ASSERT_TRUE(mixer.GetFloat("UI Volume", db));
  EXPECT_EQ(db, -35.f);
  // UI has index 2, and -35 dB is 10^-1.75, a gain of about 0.0178.
  EXPECT_NEAR(mixer.GroupGain(2), std::pow(10.f, -35.f / 20.f), 1e-7f);
  for (int i : {0, 1, 3, 4}) EXPECT_EQ(mixer.GroupGain(i), 1.f) << i;
}

TEST(AudioMixer, UnknownOrNonFiniteParametersAreRejectedWithAnError) {
  AudioSystem system;
  AudioMixer mixer = system.Mixer();
  LogCapture log;
  EXPECT_FALSE(mixer.SetFloat("Master Volume", 0.f));
  float db = 7;
  // Names are matched by case, so this lookup fails and must leave `db` at its 7.
  EXPECT_FALSE(mixer.GetFloat("music volume", db));
  EXPECT_EQ(db, 7.f);
  EXPECT_FALSE(mixer.SetFloat("Music Volume", NAN));
  EXPECT_FALSE(AudioMixer().SetFloat("Music Volume", 0.f));
  EXPECT_EQ(log.Count(LogLevel::Error), 4u);
  ASSERT_TRUE(mixer.GetFloat("Music Volume", db));
  EXPECT_EQ(db, 0.f);
}

TEST(AudioMixer, DecibelsMapToGainWithSilenceAtMinus70AndBelow) {
  struct Case {
    float db, gain;
  };
  for (Case c : {Case{0.f, 1.f}, Case{-20.f, 0.1f}, Case{-40.f, 0.01f}, Case{20.f, 10.f}, Case{-70.f, 0.f},
                 Case{-80.f, 0.f}, Case{-1000.f, 0.f}}) {
    // The tolerance grows with gains above 1, since a float's rounding error does too. At -70 dB
    // the plain formula would give about 0.0003, well outside the tolerance, so the zero is a real
    // cut-off.
    EXPECT_NEAR(AudioMixer::DecibelsToGain(c.db), c.gain, 1e-6f * std::max(1.f, c.gain)) << c.db << " dB";
  }
  EXPECT_GT(AudioMixer::DecibelsToGain(-69.9f), 0.f);
}

}  // namespace
}  // namespace procession
