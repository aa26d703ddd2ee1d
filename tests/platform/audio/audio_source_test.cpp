/*
 * Checks the audio source component through a running engine: play, stop, pitch, delay, loop,
 * seeking, copying and streaming. Engine steps drive a null output that mixes a fixed number of
 * frames, so playback positions can be compared exactly without a sound device. Positions are in
 * clip frames, and a stopped source without a set time reads 0. Two tests build their own engine,
 * one to limit the voices and one to leave the output closed.
 */
#include <gtest/gtest.h>

#include "platform/audio/audio.h"
#include "support/audio_fixtures.h"

namespace procession {
namespace {

constexpr int kRate = 48000;

std::shared_ptr<AudioClip> Tone(float seconds, float value = 0.5f) {
  return AudioClip::FromSamples("tone", 1, kRate, std::vector<float>(static_cast<size_t>(seconds * kRate), value));
}

// Every step of 10 ms mixes exactly 480 frames on the null output.
class AudioSourceTest : public ::testing::Test {
 protected:
  // The engine is declared before the audio system, so it already exists when the output is
  // attached and is destroyed after it.
  AudioSourceTest() { audio.OpenNullOutput(engine); }
  AudioSource& MakeSource(std::shared_ptr<AudioClip> clip) {
    auto& s = engine.CreateObject("speaker").AddComponent<AudioSource>();
    s.SetClip(std::move(clip));
    return s;
  }
  void Run(double seconds) { engine.Run(seconds, 0.01); }

