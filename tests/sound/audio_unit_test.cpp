#include "sound/audio_unit.h"

#include <gtest/gtest.h>

#include <set>

#include "support/sound_fixture.h"

namespace procession {
namespace {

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

TEST_F(AudioUnitTest, PitchMultiplierKeepsItsValueAcrossPlays) {
  auto d = Definition(0.05f);
  d->pitch = 1.5f;
  AudioUnit* unit = center->Play(d);
  unit->SetPitch(2.f);
  EXPECT_EQ(unit->Pitch(), 2.f);
  EXPECT_EQ(unit->Source()->Pitch(), 3.f);
  unit->Stop();
  AudioUnit* again = center->Play(d);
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
  d->mixerGroup = static_cast<AudioData::MixerGroup>(9);
  unit->SetAudioData(d);
  EXPECT_EQ(unit->Source()->OutputGroup().Name(), "Music") << "an unknown group keeps the routing";
}

TEST_F(AudioUnitTest, RandomStartPositionFallsInsideTheClip) {
  auto d = Definition(0.1f);
  d->randomStartPos = true;
  d->startTime = 0.05f;
  engine.RandomGen().Seed(3);
  std::set<int64_t> starts;
  for (int i = 0; i < 20; ++i) {
    AudioUnit* unit = center->GetIdleAudioUnit();
    unit->SetAudioData(d);
    const int64_t start = unit->Source()->TimeSamples();
    ASSERT_GE(start, 0);
    ASSERT_LT(start, 4800);
    starts.insert(start);
  }
  EXPECT_GT(starts.size(), 15u);
}

struct FinishCase {
  const char* label;
  float pitch;
  float delay;
  double busyUntil;  // the player is still playing just before this
};

class AudioUnitFinish : public AudioUnitTest, public ::testing::WithParamInterface<FinishCase> {};

// A 0.1 s clip: the player frees after the delay plus the length over the magnitude of the pitch.
TEST_P(AudioUnitFinish, FreesThePlayerWhenTheSoundHasPlayedWhole) {
  const FinishCase& c = GetParam();
  auto d = Definition(0.1f);
  d->pitch = c.pitch;
  d->delay = Vec2(c.delay, c.delay);
  AudioUnit* unit = center->Play(d);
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
                                           FinishCase{"delayed", 1.f, 0.25f, 0.35}),
                         [](const auto& param) { return std::string(param.param.label); });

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
  Run(0.5);
  EXPECT_TRUE(unit->IsPlaying());
  unit->Stop();
  EXPECT_FALSE(unit->IsPlaying());
  EXPECT_FALSE(unit->Source()->Enabled());
  EXPECT_TRUE(unit->Owner().ActiveSelf()) << "idle players stay active";
}

TEST_F(AudioUnitTest, FadeInStartsFullThenRisesWithThePlayingTime) {
  auto d = Definition(2.f);
  d->fade = Vec2(0.5f, 0);
  AudioUnit* unit = center->Play(d, 0.8f);
  EXPECT_FLOAT_EQ(unit->Volume(), 0.8f);
  Run(kStep);
  EXPECT_FLOAT_EQ(unit->Volume(), 0.8f * static_cast<float>(kStep / 0.5));
  Run(0.25 - kStep);
  EXPECT_FLOAT_EQ(unit->Volume(), 0.8f * 0.5f);
  Run(0.5);
  EXPECT_LT(unit->Volume(), 0.8f) << "the factor stops short of 1 once the fade length is reached";
  EXPECT_GT(unit->Volume(), 0.79f);
}

TEST_F(AudioUnitTest, StopWithFadeOutKeepsPlayingWhileTheVolumeFalls) {
  auto d = Definition(5.f);
  d->fade = Vec2(0, 1.f);
  AudioUnit* unit = center->Play(d);
  Run(0.1);
  unit->Stop();
  EXPECT_TRUE(unit->IsPlaying());
  Run(0.5);
  EXPECT_TRUE(unit->IsPlaying());
  EXPECT_NEAR(unit->Volume(), 0.5f, 0.002f);
  Run(0.5);
  EXPECT_FALSE(unit->IsPlaying());
  EXPECT_EQ(center->IdleCount(), 1u);
}

TEST_F(AudioUnitTest, StopWithoutFadeOutStopsAtOnce) {
  AudioUnit* unit = center->Play(Definition(5.f));
  Run(0.1);
  unit->Stop();
  EXPECT_FALSE(unit->IsPlaying());
  EXPECT_EQ(center->IdleCount(), 1u);
}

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
  Run(kStep);
}

}  // namespace
}  // namespace procession
