#pragma once
// An engine with an audio system on the null output and the audio center made from its template,
// plus helpers that build sound definitions from generated clips.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "sound/audio_center.h"

namespace procession::testing {

class SoundFixture : public ::testing::Test {
 protected:
  static constexpr int kRate = 48000;

  SoundFixture() {
    audio.OpenNullOutput(engine);
    center = AudioCenter::Instance();
  }

  static std::shared_ptr<AudioClip> Clip(float seconds, const char* name = "Tone 01") {
    return AudioClip::FromSamples(name, 1, kRate, std::vector<float>(static_cast<size_t>(seconds * kRate), 0.5f));
  }
  static std::shared_ptr<AudioData> Definition(float seconds) {
    auto d = std::make_shared<AudioData>();
    d->clips = {Clip(seconds)};
    d->OnClipsChanged();
    return d;
  }
  // Steps in the logic's fixed step until `seconds` of game time have passed.
  void Run(double seconds) { engine.Run(seconds, Engine::kFixedStep); }

  Engine engine;
  AudioSystem audio;
  AudioCenter* center = nullptr;
};

}  // namespace procession::testing
