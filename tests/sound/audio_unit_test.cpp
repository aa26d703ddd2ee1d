/*
 * Drives sound players through a stepped engine and checks what they do to their audio source,
 * their fades and their place in the center's pool. A test gets a player from the center, lets
 * time pass in fixed steps, then reads the player, its source and the count of idle players. Timed
 * checks sample shortly before an expected moment and shortly after it, which allows for the
 * length of a step. Parameterised suites repeat one scenario over pitches, delays and start
 * positions. Two tests record the mix to a WAV file instead and measure its samples, which shows
 * jumps that volume readings between steps would miss.
 */
#include "sound/audio_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/audio_fixtures.h"
#include "support/sound_fixture.h"

namespace procession {
namespace {

// Tests that must land just beside an event count in multiples of this step. The exact fade-out
// test further down relies on it being 1/1024 s, since 256 steps have to make 0.25 s.
constexpr double kStep = Engine::kFixedStep;

class AudioUnitTest : public testing::SoundFixture {};

TEST_F(AudioUnitTest, ConfigureSetsTheSourceFromTheDefinition) {
  auto d = Definition(1.f);
  d->volume = 0.6f;
  d->pitch = 1.5f;
  d->loop = true;
  d->spatialBlend = 0.25f;
  d->startTime = 0.5f;
  d->mixerGroup = AudioData::MixerGroup::Env;
  // The two volumes multiply: 0.6 from the definition times 0.5 from the call gives 0.3 on the
  // source. The start time becomes a sample position, 0.5 s at 48000 samples a second being 24000.
  AudioUnit* unit = center->Play(d, 0.5f);
  ASSERT_TRUE(unit);
  AudioSource* s = unit->Source();
  EXPECT_EQ(s->Clip(), d->clips[0]);
  EXPECT_FLOAT_EQ(s->Volume(), 0.3f);
  EXPECT_FLOAT_EQ(unit->Volume(), 0.3f) << "reads the product";
  EXPECT_EQ(s->Pitch(), 1.5f);
  EXPECT_TRUE(s->Loop());
  EXPECT_EQ(s->SpatialBlend(), 0.25f);
  EXPECT_EQ(s->TimeSamples(), 24000);
  EXPECT_EQ(s->OutputGroup(), center->envMixerGroup);
  EXPECT_TRUE(s->Enabled());
  EXPECT_TRUE(unit->IsPlaying());
}

// The multiplier belongs to the player and not to one play: 2 times the definition's 1.5 gives 3
// on the source, and the same 3 comes back when the player is used again. Code that reuses a
// player has to set the multiplier itself if it wants another one.
TEST_F(AudioUnitTest, PitchMultiplierKeepsItsValueAcrossPlays) {
  auto d = Definition(0.05f);
  d->pitch = 1.5f;
  AudioUnit* unit = center->Play(d);
  unit->SetPitch(2.f);
  EXPECT_EQ(unit->Pitch(), 2.f);
  EXPECT_EQ(unit->Source()->Pitch(), 3.f);
  unit->Stop();
  AudioUnit* again = center->Play(d);
  // Without a fade-out, Stop frees the player at once, so the next Play has to hand out the same
  // one. With a different player the pitch check below would prove nothing.
  ASSERT_EQ(again, unit);
  EXPECT_EQ(again->Source()->Pitch(), 3.f);
}

TEST_F(AudioUnitTest, EachMixerGroupRoutesToItsCenterField) {
  struct Case {
    AudioData::MixerGroup group;
    const char* mixerGroup;
  };
  for (Case c : {Case{AudioData::MixerGroup::SoundFX, "Sound FX"}, Case{AudioData::MixerGroup::Music, "Music"},
                 Case{AudioData::MixerGroup::UI, "UI"}, Case{AudioData::MixerGroup::Env, "Env"},
                 Case{AudioData::MixerGroup::OverlayMusic, "Overlay Music"}}) {
    auto d = Definition(0.05f);
    d->mixerGroup = c.group;
    EXPECT_EQ(center->Play(d)->Source()->OutputGroup().Name(), c.mixerGroup);
  }
  auto d = Definition(0.05f);
  d->mixerGroup = AudioData::MixerGroup::Music;
  AudioUnit* unit = center->Play(d);
  // The value 9 matches none of the groups above. Routing through Music first gives the source a
  // group that can be seen to survive.
  d->mixerGroup = static_cast<AudioData::MixerGroup>(9);
  unit->SetAudioData(d);
  EXPECT_EQ(unit->Source()->OutputGroup().Name(), "Music") << "an unknown group keeps the routing";
}

// The random start overrides the fixed one: with 0.05 s in force each start would be sample 2400
// and the set would hold one value. The clip has 4800 samples, so 4800 itself is already past its
// end. The seed makes the draws repeatable.
TEST_F(AudioUnitTest, RandomStartPositionFallsInsideTheClip) {
  auto d = Definition(0.1f);
  d->randomStartPos = true;
  d->startTime = 0.05f;
  engine.RandomGen().Seed(3);
  std::set<int64_t> starts;
  for (int i = 0; i < 20; ++i) {
    AudioUnit* unit = center->GetIdleAudioUnit();
    // SetAudioData alone picks the start position, so the player need not be started.
    unit->SetAudioData(d);
    const int64_t start = unit->Source()->TimeSamples();
    ASSERT_GE(start, 0);
    ASSERT_LT(start, 4800);
    starts.insert(start);
  }
  // Draws may repeat a sample by chance, so more than 15 distinct starts are asked for, not 20.
  EXPECT_GT(starts.size(), 15u);
}

// The end times follow from the 0.1 s clip. A start at 0.06 s leaves 0.04 s forwards, 0.02 s at
// double pitch and 0.06 s backwards, and a delay of 0.25 s comes on top. A start of 0 played
// backwards counts as the whole clip, hence 0.05 s at pitch -2.
struct FinishCase {
  const char* label;
  float pitch;
  float delay;
  double busyUntil;  // the player is still playing just before this
  float startTime = 0;
};

class AudioUnitFinish : public AudioUnitTest, public ::testing::WithParamInterface<FinishCase> {};

// A 0.1 s clip: the player frees after the delay plus the clip left from the start position, in the
// direction of play, over the magnitude of the pitch.
TEST_P(AudioUnitFinish, FreesThePlayerWhenTheSoundHasPlayedWhole) {
  const FinishCase& c = GetParam();
  auto d = Definition(0.1f);
  d->pitch = c.pitch;
  d->delay = Vec2(c.delay, c.delay);
  d->startTime = c.startTime;
  AudioUnit* unit = center->Play(d);
  // The first check falls two steps before the expected end and the second one step after it, so
  // rounding may move the finish by about a step but not by more.
  Run(c.busyUntil - 2 * kStep);
  EXPECT_EQ(center->IdleCount(), 0u);
  EXPECT_TRUE(unit->IsPlaying());
  Run(3 * kStep);
  EXPECT_EQ(center->IdleCount(), 1u);
  EXPECT_FALSE(unit->IsPlaying());
  EXPECT_EQ(unit->Owner().Parent(), center->idleArea.Get());
}

INSTANTIATE_TEST_SUITE_P(Pitch, AudioUnitFinish,
                         ::testing::Values(FinishCase{"double", 2.f, 0, 0.05}, FinishCase{"half", 0.5f, 0, 0.2},
                                           FinishCase{"one", 1.f, 0, 0.1}, FinishCase{"backwards", -2.f, 0, 0.05},
                                           FinishCase{"delayed", 1.f, 0.25f, 0.35},
                                           FinishCase{"lateStart", 1.f, 0, 0.04, 0.06f},
                                           FinishCase{"lateStartDouble", 2.f, 0, 0.02, 0.06f},
                                           FinishCase{"lateStartBackwards", -1.f, 0, 0.06, 0.06f},
                                           FinishCase{"lateStartDelayed", 1.f, 0.25f, 0.29, 0.06f}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(AudioUnitTest, RandomStartFreesThePlayerWhenTheRestOfTheClipHasPlayed) {
  auto d = Definition(1.f);
  d->randomStartPos = true;
  engine.RandomGen().Seed(5);
  AudioUnit* unit = center->Play(d);
  // The start is drawn during Play, so the time left is read back from the source.
  const double left = 1.0 - unit->Source()->Time();
  // These bounds keep the draw away from both ends. With a start near zero the test would pass
  // even if the player waited for the whole clip, and with one near the end there would be little
  // left to observe.
  ASSERT_GT(left, 0.1);
  ASSERT_LT(left, 0.9);
  Run(left - 2 * kStep);
  EXPECT_TRUE(unit->IsPlaying());
  EXPECT_EQ(center->IdleCount(), 0u);
  Run(3 * kStep);
  EXPECT_EQ(center->IdleCount(), 1u);
}

// At pitch 0 the clip never advances and its length over the pitch gives no finish time, so the
// player stays busy until Stop. The run of one second is ten times the clip's length.
TEST_F(AudioUnitTest, ZeroPitchHoldsUntilStopped) {
  auto d = Definition(0.1f);
  d->pitch = 0;
  AudioUnit* unit = center->Play(d);
  Run(1.0);
  EXPECT_TRUE(unit->IsPlaying());
  EXPECT_EQ(center->IdleCount(), 0u);
  unit->Stop();
  EXPECT_EQ(center->IdleCount(), 1u);
}

TEST_F(AudioUnitTest, LoopingSoundPlaysUntilStopped) {
  auto d = Definition(0.05f);
  d->loop = true;
  AudioUnit* unit = center->Play(d);
  // Half a second covers ten passes of the clip, so a finish timed from a single pass would show.
  Run(0.5);
  EXPECT_TRUE(unit->IsPlaying());
  unit->Stop();
  EXPECT_FALSE(unit->IsPlaying());
  EXPECT_FALSE(unit->Source()->Enabled());
  EXPECT_TRUE(unit->Owner().ActiveSelf()) << "idle players stay active";
}

struct FadeInCase {
  const char* label;
  float delay;
  std::vector<std::pair<double, float>> factors;  // (seconds after the start, fade factor then)
};

class AudioUnitFadeIn : public AudioUnitTest, public ::testing::WithParamInterface<FadeInCase> {};

// A 0.5 s fade-in: silent at the start, rising with the time the sound has been heard, exactly full
// once the fade is over.
TEST_P(AudioUnitFadeIn, RisesFromSilenceWithTheAudibleTimeToExactlyFull) {
  const FadeInCase& c = GetParam();
  auto d = Definition(5.f);
  d->fade = Vec2(0.5f, 0);
  d->delay = Vec2(c.delay, c.delay);
  AudioUnit* unit = center->Play(d, 0.8f);
  double now = 0;
  // Times count from the start, so each run covers only the gap to the next one. The entry at 0
  // reads the volume right after Play. With the delay of 1 s, the entry at 1.25 s has heard 0.25 s
  // of a 0.5 s fade: factor 0.5, volume 0.4.
  for (auto [at, factor] : c.factors) {
    Run(at - now);
    now = at;
    EXPECT_FLOAT_EQ(unit->Volume(), 0.8f * factor) << "at " << at << " s";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Delay, AudioUnitFadeIn,
    ::testing::Values(
        FadeInCase{"none", 0, {{0, 0.f}, {kStep, static_cast<float>(kStep / 0.5)}, {0.25, 0.5f}, {0.75, 1.f}}},
        FadeInCase{"oneSecond", 1.f, {{0, 0.f}, {1.0, 0.f}, {1.25, 0.5f}, {1.75, 1.f}}}),
    [](const auto& param) { return std::string(param.param.label); });

// The mix itself: the first 10 ms of a faded-in tone stay far below its steady level.
TEST_F(AudioUnitTest, FadedInToneRisesFromSilenceInTheRecording) {
  testing::ScratchDir dir;
  const std::string wav = dir.File("fade.wav");
  // The output is closed and opened again with a file path, so that the recording begins with this
  // test's own sound.
  audio.CloseOutput();
  ASSERT_TRUE(audio.OpenNullOutput(engine, wav));
  std::vector<float> tone(kRate);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(2 * 3.14159265f * 440.f * i / kRate);
  auto d = std::make_shared<AudioData>();
  d->clips = {AudioClip::FromSamples("Tone 01", 1, kRate, tone)};
  d->fade = Vec2(0.5f, 0);
  // Queued, the sound starts inside the step, after the players' updates and before the mix.
  center->PlayQueued(Vec3(), d, 1.f);
  Run(0.7);
  // Closed before reading, since the reader compares the sizes in the header with the size of the
  // file.
  audio.CloseOutput();
  const testing::WavContent content = testing::ReadWav16(wav);
  ASSERT_EQ(content.channels, 2);
  // Finds the peak of both channels between two times. The frame number is cut to a whole number
  // before it is doubled, so the range begins on a frame boundary and not in the middle of a
  // stereo pair.
  auto peak = [&](double from, double to) {
    int p = 0;
    for (size_t i = static_cast<size_t>(from * content.rate) * 2; i < static_cast<size_t>(to * content.rate) * 2; ++i)
      p = std::max(p, std::abs(static_cast<int>(content.samples[i])));
    return p;
  };
  ASSERT_GE(content.samples.size(), static_cast<size_t>(0.7 * content.rate) * 2);
  // By 0.6 s the fade is over, so this window holds the steady level. In the first 10 ms the fade
  // factor reaches at most 0.02, well under the twentieth allowed, while a tone started at full
  // gain would exceed it.
  const int steady = peak(0.6, 0.7);
  ASSERT_GT(steady, 10000);
  EXPECT_LT(peak(0, 0.01), steady / 20) << "no step at the start";
}

TEST_F(AudioUnitTest, StopWithFadeOutKeepsPlayingWhileTheVolumeFalls) {
  auto d = Definition(5.f);
  d->fade = Vec2(0, 1.f);
  AudioUnit* unit = center->Play(d);
  Run(0.1);
  // Stop only begins the fade-out here, and the player goes idle when that has run its full
  // second. Half a second in, the factor is 0.5; the tolerance of 0.002 is about two steps of the
  // fade.
  unit->Stop();
  EXPECT_TRUE(unit->IsPlaying());
  Run(0.5);
  EXPECT_TRUE(unit->IsPlaying());
  EXPECT_NEAR(unit->Volume(), 0.5f, 0.002f);
  Run(0.5);
  EXPECT_FALSE(unit->IsPlaying());
  EXPECT_EQ(center->IdleCount(), 1u);
}

// A fade cut short hands its factor over: the fade-out keeps its length and falls from where the fade-in
// had got to, a fade-in over a fade-out rises from where that had got to, and a second Stop goes on
// with the fade-out under way.
TEST_F(AudioUnitTest, EachFadeStartsFromTheFactorTheOtherHadReached) {
  auto d = Definition(10.f);
  d->fade = Vec2(1.f, 1.f);
  AudioUnit* unit = center->Play(d, 0.8f);
  struct Step {
    double run;
    void (AudioUnit::*then)();
    float factor;  // the fade factor after the run
  };
  // Each row runs, checks and then acts, so an action shows in the next row. Stop spreads the
  // factor 0.25 over a full second: after 0.5 s it is 0.25 * 0.5 = 0.125, and after 0.25 s more
  // 0.25 * 0.25 = 0.0625. Play then climbs at the fade-in's normal rate, 0.0625 + 0.5 = 0.5625,
  // and does not stretch the remainder over the whole length.
  for (const Step step : {Step{0.25, &AudioUnit::Stop, 0.25f}, Step{0.5, &AudioUnit::Stop, 0.125f},
                          Step{0.25, &AudioUnit::Play, 0.0625f}, Step{0.5, nullptr, 0.5625f}}) {
    Run(step.run);
    EXPECT_NEAR(unit->Volume(), 0.8f * step.factor, 1e-5f) << "after " << step.run << " s";
    if (step.then) (unit->*step.then)();
  }
  // Another 0.5 s would carry 0.5625 past one, so the factor has to be capped at full.
  Run(0.5);
  EXPECT_FLOAT_EQ(unit->Volume(), 0.8f) << "the fade-in still ends exactly full";
}

// The recording of a constant clip is the gain itself: across a Stop during the fade-in and a Play
// during the fade-out it never moves faster than the fades' own slope of one per second.
TEST_F(AudioUnitTest, CrossedFadesNeverStepInTheRecording) {
  testing::ScratchDir dir;
  const std::string wav = dir.File("crossed.wav");
  audio.CloseOutput();
  ASSERT_TRUE(audio.OpenNullOutput(engine, wav));
  auto d = Definition(5.f);
  d->fade = Vec2(1.f, 1.f);
  AudioUnit* unit = center->Play(d);
  // The factor rises to 0.3, falls to 0.3 * 0.6 = 0.18 in the next 0.4 s, climbs to full in
  // another 0.82 s, and then has more than the second it needs to fade out.
  Run(0.3);
  unit->Stop();
  Run(0.4);
  unit->Play();
  Run(1.2);
  unit->Stop();
  Run(1.2);
  audio.CloseOutput();
  const testing::WavContent content = testing::ReadWav16(wav);
  ASSERT_EQ(content.channels, 2);
  ASSERT_GE(content.samples.size(), static_cast<size_t>(3 * content.rate) * 2);
  int largestStep = 0, loudest = 0;
  // Starting at the second frame and moving by two compares samples of one channel with each
  // other, never left with right.
  for (size_t i = 2; i < content.samples.size(); i += 2) {
    largestStep = std::max(largestStep, std::abs(content.samples[i] - content.samples[i - 2]));
    loudest = std::max(loudest, static_cast<int>(content.samples[i]));
  }
  // The clip's level of 0.5 is reached in one second, so at 48000 frames a second a fade moves
  // about 0.34 units a frame. Rounded up, with one unit more for sample rounding, neighbours may
  // differ by 2. A jump from factor 0.3 to full would be thousands of units.
  const double slope = 0.5 * 32767 / content.rate;  // full scale units per frame
  EXPECT_GT(loudest, 16000) << "the second fade-in reaches full";
  EXPECT_LE(largestStep, static_cast<int>(std::ceil(slope)) + 1);
  EXPECT_EQ(content.samples.back(), 0) << "faded out to silence";
}

TEST_F(AudioUnitTest, StopWithoutFadeOutStopsAtOnce) {
  AudioUnit* unit = center->Play(Definition(5.f));
  Run(0.1);
  unit->Stop();
  EXPECT_FALSE(unit->IsPlaying());
  EXPECT_EQ(center->IdleCount(), 1u);
}

// The real length is the clip's length over the magnitude of the pitch: 2 s at pitch 2 last 1 s,
// and 1 s at pitch 0.5 lasts 2 s.
struct EndFadeCase {
  const char* label;
  float pitch;
  float clipSeconds;
  double heardFor;  // the sound's real length
};

class AudioUnitEndFade : public AudioUnitTest, public ::testing::WithParamInterface<EndFadeCase> {};

// A 0.4 s fade-out begins when that much real time is left and ends with the sound.
TEST_P(AudioUnitEndFade, BeginsWhenTheFadeOutLengthOfRealTimeIsLeft) {
  const EndFadeCase& c = GetParam();
  auto d = Definition(c.clipSeconds);
  d->pitch = c.pitch;
  d->fade = Vec2(0, 0.4f);
  AudioUnit* unit = center->Play(d);
  // The fade is due 0.4 s before the end, so this check comes 0.05 s ahead of it. The next has
  // 0.05 s left, a factor near 0.05 / 0.4 = 0.125, and the last is 0.05 s past the end.
  Run(c.heardFor - 0.45);
  EXPECT_TRUE(unit->IsPlaying());
  EXPECT_EQ(unit->Volume(), 1.f) << "full until the fade-out is due";
  Run(0.4);
  EXPECT_TRUE(unit->IsPlaying());
  EXPECT_GT(unit->Volume(), 0.f);
  EXPECT_LT(unit->Volume(), 0.25f) << "nearly faded out as the sound ends";
  Run(0.1);
  EXPECT_FALSE(unit->IsPlaying());
  EXPECT_EQ(center->IdleCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Pitch, AudioUnitEndFade,
                         ::testing::Values(EndFadeCase{"double", 2.f, 2.f, 1.0}, EndFadeCase{"half", 0.5f, 1.f, 2.0},
                                           EndFadeCase{"backwards", -1.f, 2.f, 2.0}),
                         [](const auto& param) { return std::string(param.param.label); });

// Clip lengths and steps that are sums of powers of two make the real time left land exactly on the
// fade-out length: the fade begins on that step, not one later.
TEST_F(AudioUnitTest, FadeOutBeginsOnTheStepThatLeavesExactlyItsLength) {
  auto d = Definition(0.5f);
  d->fade = Vec2(0, 0.25f);
  AudioUnit* unit = center->Play(d);
  // Here the number of steps matters: 256 of 1/1024 s are exactly 0.25 s. The volume is still 1 on
  // that step, and the next one lowers it by 1/1024 over 0.25, which is 1/256. These values are
  // exact in binary, hence the comparisons without a tolerance.
  for (int i = 0; i < 256; ++i) engine.Step(kStep);
  ASSERT_EQ(unit->Source()->Time(), 0.25f) << "exactly the fade-out's length is left";
  EXPECT_EQ(unit->Volume(), 1.f);
  engine.Step(kStep);
  EXPECT_EQ(unit->Volume(), 1.f - 1.f / 256) << "the fade-out has taken its first step";
}

// A 0.2 s fade on a 0.5 s clip starts at 0.3 s. The volume is still full at 0.25 s, and at 0.4 s
// the fade is half over, so the bounds lie around 0.5.
TEST_F(AudioUnitTest, NearTheEndOfTheClipTheFadeOutBegins) {
  auto d = Definition(0.5f);
  d->fade = Vec2(0, 0.2f);
  AudioUnit* unit = center->Play(d);
  Run(0.25);
  EXPECT_FLOAT_EQ(unit->Volume(), 1.f);
  Run(0.15);
  EXPECT_LT(unit->Volume(), 0.6f);
  EXPECT_GT(unit->Volume(), 0.3f);
}

TEST_F(AudioUnitTest, FollowsItsTargetWhilePlayingAndForgetsItWhenFinished) {
  auto& mover = engine.CreateObject("mover");
  AudioUnit* unit = center->Play(Definition(0.2f));
  unit->SetTarget(&mover);
  unit->id = 7;
  mover.SetPosition(Vec3(3, 4, 0));
  Run(kStep);
  EXPECT_EQ(unit->Position(), Vec3(3, 4, 0));
  Run(0.3);
  // Target and id describe one play. Clearing both at the finish keeps the next user of the player
  // from inheriting them.
  EXPECT_EQ(unit->Target(), nullptr);
  EXPECT_EQ(unit->id, -1);
}

TEST_F(AudioUnitTest, PlayingPlayersSitUnderThePlayingAreaKeepingTheirPlace) {
  AudioUnit* unit = center->Play(Vec3(5, 6, 0), Definition(0.1f), 1.f);
  EXPECT_EQ(unit->Owner().Parent(), center->playingArea.Get());
  EXPECT_EQ(unit->Position(), Vec3(5, 6, 0));
}

TEST_F(AudioUnitTest, StopAfterTheSoundEndedQueuesThePlayerOnce) {
  AudioUnit* unit = center->Play(Definition(0.05f));
  Run(0.1);
  ASSERT_EQ(center->IdleCount(), 1u);
  unit->Stop();  // the caller stops a player that has already finished
  EXPECT_EQ(center->IdleCount(), 1u);
  // Two plays in a row draw on the queue. Had the late Stop queued the player again, both could
  // receive the same one.
  AudioUnit* first = center->Play(Definition(1.f));
  AudioUnit* second = center->Play(Definition(1.f));
  EXPECT_NE(first, second) << "one player is never handed out twice";
}

TEST_F(AudioUnitTest, RestartingAPlayingPlayerIsNotCutByTheEarlierFinish) {
  AudioUnit* unit = center->Play(Definition(0.2f));
  Run(0.15);
  unit->Play();
  Run(0.1);
  EXPECT_TRUE(unit->IsPlaying());
  EXPECT_EQ(center->IdleCount(), 0u);
  Run(0.15);
  EXPECT_FALSE(unit->IsPlaying());
}

TEST_F(AudioUnitTest, StartWithoutADefinitionDoesNothing) {
  AudioUnit* unit = center->GetIdleAudioUnit();
  unit->Play();
  EXPECT_FALSE(unit->IsPlaying());
  EXPECT_EQ(unit->Volume(), 1.f) << "reads the untouched source's volume";
  // A player without a definition has to get through an update as well.
  Run(kStep);
}

// Ways a caller can be left holding the record of a destroyed player.
struct LostPlayerCase {
  const char* label;
  bool sceneLoad;  // false: finished without recycling, which destroys the player
};

class AudioUnitLost : public AudioUnitTest, public ::testing::WithParamInterface<LostPlayerCase> {
 protected:
  // Returns a record that outlives its player, which is lost in the way the parameter asks for.
  // The record is taken first, while the player still exists.
  Record<AudioUnit> Lose() {
    if (!GetParam().sceneLoad) {
      center->enableRecycle = false;
      auto record = center->Play(Definition(0.05f))->RecordOf<AudioUnit>();
      Run(0.1);
      return record;
    }
    // Taken but not yet started, a player sits in the scene, and a scene load destroys it.
    auto record = center->GetIdleAudioUnit()->RecordOf<AudioUnit>();
    engine.RegisterScene("empty", [](Engine&) {});
    engine.LoadScene("empty");
    // A step runs before the return, because the caller requires the player to be destroyed
    // already.
    Run(kStep);
    return record;
  }
};

TEST_P(AudioUnitLost, EveryOperationOnTheRecordIsSafeAndDoesNothing) {
  Record<AudioUnit> unit = Lose();
  ASSERT_TRUE(unit->IsDestroyed());
  auto faded = Definition(1.f);
  faded->fade = Vec2(0.2f, 0.2f);
  // One round has no fades and one has both, since Play and Stop act differently when there is a
  // fade to run.
  for (const auto& d : {Definition(1.f), faded}) {
    unit->SetAudioData(d);
    unit->SetVolume(0.5f);
    unit->SetPitch(2.f);
    unit->SetPosition(Vec3(1, 2, 3));
    unit->SetTarget(&engine.CreateObject("mover"));
    unit->id = 3;
    unit->Play();
    EXPECT_FALSE(unit->IsPlaying());
    unit->Stop();
    unit->SetIsPlaying(false);
    unit->OnAudioFinishPlaying();
    // Long enough for a 0.2 s fade, had one been started, to end and try to free the player.
    Run(0.3);
  }
  // Nothing set in the loop remains: the volume reads 0 and not 0.5, the position is the origin
  // and the id is -1, not 3.
  EXPECT_FALSE(unit->IsPlaying());
  EXPECT_EQ(unit->Volume(), 0.f);
  EXPECT_EQ(unit->Position(), Vec3());
  EXPECT_EQ(unit->id, -1);
  EXPECT_EQ(center->IdleCount(), 0u) << "a destroyed player is never queued";
  AudioUnit* fresh = center->Play(Definition(1.f));
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, unit.get());
  EXPECT_TRUE(fresh->IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Lost, AudioUnitLost,
                         ::testing::Values(LostPlayerCase{"finishedWithoutRecycle", false},
                                           LostPlayerCase{"takenBeforeASceneLoad", true}),
                         [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace procession
