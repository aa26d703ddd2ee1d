/*
 * Checks the audio center: how it is created and replaced, how players are handed out, recycled
 * and looked up, how volumes reach the mixer, and how queued sounds are released. Most tests use a
 * sound fixture that supplies the engine, the audio system and a center, and start short or long
 * definitions depending on whether a player should finish during the test. A sound that ends turns
 * its player idle when recycling is on and destroys it when it is off, so the player list is the
 * state most tests watch.
 */
#include "sound/audio_center.h"

#include <gtest/gtest.h>

#include "support/audio_fixtures.h"
#include "support/sound_fixture.h"

namespace procession {
namespace {

constexpr double kStep = Engine::kFixedStep;

class AudioCenterTest : public testing::SoundFixture {
 protected:
  // Frame numbers at which each new player starts.
  std::vector<uint64_t> StartFrames(int frames) {
    std::vector<uint64_t> starts;
    size_t made = center->AudioUnits().size();
    for (int i = 0; i < frames; ++i) {
      engine.Step(kStep);
      for (; made < center->AudioUnits().size(); ++made) starts.push_back(engine.FrameCount());
    }
    return starts;
  }
};

TEST_F(AudioCenterTest, InstanceIsMadeOnceFromItsTemplateAndSurvivesSceneLoads) {
  ASSERT_TRUE(center);
  EXPECT_EQ(AudioCenter::Instance(), center);
  EXPECT_EQ(center->Owner().Name(), "SYS Audio Center");
  EXPECT_TRUE(center->Owner().SurvivesSceneLoad());
  EXPECT_TRUE(center->playingArea);
  EXPECT_TRUE(center->idleArea);
  EXPECT_NE(center->playingArea.Get(), center->idleArea.Get());
  EXPECT_EQ(center->playingArea->Parent(), &center->Owner()) << "the areas are the copy's own";
  EXPECT_TRUE(center->audioMixer == audio.Mixer());
  engine.RegisterScene("empty", [](Engine&) {});
  center->Play(Definition(5.f));
  engine.LoadScene("empty");
  Run(kStep);
  EXPECT_EQ(AudioCenter::Instance(), center);
  EXPECT_EQ(center->AudioUnits().size(), 1u);
  EXPECT_TRUE(center->AudioUnits()[0]) << "players live under the center and survive with it";
}

TEST_F(AudioCenterTest, DestroyedInstanceIsMadeAgain) {
  Ref<AudioCenter> old(center);
  engine.Destroy(center->Owner());
  Run(kStep);
  EXPECT_FALSE(old) << "the old center is gone";
  AudioCenter* again = AudioCenter::Instance();
  ASSERT_TRUE(again);
  EXPECT_TRUE(Ref<AudioCenter>(again)) << "a live center is made again (the allocator may reuse the address)";
  EXPECT_EQ(again->Owner().Name(), "SYS Audio Center");
}

TEST_F(AudioCenterTest, PlayWithoutADefinitionTakesNoPlayer) {
  // The typed null picks the overload that takes a definition, as Play also accepts a name.
  EXPECT_EQ(center->Play(std::shared_ptr<AudioData>()), nullptr);
  EXPECT_EQ(center->Play(Vec3(1, 2, 3), nullptr, 1.f), nullptr);
  EXPECT_TRUE(center->AudioUnits().empty());
}

TEST_F(AudioCenterTest, IdlePlayersAreHandedOutOldestFirstBeforeNewOnesAreMade) {
  // The two lengths differ so that a goes idle before b. After 0.15 s both are idle, and a,
  // waiting longest, must be handed out first.
  AudioUnit* a = center->Play(Definition(0.05f));
  AudioUnit* b = center->Play(Definition(0.1f));
  ASSERT_NE(a, b);
  Run(0.15);
  ASSERT_EQ(center->IdleCount(), 2u);
  EXPECT_EQ(center->Play(Definition(1.f)), a);
  EXPECT_EQ(center->Play(Definition(1.f)), b);
  EXPECT_EQ(center->AudioUnits().size(), 2u);
  EXPECT_NE(center->Play(Definition(1.f)), nullptr);
  EXPECT_EQ(center->AudioUnits().size(), 3u);
}

TEST_F(AudioCenterTest, WithoutRecycleFinishedPlayersAreDestroyedAndSkipped) {
  center->enableRecycle = false;
  AudioUnit* unit = center->Play(Definition(0.05f));
  // Set by hand, to show that the id no longer finds the player once it is destroyed.
  unit->id = 4;
  EXPECT_EQ(center->GetAudioUnit(4), unit);
  auto record = unit->RecordOf<AudioUnit>();  // a caller that kept its player
  Run(0.1);
  EXPECT_EQ(record->Position(), Vec3()) << "a kept record of a destroyed player reads safely";
  record->SetPosition(Vec3(1, 2, 3));
  EXPECT_EQ(center->GetAudioUnit(4), nullptr);
  // A stopped player has id -1, so a lookup for -1 is the one most likely to hit a leftover entry.
  EXPECT_EQ(center->GetAudioUnit(-1), nullptr) << "a destroyed player is never handed out";
  EXPECT_EQ(center->IdleCount(), 0u);
}

TEST_F(AudioCenterTest, DestroyedPlayersLeaveTheListWhenTheNextIsMade) {
  center->enableRecycle = false;
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(center->Play(Definition(0.01f)));
    // The previous round's sound lasted 0.01 s of a 0.02 s run, so its player is already destroyed
    // and must have been dropped from the list. Otherwise the count would grow with each round.
    EXPECT_EQ(center->AudioUnits().size(), 1u) << "play " << i;
    Run(0.02);
  }
  center->enableRecycle = true;
  AudioUnit* kept = center->Play(Definition(5.f));
  engine.RegisterScene("empty", [](Engine&) {});
  center->GetIdleAudioUnit();  // not started: it sits in the scene and goes with it
  engine.LoadScene("empty");
  Run(kStep);
  // Making this player clears out the one lost with the scene, which leaves kept and the new one.
  center->Play(Definition(5.f));
  ASSERT_EQ(center->AudioUnits().size(), 2u);
  EXPECT_EQ(center->AudioUnits()[0].Get(), kept) << "live players keep their order";
}

TEST_F(AudioCenterTest, GetAudioUnitFindsTheFirstPlayerWithThatId) {
  AudioUnit* a = center->Play(Definition(1.f));
  AudioUnit* b = center->Play(Definition(1.f));
  a->id = 2;
  b->id = 2;
  EXPECT_EQ(center->GetAudioUnit(2), a);
  EXPECT_EQ(center->GetAudioUnit(3), nullptr);
  // Stopping resets the id to -1, so the next lookup passes a and finds b.
  a->Stop();
  EXPECT_EQ(a->id, -1);
  EXPECT_EQ(center->GetAudioUnit(2), b);
}

TEST_F(AudioCenterTest, NextAudioIdCountsFromOne) {
  EXPECT_EQ(center->NextAudioID(), 1);
  EXPECT_EQ(center->NextAudioID(), 2);
  EXPECT_EQ(center->NextAudioID(), 3);
}

TEST_F(AudioCenterTest, VolumesMapLinearlyOntoDecibels) {
  struct Case {
    float value, decibels;
  };
  // The value is clamped to 0..1 and mapped to -70 + 70 * value: 0.25 gives -52.5, while 1.5 ends
  // at 0 and -1 at -70. The getters still return the unclamped value.
  for (Case c : {Case{0.5f, -35.f}, Case{0.f, -70.f}, Case{1.5f, 0.f}, Case{-1.f, -70.f}, Case{0.25f, -52.5f}}) {
    SCOPED_TRACE(c.value);
    center->SetMusicVolume(c.value);
    center->SetSfxVolume(c.value);
    center->SetEnvVolume(c.value);
    EXPECT_EQ(center->MusicVolume(), c.value) << "stored as written";
    EXPECT_EQ(center->SfxVolume(), c.value);
    EXPECT_EQ(center->EnvVolume(), c.value);
    for (const char* p : {"Music Volume", "Overlay Music Volume", "Sound FX Volume", "UI Volume", "Env Volume"}) {
      // Starts at a value that no case expects, so a read that leaves it untouched cannot pass.
      float db = 1;
      ASSERT_TRUE(audio.Mixer().GetFloat(p, db));
      EXPECT_FLOAT_EQ(db, c.decibels) << p;
    }
  }
}

TEST_F(AudioCenterTest, EachVolumeReachesOnlyItsParameters) {
  // Music drives its own parameter and the overlay one; the effects volume below likewise drives
  // the UI parameter too, and neither touches the environment.
  center->SetMusicVolume(0.5f);
  float db = 0;
  audio.Mixer().GetFloat("Sound FX Volume", db);
  EXPECT_EQ(db, 0.f);
  audio.Mixer().GetFloat("Overlay Music Volume", db);
  EXPECT_EQ(db, -35.f);
  center->SetSfxVolume(0.f);
  audio.Mixer().GetFloat("UI Volume", db);
  EXPECT_EQ(db, -70.f);
  audio.Mixer().GetFloat("Env Volume", db);
  EXPECT_EQ(db, 0.f);
}

TEST(AudioCenterMixer, KeepsItsAuthoredValuesUntilAVolumeIsWritten) {
  Engine engine;
  AudioSystem audio;
  // Written before the center exists, which is why this test does without the fixture.
  audio.Mixer().SetFloat("Music Volume", -12.f);
  AudioCenter* center = AudioCenter::Instance();
  ASSERT_TRUE(center);
  // The center reports full volume while the mixer stays at -12, because creating it writes
  // nothing to the mixer.
  EXPECT_EQ(center->MusicVolume(), 1.f);
  float db = 0;
  audio.Mixer().GetFloat("Music Volume", db);
  EXPECT_EQ(db, -12.f);
}

TEST_F(AudioCenterTest, PlayQueueAcceptsWhileItHoldsAtMostTheMaximum) {
  struct Case {
    int maxLength;
    size_t holds;
  };
  // A sound is accepted while the length is at most the maximum, so the queue can hold one more
  // than that: 0 holds 1 and 2 holds 3. With -1 even an empty queue is too long.
  for (Case c : {Case{0, 1}, Case{2, 3}, Case{-1, 0}}) {
    SCOPED_TRACE(c.maxLength);
    center->playQueueMaxLength = c.maxLength;
    // The long gap keeps everything queued while the six attempts are counted. Setting it to 0
    // afterwards lets ten steps empty the queue.
    center->playQueueGap = 100;
    for (int i = 0; i < 6; ++i) center->PlayQueued(Vec3(), Definition(0.1f), 1.f);
    EXPECT_EQ(center->PlayQueueLength(), c.holds);
    center->playQueueGap = 0;
    Run(10 * kStep);
    EXPECT_EQ(center->PlayQueueLength(), 0u);
  }
}

TEST_F(AudioCenterTest, QueuedSoundsStartOneGapApart) {
  center->playQueueMaxLength = 5;
  center->playQueueGap = 0.2f;
  // The sounds last 5 s and the 700 steps below cover less than one, so no player goes idle and is
  // reused; each start shows up as a new player.
  for (int i = 0; i < 3; ++i) center->PlayQueued(Vec3(1, 2, 3), Definition(5.f), 0.5f);
  // 0.2 s is 204.8 steps: each sound starts on the first step at or after its moment.
  EXPECT_EQ(StartFrames(700), (std::vector<uint64_t>{205, 410, 615}));
  AudioUnit* unit = center->AudioUnits()[0].Get();
  EXPECT_EQ(unit->Position(), Vec3(1, 2, 0)) << "a queued play keeps x and y only";
  EXPECT_FLOAT_EQ(unit->Volume(), 0.5f);
}

TEST_F(AudioCenterTest, WithoutAGapOneQueuedSoundStartsPerFrame) {
  center->playQueueMaxLength = 5;
  for (int i = 0; i < 3; ++i) center->PlayQueued(Vec3(), Definition(5.f), 1.f);
  // Even with nothing to wait for, one step releases one sound, so three sounds take frames 1 to
  // 3.
  EXPECT_EQ(StartFrames(5), (std::vector<uint64_t>{1, 2, 3}));
}

class AudioCenterCategoryTest : public testing::SoundFixture {
 protected:
  // The list is filled directly, so OnListChanged is called before any name is looked up. The
  // click member already exists here, as its initializer runs before this body.
  AudioCenterCategoryTest() {
    center->audioDataCategory = std::make_shared<AudioDataCategory>();
    click->name = "Click";
    center->audioDataCategory->audioDataList.push_back(click);
    center->audioDataCategory->OnListChanged();
  }
  std::shared_ptr<AudioData> click = Definition(0.1f);
};

TEST_F(AudioCenterCategoryTest, PlaysAndQueuesByName) {
  AudioUnit* unit = center->Play("Click");
  ASSERT_TRUE(unit);
  EXPECT_EQ(unit->AudioData(), click);
  EXPECT_EQ(center->Play("Clack"), nullptr);
  // An unknown name is dropped at once and takes no place in the queue.
  center->PlayQueued(Vec2(1, 1), "Clack", 1.f);
  EXPECT_EQ(center->PlayQueueLength(), 0u);
  center->PlayQueued(Vec2(1, 1), "Click", 1.f);
  EXPECT_EQ(center->PlayQueueLength(), 1u);
}

TEST_F(AudioCenterTest, TemplateLoadsTheShippedSoundCategory) {
  ASSERT_TRUE(center->audioDataCategory);
  EXPECT_FALSE(center->audioDataCategory->audioDataList.empty());
  // Each entry must be found under its own name. Two different entries sharing a name would fail,
  // since the lookup can return only one of them.
  for (auto& d : center->audioDataCategory->audioDataList) EXPECT_EQ(center->audioDataCategory->ByName(d->name), d);
}

}  // namespace
}  // namespace procession
