/*
 * Checks the mixing core by feeding it small made-up clips and comparing the frames it returns
 * with values worked out in the tests. A test sets pitch, loop, volume or group on a voice, issues
 * a play under a fresh generation, then calls Mix and reads the samples or the voice's report.
 * With no consumer attached, commands take effect on the calling thread at once; the queue and
 * thread tests attach one, and there commands wait for Mix. Two tests compare output exactly, and
 * weak pointers show when a clip is freed.
 */
#include "platform/audio/internal/audio_core.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace procession::detail {
namespace {

// Clips default to the output rate, so at pitch 1 one output frame consumes exactly one clip frame
// and expected values can be read straight from the clip.
constexpr int kRate = 48000;
constexpr int kRamp = AudioCore::kRampFrames;

std::shared_ptr<AudioClip> Mono(std::vector<float> samples, int rate = kRate) {
  return AudioClip::FromSamples("clip", 1, rate, std::move(samples));
}
std::shared_ptr<AudioClip> Constant(float value, int frames) { return Mono(std::vector<float>(frames, value)); }

// Left channel of `frames` mixed frames.
std::vector<float> MixLeft(AudioCore& core, int frames) {
  // Mix writes interleaved stereo, so the buffer needs two floats per frame and the left sample of
  // frame i sits at 2 * i.
  std::vector<float> out(2 * static_cast<size_t>(frames));
  core.Mix(out.data(), frames);
  std::vector<float> left(frames);
  for (int i = 0; i < frames; ++i) left[i] = out[2 * i];
  return left;
}

class AudioCoreTest : public ::testing::Test {
 protected:
  // Pitch and loop are set before the play so that the first mixed frame already uses them.
  // Position counts clip frames and delay counts output frames; attack asks for a ramp in from
  // silence.
  void Start(const std::shared_ptr<AudioClip>& clip, float pitch = 1, bool loop = false, double position = 0,
             int64_t delay = 0, bool attack = false) {
    core.SetPitch(voice, pitch);
    core.SetLoop(voice, loop);
    core.Play(voice, core.NextGeneration(voice), clip, position, delay, attack);
  }
  // Members are initialised in declaration order, so the core must stay above the voice that is
  // acquired from it. The second argument is the number of voices it can hand out.
  AudioCore core{kRate, 8};
  int voice = core.AcquireVoice();
};

TEST_F(AudioCoreTest, PitchOneCopiesTheClipToBothChannels) {
  // Five frames are supplied and four mixed, so the end of the clip and its ramp stay out of the
  // comparison.
  Start(Mono({0.1f, -0.2f, 0.3f, -0.4f, 0.5f}));
  std::vector<float> out(8);
  core.Mix(out.data(), 4);
  EXPECT_EQ(out, (std::vector<float>{0.1f, 0.1f, -0.2f, -0.2f, 0.3f, 0.3f, -0.4f, -0.4f}));
}

TEST_F(AudioCoreTest, StereoClipKeepsItsChannels) {
  core.Play(voice, core.NextGeneration(voice), AudioClip::FromSamples("s", 2, kRate, {0.1f, 0.2f, 0.3f, 0.4f, 0, 0}), 0,
            0, false);
  std::vector<float> out(4);
  core.Mix(out.data(), 2);
  EXPECT_EQ(out, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

// One resampling case: the clip is read from frame `start`, moving by pitch * clipRate / kRate
// clip frames for each output frame. The length of `expected` also sets how many frames are mixed.
struct RateCase {
  const char* label;
  float pitch;
  int clipRate;
  double start;
  std::vector<float> expected;
};

class AudioCoreResampling : public AudioCoreTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(AudioCoreResampling, InterpolatesLinearlyBetweenFrames) {
  const RateCase& c = GetParam();
  Start(Mono({0.f, 0.4f, 0.2f, 0.6f, 0.0f, 0.f, 0.f, 0.f}, c.clipRate), c.pitch, false, c.start);
  auto left = MixLeft(core, static_cast<int>(c.expected.size()));
  for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(left[i], c.expected[i], 1e-6f) << "frame " << i;
}

// For quarterRateClip the step is 0.25, so the sixth output frame reads position 1.25 and gives
// 0.4 + 0.25 * (0.2 - 0.4) = 0.35. For backwardsHalf the second frame reads position 2.5, halfway
// between 0.2 and 0.6, which is 0.4. A pitch of zero keeps repeating the starting frame instead of
// ending.
INSTANTIATE_TEST_SUITE_P(
    Pitch, AudioCoreResampling,
    ::testing::Values(RateCase{"half", 0.5f, kRate, 0, {0.f, 0.2f, 0.4f, 0.3f, 0.2f, 0.4f, 0.6f}},
                      RateCase{"double", 2.f, kRate, 0, {0.f, 0.2f, 0.f, 0.f}},
                      RateCase{"quarterRateClip", 1.f, kRate / 4, 0, {0.f, 0.1f, 0.2f, 0.3f, 0.4f, 0.35f}},
                      RateCase{"backwards", -1.f, kRate, 3, {0.6f, 0.2f, 0.4f, 0.f}},
                      RateCase{"backwardsHalf", -0.5f, kRate, 3, {0.6f, 0.4f, 0.2f, 0.3f, 0.4f}},
                      RateCase{"still", 0.f, kRate, 1, {0.4f, 0.4f, 0.4f, 0.4f}}),
    [](const auto& param) { return std::string(param.param.label); });

TEST_F(AudioCoreTest, LoopSeamInterpolatesIntoTheFirstFrame) {
  // Positions run 0, 0.5, 1, 1.5 and then wrap to 0. At 1.5 the next frame is past the end, so the
  // value must blend the last frame with the first: halfway from 0.5 to 0 is 0.25. Holding the
  // last frame would give 0.5 there and click at each seam.
  Start(Mono({0.f, 0.5f}), 0.5f, true);
  auto left = MixLeft(core, 9);
  const std::vector<float> expected = {0.f, 0.25f, 0.5f, 0.25f, 0.f, 0.25f, 0.5f, 0.25f, 0.f};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(left[i], expected[i]) << "frame " << i;
  EXPECT_FALSE(core.ReadReport(voice).ended);
}

TEST_F(AudioCoreTest, BackwardsLoopWrapsToTheEnd) {
  // Starting at frame 1 and stepping back gives 0.2 and 0.1; the next step would be frame -1,
  // which has to become frame 2 with its 0.3.
  Start(Mono({0.1f, 0.2f, 0.3f}), -1.f, true, 1);
  auto left = MixLeft(core, 5);
  const std::vector<float> expected = {0.2f, 0.1f, 0.3f, 0.2f, 0.1f};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_FLOAT_EQ(left[i], expected[i]) << "frame " << i;
}

TEST_F(AudioCoreTest, EndOfClipRampsToSilenceWithoutAStep) {
  Start(Constant(0.5f, 100));
  // The clip supplies 100 frames, the ramp to silence takes kRamp more after the clip has run out,
  // and the last 10 must be exact zeros.
  auto left = MixLeft(core, 100 + kRamp + 10);
  for (int i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(left[i], 0.5f) << "frame " << i;
  float biggestStep = 0;
  for (size_t i = 1; i < left.size(); ++i) biggestStep = std::max(biggestStep, std::fabs(left[i] - left[i - 1]));
  // A linear ramp from 0.5 over kRamp frames moves by 0.5 / kRamp each frame. A larger step would
  // mean the sound was cut, which is heard as a click.
  EXPECT_LE(biggestStep, 0.5f / kRamp + 1e-6f);
  for (size_t i = 100 + kRamp; i < left.size(); ++i) EXPECT_EQ(left[i], 0.f) << "frame " << i;
  EXPECT_TRUE(core.ReadReport(voice).ended);
}

TEST_F(AudioCoreTest, StopRampsDownThenStaysSilent) {
  Start(Constant(0.5f, 10000));
  MixLeft(core, 10);
  core.Stop(voice);
  auto left = MixLeft(core, kRamp + 4);
  // The first frame after the stop is still at full level and the ramp falls from there, reaching
  // exact zero at frame kRamp.
  EXPECT_FLOAT_EQ(left[0], 0.5f);
  for (int i = 1; i < kRamp; ++i) EXPECT_LT(left[i], left[i - 1]) << "frame " << i;
  for (int i = kRamp; i < kRamp + 4; ++i) EXPECT_EQ(left[i], 0.f) << "frame " << i;
}

// The pause fades the mix out and the resume fades it in, each over a few milliseconds, while the
// voices stand still: the sound resumes exactly where it paused.
TEST_F(AudioCoreTest, PauseAndResumeFadeWithoutAStepAndLeaveThePlaceAlone) {
  const int fade = static_cast<int>(AudioCore::kPauseFadeSeconds * kRate);
  // Each sample is 1e-6 above the one before, so a single output value tells which clip frame was
  // read, while the slope is too small to disturb the step check at the end.
  std::vector<float> rising(20000);
  for (size_t i = 0; i < rising.size(); ++i) rising[i] = 0.25f + static_cast<float>(i) * 1e-6f;
  Start(Mono(rising));
  std::vector<float> heard = MixLeft(core, 256);
  const auto mix = [&](int frames) {
    const std::vector<float> left = MixLeft(core, frames);
    heard.insert(heard.end(), left.begin(), left.end());
    return left;
  };
  core.SetPaused(true);
  const std::vector<float> paused = mix(fade + 100);
  EXPECT_GT(paused[0], 0.2f) << "the fade starts from the level playing";
  for (int i = fade; i < fade + 100; ++i) ASSERT_EQ(paused[i], 0.f) << "frame " << i;
  // Only the 256 frames mixed before the pause count; the fade out and the silence after it leave
  // the position where it was.
  EXPECT_DOUBLE_EQ(core.ReadReport(voice).position, 256.0);

  // Resumed halfway through a second pause's fade, the fade in starts from the level it reached.
  core.SetPaused(false);
  mix(fade + 50);
  core.SetPaused(true);
  mix(fade / 2);
  core.SetPaused(false);
  const std::vector<float> resumed = mix(2 * fade);
  // The clip advanced by 256 frames, then by fade + 50 after the first resume, and by 2 * fade
  // after the second. The fade / 2 frames mixed during the second pause add nothing. The fade in
  // is over by the last frame, so the comparison can be exact.
  EXPECT_EQ(resumed.back(), rising[256 + fade + 50 + 2 * fade - 1]) << "the voice stood still while paused";

  float biggestStep = 0;
  for (size_t i = 1; i < heard.size(); ++i) biggestStep = std::max(biggestStep, std::fabs(heard[i] - heard[i - 1]));
  // The clip stays below 0.3, so a full fade may change by at most 0.3 / fade per frame. This
  // covers the joins between separate mixes too, because `heard` holds them back to back.
  EXPECT_LE(biggestStep, 0.3f / fade + 1e-4f);
}

TEST_F(AudioCoreTest, APauseFadeStopsAVoiceReleasedDuringIt) {
  Start(Constant(0.5f, 10000));  // the core holds the clip's only reference
  MixLeft(core, 64);
  core.SetPaused(true);
  EXPECT_GT(MixLeft(core, 16)[0], 0.4f);
  core.ReleaseVoice(voice);  // the clip is freed at once: no consumer is attached
  // The rest of the pause fade must not read the voice's clip again, so silence is required from
  // the very next frame and not just once the fade has run out.
  for (float v : MixLeft(core, 512)) ASSERT_EQ(v, 0.f);
}

TEST_F(AudioCoreTest, StopDuringTheDelayPlaysNothing) {
  Start(Constant(0.5f, 1000), 1, false, 0, 50);
  MixLeft(core, 10);
  core.Stop(voice);
  // 40 frames of the delay remain, and 200 are mixed, so a play that survived the stop would be
  // heard here.
  for (float v : MixLeft(core, 200)) ASSERT_EQ(v, 0.f);
}

TEST_F(AudioCoreTest, DelayCountsOutputFramesAcrossBuffers) {
  Start(Constant(0.5f, 1000), 1, false, 0, 70);
  auto first = MixLeft(core, 64);
  for (float v : first) ASSERT_EQ(v, 0.f);
  auto second = MixLeft(core, 64);
  // Of the 70 frames of delay, 64 passed in the first buffer. The remaining 6 must end in the
  // middle of this one, so the start is exact to the frame and not rounded to a buffer.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(second[i], 0.f) << "frame " << i;
  for (int i = 6; i < 64; ++i) EXPECT_FLOAT_EQ(second[i], 0.5f) << "frame " << i;
}

TEST_F(AudioCoreTest, StartInsideAClipRampsIn) {
  // Frame 300 is in the middle of the sound, where starting at full level would be a jump from 0
  // to 0.5. With attack set, frame i has gain i / kRamp, so full level arrives at frame kRamp.
  Start(Constant(0.5f, 1000), 1, false, 300, 0, true);
  auto left = MixLeft(core, kRamp + 2);
  EXPECT_EQ(left[0], 0.f);
  for (int i = 1; i <= kRamp; ++i) EXPECT_FLOAT_EQ(left[i], 0.5f * i / kRamp) << "frame " << i;
  EXPECT_FLOAT_EQ(left[kRamp + 1], 0.5f);
}

TEST_F(AudioCoreTest, VolumeChangeGlidesAcrossOneBuffer) {
  Start(Constant(0.5f, 10000), 1, true);
  MixLeft(core, 64);
  core.SetVolume(voice, 0.f);
  auto left = MixLeft(core, 64);
  // The gain moves in a line from the old value to the new one across the buffer: frame 32 of 64
  // is at half, 0.25. The last frame is still 1/64 short of the target, which the next buffer
  // holds from its first frame.
  for (int i = 0; i < 64; ++i) EXPECT_NEAR(left[i], 0.5f * (1.f - i / 64.f), 1e-6f) << "frame " << i;
  for (float v : MixLeft(core, 64)) ASSERT_EQ(v, 0.f);
}

TEST_F(AudioCoreTest, GroupGainFollowsDecibelsAndSilencesAtMinus70) {
  core.SetGroup(voice, 1);
  // 20 * log10(0.5) is about -6.02 dB, which maps back to a gain of 0.5, so the clip's 0.5 is
  // heard as 0.25.
  core.SetGroupDecibels(1, 20.f * std::log10(0.5f));
  Start(Constant(0.5f, 10000), 1, true);
  for (float v : MixLeft(core, 16)) ASSERT_NEAR(v, 0.25f, 1e-6f);
  core.SetGroupDecibels(1, -70.f);
  MixLeft(core, 16);  // the glide down
  for (float v : MixLeft(core, 16)) ASSERT_EQ(v, 0.f);
  EXPECT_EQ(core.GroupGain(1), 0.f);
  EXPECT_FLOAT_EQ(core.GroupGain(0), 1.f);  // the others keep 0 dB
}

// Decibels far above any use are finite and accepted, though 10^(dB/20) is beyond a float: the
// device is still handed numbers, at most full scale, with silence where the clip is silent.
TEST_F(AudioCoreTest, DecibelsBeyondAFloatsGainMixToFullScaleNeverToNotANumber) {
  core.SetGroup(voice, 1);
  // 1000 dB would be a gain of 10^50, while a float ends near 3.4 * 10^38. An infinite gain times
  // a silent sample is not a number, so the stored gain has to stay finite.
  core.SetGroupDecibels(1, 1000.f);
  ASSERT_TRUE(std::isfinite(core.GroupGain(1)));
  Start(Mono({0.f, 0.5f, -0.5f, 0.f}), 1, true);
  for (int buffer = 0; buffer < 3; ++buffer) {
    const auto left = MixLeft(core, 64);
    for (int i = 0; i < 64; ++i) {
      ASSERT_FALSE(std::isnan(left[i])) << "buffer " << buffer << ", frame " << i;
      ASSERT_LE(std::abs(left[i]), 1.f);
    }
    // The first buffer is checked just for bounds. The clip has 4 frames and 64 is a multiple of
    // 4, so each buffer begins at clip frame 0 and indices 1 and 2 are always the 0.5 and -0.5
    // samples.
    if (buffer > 0) {
      EXPECT_EQ(left[1], 1.f);
      EXPECT_EQ(left[2], -1.f);
    }
  }
}

// Noise in [-0.2, 0.2), `channels` per frame.
std::shared_ptr<AudioClip> Noise(int channels, int rate, int frames, uint32_t seed) {
  std::vector<float> samples(static_cast<size_t>(frames) * channels);
  for (float& s : samples) {
    // Unsigned arithmetic wraps by definition, so a seed gives the same samples on every run. The
    // top 24 bits are used because a float holds any 24-bit integer exactly, leaving the scaling
    // to start from an unrounded value.
    seed = seed * 1664525u + 1013904223u;
    s = (static_cast<float>(seed >> 8) / 16777216.f - 0.5f) * 0.4f;
  }
  return AudioClip::FromSamples("noise", channels, rate, std::move(samples));
}

// At pitch 1 on a clip at the output rate every output frame is the sum, voice by voice, of a clip
// frame times the voice's gain, exactly: no interpolation may round it.
TEST(AudioCoreExact, UnitStepSumsClipFramesTimesGainExactly) {
  AudioCore core(kRate, 8);
  struct Voice {
    int channels;
    int frames;
    double start;
    float volume;
  };
  // The one-channel voices must feed both sides, and the third channel of the three-channel voice
  // must be ignored. The last voice starts on its final frame, so it wraps after a single output
  // frame.
  const std::vector<Voice> voices = {{1, 700, 0, 0.5f}, {2, 333, 17, 0.25f}, {3, 1000, 5, 1.f}, {1, 64, 63, 0.7f}};
  core.SetGroupDecibels(1, -6.f);
  std::vector<std::shared_ptr<AudioClip>> clips;
  for (size_t i = 0; i < voices.size(); ++i) {
    const Voice& v = voices[i];
    clips.push_back(Noise(v.channels, kRate, v.frames, 7u + static_cast<uint32_t>(i)));
    const int id = core.AcquireVoice();
    core.SetVolume(id, v.volume);
    core.SetLoop(id, true);
    core.SetGroup(id, 1);
    core.Play(id, core.NextGeneration(id), clips.back(), v.start, 0, false);
  }
  const float groupGain = core.GroupGain(1);
  const int frames = 1500;  // across several loop seams of every clip
  std::vector<float> out(2 * static_cast<size_t>(frames));
  core.Mix(out.data(), frames);
  for (int f = 0; f < frames; ++f) {
    float left = 0, right = 0;
    for (size_t i = 0; i < voices.size(); ++i) {
      const Voice& v = voices[i];
      const float* frame = clips[i]->Data() + ((static_cast<int64_t>(v.start) + f) % v.frames) * v.channels;
      // Float arithmetic depends on order, so this follows the mixer: volume times group gain
      // first, then the sample times that product, added in the order the voices were acquired.
      // Regrouping any of it, here or in the mixer, can change the last bit and fail the exact
      // comparison.
      const float g = v.volume * groupGain;
      left += frame[0] * g;
      right += (v.channels > 1 ? frame[1] : frame[0]) * g;
    }
    ASSERT_EQ(out[2 * f], AudioCore::SoftClip(left)) << "frame " << f;
    ASSERT_EQ(out[2 * f + 1], AudioCore::SoftClip(right)) << "frame " << f;
  }
}

// FNV-1a over the bits of every sample.
uint64_t Fingerprint(const std::vector<float>& samples) {
  uint64_t h = 1469598103934665603ull;
  for (float s : samples) {
    uint32_t bits;
    // Copying the bits keeps apart values that compare equal, such as 0 and -0. Taking the bytes
    // by shifts below makes the result independent of the machine's byte order.
    std::memcpy(&bits, &s, sizeof bits);
    for (int b = 0; b < 4; ++b) {
      h ^= (bits >> (8 * b)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

// A session that exercises every path of the mixer: unit and fractional steps, one to three
// channels, loop seams both ways, ends, delays, ramps in and out, volume and group glides, and
// buffers of awkward sizes. Its output is pinned bit for bit: a faster mixer must not change it.
TEST(AudioCoreExact, SessionOutputIsUnchangedToTheLastBit) {
  AudioCore core(kRate, 16);
  struct Voice {
    int channels, rate, frames;
    float pitch;
    bool loop;
    double start;
    int64_t delay;
    bool attack;
  };
  // Lengths and delays are chosen to fall inside the 3528 frames mixed in total. For example, the
  // voice delayed by 300 frames starts within the first buffer of 512 and runs out at frame 2300.
  const std::vector<Voice> voices = {
      {1, kRate, 700, 1.f, true, 0, 0, false},     {2, kRate, 333, 1.f, true, 123, 0, true},
      {3, kRate, 900, 1.f, false, 0, 0, false},    {1, 44100, 800, 1.f, true, 0, 0, false},
      {2, kRate, 500, 0.75f, true, 0, 0, false},   {1, kRate, 400, -1.f, true, 200, 0, false},
      {1, kRate, 2000, 1.f, false, 0, 300, false}, {2, kRate, 5000, 1.f, true, 0, 0, false},
      {1, kRate, 3000, 1.f, true, 0, 0, false},    {2, kRate, 1200, 2.f, false, 0, 0, false},
      {1, kRate, 600, 1.f, true, 10.5, 0, true},   {2, 22050, 600, -0.5f, false, 599, 0, false}};
  std::vector<int> ids;
  for (size_t i = 0; i < voices.size(); ++i) {
    const Voice& v = voices[i];
    const int id = core.AcquireVoice();
    ids.push_back(id);
    core.SetPitch(id, v.pitch);
    core.SetLoop(id, v.loop);
    // Each voice gets its own volume and its own noise seed, so swapping or dropping a voice
    // changes the fingerprint.
    core.SetVolume(id, 0.3f + 0.05f * static_cast<float>(i));
    core.SetGroup(id, static_cast<int>(i) % AudioMixer::kGroupCount);
    core.Play(id, core.NextGeneration(id), Noise(v.channels, v.rate, v.frames, 100u + static_cast<uint32_t>(i)),
              v.start, v.delay, v.attack);
  }
  std::vector<float> all;
  const int sizes[] = {512, 37, 256, 1, 128, 300, 512, 64, 999, 7, 512, 200};
  for (int b = 0; b < 12; ++b) {
    // Buffer 3 is a single frame long, so this whole volume change has to fit into one frame. The
    // change before buffer 7 has 64 frames to glide.
    if (b == 3) core.SetVolume(ids[8], 0.9f);
    // Voices 2 and 7 are in group 2. Voice 2 has played 806 of its 900 frames by now, so it
    // reaches its end inside this buffer while the group gain is gliding.
    if (b == 4) core.SetGroupDecibels(2, -12.f);
    if (b == 5) core.Stop(ids[7]);
    if (b == 7) core.SetVolume(ids[8], 0.1f);
    if (b == 8) core.SetPitch(ids[0], 1.25f);
    // 999 steps of 1.25 add up to 1248.75 clip frames, so going back to a unit step need not land
    // on whole frames. A fast path for pitch 1 must check the position as well as the step.
    if (b == 9) core.SetPitch(ids[0], 1.f);
    std::vector<float> out(2 * static_cast<size_t>(sizes[b]));
    core.Mix(out.data(), sizes[b]);
    all.insert(all.end(), out.begin(), out.end());
  }
  // This value stands for the exact samples, so a deliberate change to the mixer's arithmetic, its
  // ramps or the setup above requires a new one. A mismatch says that something changed but not
  // where.
  EXPECT_EQ(Fingerprint(all), 17632905841247321666ull);
}

TEST(AudioCoreSoftClip, IsIdentityBelowTheKneeAndStaysUnderFullScale) {
  for (float x : {0.f, 0.25f, -0.5f, AudioCore::kSoftClipKnee, -AudioCore::kSoftClipKnee})
    EXPECT_EQ(AudioCore::SoftClip(x), x) << x;
  float previous = AudioCore::SoftClip(AudioCore::kSoftClipKnee);
  for (float x = AudioCore::kSoftClipKnee + 0.01f; x < 20.f; x += 0.01f) {
    const float y = AudioCore::SoftClip(x);
    // Strict growth is asked for only below 2. Further up the curve flattens towards 1 and
    // neighbouring results may round to the same float, so there it just must not fall.
    if (x < 2.f) {
      ASSERT_GT(y, previous) << x;
    }
    ASSERT_GE(y, previous) << x;
    ASSERT_LE(y, 1.f) << x;
    ASSERT_LE(y - previous, 0.01f + 1e-6f) << "slope never exceeds 1 at " << x;
    // The curve has to be odd, or loud sound would gain a constant offset.
    ASSERT_EQ(AudioCore::SoftClip(-x), -y);
    previous = y;
  }
  EXPECT_EQ(AudioCore::SoftClip(INFINITY), 1.f);
  EXPECT_EQ(AudioCore::SoftClip(-INFINITY), -1.f);
  EXPECT_EQ(AudioCore::SoftClip(NAN), 0.f) << "not a number is silenced";
}

TEST_F(AudioCoreTest, SumOfVoicesIsSoftClipped) {
  const int second = core.AcquireVoice();
  Start(Constant(0.6f, 100), 1, true);
  core.Play(second, core.NextGeneration(second), Constant(0.6f, 100), 0, 0, false);
  auto left = MixLeft(core, 4);
  // 0.6 + 0.6 is 1.2, past full scale. The clip curve applies to the sum; shaping each voice first
  // and then adding would give a different value.
  EXPECT_FLOAT_EQ(left[0], AudioCore::SoftClip(1.2f));
}

TEST_F(AudioCoreTest, ReportsCarryThePlaysGenerationAndPosition) {
  Start(Constant(0.1f, 1000), 0.5f);
  const uint32_t generation = core.ReadReport(voice).generation;
  EXPECT_EQ(core.ReadReport(voice).position, 0.0);  // taken at once: no consumer is attached
  MixLeft(core, 100);
  auto report = core.ReadReport(voice);
  EXPECT_EQ(report.generation, generation);
  // 100 output frames at pitch 0.5 advance the clip by 50 frames.
  EXPECT_DOUBLE_EQ(report.position, 50.0);
  EXPECT_FALSE(report.ended);
  core.Seek(voice, core.NextGeneration(voice), 700);
  report = core.ReadReport(voice);
  // A seek takes a generation of its own, so a reader can tell a position reported after the jump
  // from one left over from before it.
  EXPECT_EQ(report.generation, generation + 1);
  EXPECT_DOUBLE_EQ(report.position, 700.0);
}

TEST(AudioCoreVoices, RunOutWithOneWarningAndComeBackWhenReleased) {
  AudioCore core(kRate, 2);
  // The capture starts before the pool runs dry, and two failed requests must leave one warning
  // between them, so a game short of voices does not flood the log.
  LogCapture log;
  const int a = core.AcquireVoice();
  const int b = core.AcquireVoice();
  EXPECT_NE(a, b);
  EXPECT_EQ(core.AcquireVoice(), -1);
  EXPECT_EQ(core.AcquireVoice(), -1);
  EXPECT_EQ(log.Count(LogLevel::Warning), 1u);
  core.ReleaseVoice(a);
  EXPECT_EQ(core.AcquireVoice(), a);
}

TEST(AudioCoreVoices, ReusedVoiceNeverShowsTheOldOwnersGeneration) {
  AudioCore core(kRate, 1);
  int v = core.AcquireVoice();
  const uint32_t old = core.NextGeneration(v);
  core.ReleaseVoice(v);
  v = core.AcquireVoice();
  // The counter must carry on across release and reuse. If it restarted, a late report from the
  // previous owner's play could pass for the new owner's.
  EXPECT_NE(core.NextGeneration(v), old);
}

TEST(AudioCoreQueue, ReplacedClipLivesUntilTheMixerHasTakenTheCommand) {
  AudioCore core(kRate, 2);
  core.SetConsumerAttached(true);
  const int v = core.AcquireVoice();
  auto first = Constant(0.1f, 1000);
  std::weak_ptr<AudioClip> watch = first;
  core.Play(v, core.NextGeneration(v), first, 0, 0, false);
  // With the test's own reference gone, `watch` expires as soon as the core lets go, which makes
  // the moment of release visible.
  first.reset();
  std::vector<float> out(64);
  core.Mix(out.data(), 32);  // the voice reads the first clip
  core.Play(v, core.NextGeneration(v), Constant(0.2f, 1000), 0, 0, false);
  EXPECT_FALSE(watch.expired()) << "the mixer has not taken the new play yet";
  core.Mix(out.data(), 32);
  EXPECT_FLOAT_EQ(out[0], 0.2f);
  core.SetVolume(v, 1);  // parameters go through atomics and collect nothing
  // The mixer has already moved to the second clip, yet the first is still alive: Mix does not
  // free it. Freeing happens on the thread that issues commands, which keeps deallocation out of
  // the mixing thread.
  EXPECT_FALSE(watch.expired());
  core.Stop(v);  // the next command collects what the mixer has let go
  EXPECT_TRUE(watch.expired());
  core.SetConsumerAttached(false);
}

TEST(AudioCoreQueue, CommandsWaitForTheConsumerWhileOneIsAttached) {
  AudioCore core(kRate, 2);
  core.SetConsumerAttached(true);
  const int v = core.AcquireVoice();
  const uint32_t g = core.NextGeneration(v);
  core.Play(v, g, Constant(0.1f, 100), 0, 0, false);
  // The play sits in the queue until something consumes it, so the report still shows an earlier
  // generation.
  EXPECT_NE(core.ReadReport(v).generation, g);
  core.SetConsumerAttached(false);  // detaching hands the queue back to the game thread
  EXPECT_EQ(core.ReadReport(v).generation, g);
}

TEST(AudioCoreQueue, FullQueueDropsWithOneErrorAndKeepsTheOldClip) {
  AudioCore core(kRate, 1);
  core.SetConsumerAttached(true);
  const int v = core.AcquireVoice();
  auto kept = Constant(0.1f, 100);
  std::weak_ptr<AudioClip> watch = kept;
  core.Play(v, core.NextGeneration(v), kept, 0, 0, false);
  kept.reset();
  LogCapture log;
  // The queue already holds the play, so this loop overfills it and the play that follows has no
  // room either. One error must cover the whole run of dropped commands.
  for (size_t i = 0; i < AudioCore::kQueueCapacity + 10; ++i) core.Stop(v);
  core.Play(v, core.NextGeneration(v), Constant(0.2f, 100), 0, 0, false);  // dropped
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  std::vector<float> out(2);
  core.Mix(out.data(), 1);
  core.Stop(v);  // collects whatever the mixer has let go
  // A dropped play must not release the clip it was meant to replace. If the core dropped its
  // reference when the push failed, the voice would be left reading freed memory.
  EXPECT_FALSE(watch.expired()) << "the voice still reads the clip the dropped play would replace";
  core.SetConsumerAttached(false);
}

TEST(SpscRing, KeepsOrderAcrossThreads) {
  // 200000 values go through 64 slots, so the indices wrap thousands of times and both the full
  // and the empty case are likely to occur.
  SpscRing<uint32_t, 64> ring;
  constexpr uint32_t kCount = 200000;
  std::atomic<bool> ok{true};
  std::thread consumer([&] {
    uint32_t expected = 0, value = 0;
    while (expected < kCount) {
      if (ring.TryPop(value)) {
        if (value != expected) ok = false;
        // The count moves on even after a wrong value, so a reordering is reported by `ok` and
        // does not leave the consumer looping forever.
        ++expected;
      }
    }
  });
  for (uint32_t i = 0; i < kCount;)
    if (ring.TryPush(i)) ++i;
  consumer.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(ring.Popped(), kCount);
}

TEST(AudioCoreThreads, MixingThreadNeverReadsAFreedClip) {
  // The game thread swaps fresh clips while another thread mixes. The sanitizers catch any read of
  // a clip freed too early; without them, what the mixer produced shows it: every clip is a constant
  // of at most 0.49, so any other sample came from memory that was no longer a clip.
  AudioCore core(kRate, 4);
  core.SetConsumerAttached(true);
  std::atomic<bool> done{false};
  std::atomic<float> lowest{0}, highest{0}, last{0};
  std::thread mixer([&] {
    std::vector<float> out(2 * 256);
    float low = 0, high = 0;
    while (!done) {
      core.Mix(out.data(), 256);
      for (float x : out) {
        // Comparisons with NaN are false, so min and max could let one pass unnoticed. Recording
        // -1 turns it into a failure of the lower bound, and min keeps it from rising again.
        low = std::isnan(x) ? -1 : std::min(low, x);
        high = std::max(high, x);
      }
      // The lows and highs are published once the loop is over, but `last` is stored after each
      // buffer because the other thread polls it while mixing goes on.
      last = out.back();
    }
    lowest = low;
    highest = high;
  });
  const int v = core.AcquireVoice();
  std::vector<std::weak_ptr<AudioClip>> clips;
  for (int i = 0; i < 2000; ++i) {
    // Pitches run from 0.5 to 2 and clip lengths from 64 to 363 frames, so swaps meet clips at
    // many stages: starting, partly read, or already past their end.
    core.SetPitch(v, 0.5f + (i % 7) * 0.25f);
    auto clip = Constant(0.01f * (i % 50), 64 + i % 300);
    clips.push_back(clip);
    core.Play(v, core.NextGeneration(v), clip, 0, 0, false);
    if (i % 3 == 0) core.Stop(v);
  }
  // A last clip that plays on: the mixer reaches it and plays it at its level.
  core.SetPitch(v, 1);
  core.SetLoop(v, true);
  auto held = Constant(0.25f, 4096);
  core.Play(v, core.NextGeneration(v), held, 0, 0, false);
  // The wait gives up after 5000 sleeps of a millisecond, so a mixer that never gets there fails
  // the check below and does not hang the test.
  for (int wait = 0; wait < 5000 && last != 0.25f; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  done = true;
  mixer.join();
  EXPECT_EQ(last, 0.25f) << "the mixer plays the game thread's last clip";
  EXPECT_GE(lowest, 0.f);
  EXPECT_LE(highest, 0.49f + 1e-6f);
  EXPECT_GT(core.FramesProduced(), 0);
  core.Stop(v);
  // The mixing thread has been joined, so this thread can take its place as the queue's single
  // consumer.
  std::vector<float> out(2 * 256);
  core.Mix(out.data(), 256);  // takes the stop: the mixer lets go of the last clip
  core.Stop(v);               // collects whatever the mixer has let go
  held.reset();
  size_t kept = 0;
  for (const auto& clip : clips) kept += clip.expired() ? 0 : 1;
  EXPECT_EQ(kept, 0u) << "every clip the mixer has let go is freed";
  core.SetConsumerAttached(false);
}

}  // namespace
}  // namespace procession::detail
