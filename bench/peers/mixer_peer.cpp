#include "bench/peers/mixer_peer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/internal/audio_core.h"

// SDL2_mixer mixes in a callback that SDL's audio thread calls. To time that callback alone, this
// program provides the five device functions SDL2_mixer calls: opening a device hands back the
// callback instead, and the rest do nothing. The callback is then called directly, on this thread.
namespace {
SDL_AudioCallback peerCallback = nullptr;
void* peerUserdata = nullptr;
}  // namespace

extern "C" {
SDL_AudioDeviceID SDLCALL SDL_OpenAudioDevice(const char*, int, const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                              int) {
  peerCallback = desired->callback;
  peerUserdata = desired->userdata;
  if (obtained) {
    *obtained = *desired;
    obtained->silence = 0;
    obtained->size = desired->samples * desired->channels * static_cast<Uint32>(SDL_AUDIO_BITSIZE(desired->format) / 8);
  }
  return 1;
}
void SDLCALL SDL_PauseAudioDevice(SDL_AudioDeviceID, int) {}
void SDLCALL SDL_LockAudioDevice(SDL_AudioDeviceID) {}
void SDLCALL SDL_UnlockAudioDevice(SDL_AudioDeviceID) {}
void SDLCALL SDL_CloseAudioDevice(SDL_AudioDeviceID) {}
}

namespace procession::peers {
namespace {

constexpr int kRate = 48000;
constexpr int kFrames = 512;
constexpr int kVoices = 32;

// Stereo noise in [-0.05, 0.05): 32 voices at half volume stay below both sides' limiters.
std::vector<float> Noise(int frames, uint32_t seed) {
  std::vector<float> samples(2 * static_cast<size_t>(frames));
  for (float& s : samples) {
    seed = seed * 1664525u + 1013904223u;
    s = (static_cast<float>(seed >> 8) / 16777216.f - 0.5f) * 0.1f;
  }
  return samples;
}

}  // namespace

bool RunMixerComparison(int rounds) {
  // 2 s clips: together larger than the caches, as a game's sounds are.
  std::vector<std::vector<float>> clips;
  for (int v = 0; v < kVoices; ++v) clips.push_back(Noise(2 * kRate, 17u + static_cast<uint32_t>(v)));

  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 || Mix_OpenAudioDevice(kRate, AUDIO_F32SYS, 2, kFrames, nullptr, 0) < 0) {
    std::fprintf(stderr, "SDL2_mixer: cannot open: %s\n", SDL_GetError());
    return false;
  }
  if (!peerCallback) {
    std::fprintf(stderr, "SDL2_mixer: opened without asking for a device; its callback cannot be reached\n");
    Mix_CloseAudio();
    return false;
  }
  Mix_AllocateChannels(kVoices);
  std::vector<Mix_Chunk*> chunks;
  // Each voice starts at its own place in its clip (SDL2_mixer by a chunk that begins there), so the
  // 32 streams do not all fall on the same cache sets.
  auto startFrame = [](int v) { return 1000 * v; };
  for (int v = 0; v < kVoices; ++v) {
    const size_t skip = 2 * static_cast<size_t>(startFrame(v));
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(clips[v].data() + skip),
                                         static_cast<Uint32>((clips[v].size() - skip) * sizeof(float)));
    chunks.push_back(chunk);
    Mix_Volume(v, MIX_MAX_VOLUME / 2);
    Mix_PlayChannel(v, chunk, -1);
  }

  detail::AudioCore core(kRate, 64);
  std::vector<std::shared_ptr<AudioClip>> ours;
  for (int v = 0; v < kVoices; ++v) {
    ours.push_back(AudioClip::FromSamples("noise", 2, kRate, clips[v]));
    const int voice = core.AcquireVoice();
    core.SetLoop(voice, true);
    core.SetVolume(voice, 0.5f);
    core.Play(voice, core.NextGeneration(voice), ours.back(), startFrame(v), 0, false);
  }
  core.SetConsumerAttached(true);

  std::vector<float> ourOut(2 * kFrames), peerOut(2 * kFrames);
  auto mixOurs = [&] { core.Mix(ourOut.data(), kFrames); };
  auto mixPeer = [&] {
    peerCallback(peerUserdata, reinterpret_cast<Uint8*>(peerOut.data()),
                 static_cast<int>(peerOut.size() * sizeof(float)));
  };

  // Both sides at the same place in their clips: the first buffer must agree.
  mixOurs();
  mixPeer();
  float difference = 0;
  for (size_t i = 0; i < ourOut.size(); ++i) difference = std::max(difference, std::fabs(ourOut[i] - peerOut[i]));
  std::printf("mix 32 voices, pitch 1: largest difference of the first buffer %.3g\n", difference);

  Comparison c{"mix 32 stereo voices, pitch 1, 512 frames", "<= 1.0", 1.0, 200, mixOurs, mixPeer};
  Print(c, Run(c, rounds));

  core.SetConsumerAttached(false);
  Mix_HaltChannel(-1);
  for (Mix_Chunk* chunk : chunks) Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return true;
}

}  // namespace procession::peers