  Engine engine;
  AudioSystem audio;
};

TEST_F(AudioSourceTest, PlaysForTheClipsLengthThenStopsByItself) {
  auto& s = MakeSource(Tone(0.1f));
  s.Play();
  EXPECT_TRUE(s.IsPlaying());
  Run(0.05);
  EXPECT_TRUE(s.IsPlaying());
  // 0.05 s is five steps of 480 frames, which makes 2400. The clip has 4800, so the next 0.06 s
  // run past its end.
  EXPECT_EQ(s.TimeSamples(), 2400);
  EXPECT_FLOAT_EQ(s.Time(), 0.05f);
  Run(0.06);
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_EQ(s.TimeSamples(), 0);
}

TEST_F(AudioSourceTest, PitchScalesHowLongTheClipPlays) {
  struct Case {
    float pitch;
    double stillPlayingAt, endedBy;
  };
  // The clip lasts 0.1 s divided by the size of the pitch: 0.05 s at 2, 0.2 s at 0.5 and 0.1 s at
  // -1. Each pair of times lies one step of 10 ms either side of that.
  for (Case c : {Case{2.f, 0.04, 0.06}, Case{0.5f, 0.19, 0.21}, Case{-1.f, 0.09, 0.11}}) {
    SCOPED_TRACE(c.pitch);
    auto& s = MakeSource(Tone(0.1f));
    s.SetPitch(c.pitch);
    s.Play();
    Run(c.stillPlayingAt);
    EXPECT_TRUE(s.IsPlaying());
    Run(c.endedBy - c.stillPlayingAt);
    EXPECT_FALSE(s.IsPlaying());
  }
}

TEST_F(AudioSourceTest, BackwardsFromTheTopStartsAtTheEnd) {
  auto& s = MakeSource(Tone(0.1f));
  s.SetPitch(-1.f);
  s.Play();
  // Backwards from frame 0 there would be nothing left to play, so an unset position becomes the
  // last frame, 4799, as soon as Play is called.
  EXPECT_EQ(s.TimeSamples(), 4799);
  Run(0.03);
  EXPECT_EQ(s.TimeSamples(), 4799 - 1440);
}

TEST_F(AudioSourceTest, ZeroPitchHoldsStillUntilStopped) {
  auto& s = MakeSource(Tone(0.1f));
  s.SetTimeSamples(1000);
  s.SetPitch(0.f);
  s.Play();
  Run(0.5);
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_EQ(s.TimeSamples(), 1000);
}

TEST_F(AudioSourceTest, DelayHoldsThePositionThenPlays) {
  auto& s = MakeSource(Tone(0.1f));
  s.Play(0.02f);
  Run(0.01);
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_EQ(s.TimeSamples(), 0);
  Run(0.02);
  // The delay of 0.02 s is 960 frames. After 0.03 s in total, 1440 frames have been mixed, so the
  // clip has advanced by the remaining 480.
  EXPECT_EQ(s.TimeSamples(), 480);
}

TEST_F(AudioSourceTest, LoopingWrapsAndNeverEnds) {
  auto& s = MakeSource(Tone(0.1f));
  s.SetLoop(true);
  s.Play();
  Run(0.25);
  EXPECT_TRUE(s.IsPlaying());
  // 0.25 s is 12000 frames: two full passes of 4800 and 2400 into the third.
  EXPECT_EQ(s.TimeSamples(), 2400);
}

TEST_F(AudioSourceTest, TimeSetWhileStoppedIsWhereTheNextPlayStarts) {
  auto& s = MakeSource(Tone(0.1f));
  s.SetTime(0.025f);
  EXPECT_EQ(s.TimeSamples(), 1200);
  s.Play();
  Run(0.01);
  EXPECT_EQ(s.TimeSamples(), 1680);
  s.Stop();
  EXPECT_FALSE(s.IsPlaying());
  // Stopping goes back to the top of the clip, not to the 1200 set before the play.
  EXPECT_EQ(s.TimeSamples(), 0);
  s.SetTimeSamples(999999);
  EXPECT_EQ(s.TimeSamples(), 4799) << "clamped to the last frame";
}

TEST_F(AudioSourceTest, AbsurdAuthoredTimesAreBoundedBeforeTheyBecomeFrames) {
  auto& s = MakeSource(Tone(0.1f));
  // 1e30 s is far more frames than a 64-bit integer can hold, and the larger value overflows a
  // float once multiplied by the rate. Converting such a number to an integer is undefined in C++,
  // so the limit has to be applied while it is still floating point.
  for (float seconds : {1e30f, 3.4e38f}) {
    s.SetTime(seconds);
    EXPECT_EQ(s.TimeSamples(), 4799);
  }
  s.SetTime(-1e30f);
  EXPECT_EQ(s.TimeSamples(), 0);
  s.Play(3.4e38f);
  Run(0.05);
  EXPECT_TRUE(s.IsPlaying()) << "still waiting out its delay";
  EXPECT_EQ(s.TimeSamples(), 0);
}

TEST_F(AudioSourceTest, TimeSetWhilePlayingJumps) {
  auto& s = MakeSource(Tone(0.1f));
  s.Play();
  Run(0.01);
  s.SetTimeSamples(3000);
  // The new position must be readable at once, before any step has mixed it; the next step then
  // counts on from there to 3480.
  EXPECT_EQ(s.TimeSamples(), 3000);
  Run(0.01);
  EXPECT_EQ(s.TimeSamples(), 3480);
}

TEST_F(AudioSourceTest, DisablingOrDeactivatingStops) {
  auto& a = MakeSource(Tone(1.f));
  auto& b = MakeSource(Tone(1.f));
  a.Play();
  b.Play();
  // One source is switched off itself and the other through the object that owns it; both ways
  // must end the sound.
  a.SetEnabled(false);
  b.Owner().SetActive(false);
  EXPECT_FALSE(a.IsPlaying());
  EXPECT_FALSE(b.IsPlaying());
}

TEST_F(AudioSourceTest, PlayNeedsAnActiveEnabledSourceAndAClip) {
  auto& disabled = MakeSource(Tone(0.1f));
  disabled.SetEnabled(false);
  auto& empty = MakeSource(nullptr);
  LogCapture log;
  disabled.Play();
  empty.Play();
  EXPECT_FALSE(disabled.IsPlaying());
  EXPECT_FALSE(empty.IsPlaying());
  EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
  // The warning names the object, so that a silent source can be found from the log.
  EXPECT_TRUE(log.Contains("speaker"));
}

TEST_F(AudioSourceTest, ChangingTheClipStops) {
  auto& s = MakeSource(Tone(1.f));
  s.Play();
  // The new clip has the same content but is another object, and that is enough to stop the
  // playback.
  s.SetClip(Tone(1.f));
  EXPECT_FALSE(s.IsPlaying());
}

TEST_F(AudioSourceTest, VolumeIsClampedAndANonFinitePitchIsRefused) {
  auto& s = MakeSource(Tone(0.1f));
  s.SetVolume(1.5f);
  EXPECT_EQ(s.Volume(), 1.f);
  s.SetVolume(-0.5f);
  EXPECT_EQ(s.Volume(), 0.f);
  s.SetVolume(0.25f);
  EXPECT_EQ(s.Volume(), 0.25f);
  s.SetPitch(-0.75f);
  // The capture begins after the valid pitch was set, so the single warning belongs to the NaN.
  // The refused value leaves -0.75 in place.
  LogCapture log;
  s.SetPitch(NAN);
  EXPECT_EQ(s.Pitch(), -0.75f);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
}

TEST_F(AudioSourceTest, CopyTakesTheSettingsButNotThePlayback) {
  auto& s = MakeSource(Tone(0.1f));
  s.SetVolume(0.3f);
  s.SetPitch(1.5f);
  s.SetLoop(true);
  s.SetSpatialBlend(0.7f);
  s.SetOutputGroup(audio.Mixer().FindGroup("UI"));
  s.Play();
  auto& copy = *engine.Instantiate(s.Owner()).GetComponent<AudioSource>();
  // The two sources share one clip object; its samples are not duplicated.
  EXPECT_EQ(copy.Clip(), s.Clip());
  EXPECT_EQ(copy.Volume(), 0.3f);
  EXPECT_EQ(copy.Pitch(), 1.5f);
  EXPECT_TRUE(copy.Loop());
  EXPECT_EQ(copy.SpatialBlend(), 0.7f);
  EXPECT_EQ(copy.OutputGroup().Name(), "UI");
  EXPECT_FALSE(copy.IsPlaying());
  copy.Play();
  Run(0.01);
  EXPECT_TRUE(copy.IsPlaying());
  // Both play at the same time, so starting the copy must not take over the original's voice.
  EXPECT_TRUE(s.IsPlaying());
}

TEST(AudioSourceVoices, DestroyedSourceGivesItsVoiceBack) {
  Engine engine;
  // With a single voice in the system, the second source can play without a warning only if the
  // first one's voice has come back.
  AudioSystem audio(AudioSettings{.voices = 1});
  audio.OpenNullOutput(engine);
  auto& first = engine.CreateObject("a");
  first.AddComponent<AudioSource>().SetClip(Tone(0.1f));
  first.GetComponent<AudioSource>()->Play();
  engine.Destroy(first);
  engine.Step(0.01);
  LogCapture log;
  auto& second = engine.CreateObject("b").AddComponent<AudioSource>();
  second.SetClip(Tone(0.1f));
  second.Play();
  EXPECT_TRUE(second.IsPlaying());
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
}

TEST(AudioSourceWithoutOutput, KeepsItsStateAndNeverAdvances) {
  Engine engine;
  AudioSystem audio;  // no output opened
  auto& s = engine.CreateObject("quiet").AddComponent<AudioSource>();
  s.SetClip(Tone(0.05f));
  s.SetVolume(0.5f);
  s.Play();
  // Four times the clip's length passes. Nothing mixes, so the position cannot move and the source
  // never reaches its end.
  engine.Run(0.2, 0.01);
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_EQ(s.TimeSamples(), 0);
  EXPECT_EQ(s.Volume(), 0.5f);
  s.Stop();
  EXPECT_FALSE(s.IsPlaying());
}

// A streaming clip plays at once without being decoded whole, keeping time as a decoded clip does;
// played backwards it is decoded whole, since a stream reads only forwards.
TEST_F(AudioSourceTest, AStreamingClipPlaysWithoutAWholeDecodeUnlessBackwards) {
  testing::ScratchDir dir;
  // Half a second of 16-bit mono, which is 24000 frames.
  const std::string path = dir.Write(
      "music.wav", testing::WavBytes(1, 1, kRate, 16, testing::Pcm16Bytes(std::vector<int16_t>(kRate / 2, 1000))));
  struct Case {
    float pitch;
    bool decodedWhole;
    int64_t at;  // the position after 0.2 s
  };
  for (Case c : {Case{1.f, false, 9600}, Case{-1.f, true, 24000 - 1 - 9600}}) {
    SCOPED_TRACE(c.pitch);
    // The clip is opened anew for each case, so a whole decode in one cannot make IsLoaded true in
    // another.
    auto clip = AudioClip::Open(path);
    ASSERT_TRUE(clip);
    clip->SetStreaming(true);
    auto& s = MakeSource(clip);
    s.SetPitch(c.pitch);
    s.Play();
    Run(0.2);
    EXPECT_TRUE(s.IsPlaying());
    EXPECT_EQ(s.TimeSamples(), c.at);
    EXPECT_EQ(clip->IsLoaded(), c.decodedWhole);
    // Together with the 0.2 s before, this makes 0.51 s, one step past the clip's half second.
    Run(0.31);
    EXPECT_FALSE(s.IsPlaying()) << "the clip ends by itself";
  }
}

}  // namespace
}  // namespace procession
