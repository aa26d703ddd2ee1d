// The two members that animate an audio source: the value rules (relative over multiplier over the
// plain value), the origin captured once, and the source found at creation only.
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "tween/tween_audio_pitch.h"
#include "tween/tween_audio_volume.h"

namespace procession {
namespace {

struct ValueCase {
  bool relative = false, multiplier = false;
  float expected;  // authored 0.5, value 0.25
};

// The accessors come in as member pointers, so one body checks volume and pitch alike.
template <class M>
void CheckValueRules(float (AudioSource::*read)() const, void (AudioSource::*write)(float)) {
  // From an authored 0.5 and a value of 0.25: plain gives 0.25, multiplier 0.5 * 0.25 = 0.125,
  // relative 0.5 + 0.25 = 0.75. With both flags set the sum is expected, which shows that relative
  // wins.
  const ValueCase cases[] = {
      {.expected = 0.25f},
      {.multiplier = true, .expected = 0.125f},
      {.relative = true, .expected = 0.75f},
      {.relative = true, .multiplier = true, .expected = 0.75f},
  };
  for (const auto& c : cases) {
    // A new engine for each case, so no origin captured under other flags carries over.
    Engine engine;
    SceneObject& o = engine.CreateObject("speaker");
    auto& source = o.AddComponent<AudioSource>();
    (source.*write)(0.5f);
    auto& tween = o.AddComponent<M>();
    tween.relative = c.relative;
    tween.multiplier = c.multiplier;
    tween.SetValue(0.25f);
    EXPECT_FLOAT_EQ((source.*read)(), c.expected) << c.relative << c.multiplier;
    (source.*write)(0.3f);
    // The source was just set to 0.3 by hand. A second capture would make the origin 0.3, so 0.5
    // shows that the first one is kept; the plain rule captures none and leaves 0.
    tween.SetValue(0.25f);
    EXPECT_FLOAT_EQ(tween.OriginValue(), (c.relative || c.multiplier) ? 0.5f : 0) << "captured once";
  }
}

TEST(TweenAudio, RelativeWinsOverMultiplierOverThePlainValue) {
  CheckValueRules<TweenAudioVolume>(&AudioSource::Volume, &AudioSource::SetVolume);
  CheckValueRules<TweenAudioPitch>(&AudioSource::Pitch, &AudioSource::SetPitch);
}

TEST(TweenAudio, MultiplierFadesTheAuthoredVolumeToSilence) {
  Engine engine;
  SceneObject& o = engine.CreateObject("music");
  auto& source = o.AddComponent<AudioSource>();
  source.SetVolume(0.8f);
  auto& fade = o.AddComponent<TweenAudioVolume>();
  fade.multiplier = true;
  fade.valueIn = 1;
  fade.valueOut = 0;
  fade.timeOut = 1;
  fade.easeOut = Ease::Linear;
  // Both are off so that the source outlives the end of Out and its last volume can be read.
  fade.destroyWhenOut = false;
  fade.disactiveWhenOut = false;
  fade.startState = true;
  engine.Step(0.125);
  EXPECT_FLOAT_EQ(source.Volume(), 0.8f) << "the start state writes the authored volume times 1";
  fade.Out();
  engine.Step(0.5);
  // Half of the linear second has passed, so the factor is 0.5 and the volume 0.8 * 0.5 = 0.4.
  EXPECT_NEAR(source.Volume(), 0.4f, 1e-5f);
  engine.Step(0.5);
  EXPECT_EQ(source.Volume(), 0);
}

TEST(TweenAudio, TheSourceIsFoundAtCreationOnly) {
  Engine engine;
  SceneObject& o = engine.CreateObject("late");
  auto& pitch = o.AddComponent<TweenAudioPitch>();
  auto& source = o.AddComponent<AudioSource>();
  pitch.SetValue(1.5f);
  EXPECT_EQ(source.Pitch(), 1) << "a source added after the member is never written";
}

}  // namespace
}  // namespace procession
