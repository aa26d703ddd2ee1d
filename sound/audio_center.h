#pragma once
// The game's one sound service: plays sound definitions on pooled players, routes them to the five
// mixer groups, maps three volume settings onto the mixer's decibel parameters, and spaces queued
// sounds out in time. A singleton made from the "SYS Audio Center" template that survives scene loads.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "sound/audio_data.h"
#include "sound/audio_data_category.h"
#include "sound/audio_unit.h"
#include "sound/fifo_queue.h"

namespace procession {

class AudioCenter : public Component {
 public:
  struct PlayQueueInfo {
    Vec2 pos;
    std::shared_ptr<AudioData> audioData;
    float volume = 1;
  };

  static constexpr const char* kTemplateName = "SYS Audio Center";
  static constexpr const char* kUnitTemplateName = "SYS Audio Unit";
  // The sound category the template loads, relative to the asset folder.
  static constexpr const char* kCategoryAsset = "sounds/sound_category.json";

  std::shared_ptr<AudioDataCategory> audioDataCategory;
  bool enableRecycle = true;
  Ref<SceneObject> playingArea;
  Ref<SceneObject> idleArea;
  AudioMixer audioMixer;
  AudioMixerGroup soundFxMixerGroup;
  AudioMixerGroup uiMixerGroup;
  AudioMixerGroup bgmMixerGroup;
  AudioMixerGroup overlayBgmMixerGroup;
  AudioMixerGroup envMixerGroup;
  Ref<SceneObject> audioUnitPrefab;  // a player template: an AudioUnit and an AudioSource
  float playQueueGap = 0;
  int playQueueMaxLength = 0;

  // The singleton; made from the "SYS Audio Center" template on first use (the template is
  // registered with the current engine when it is missing). nullptr only if that fails.
  static AudioCenter* Instance();
  // Registers the two templates with `engine` unless they are there already.
  static void RegisterTemplates(Engine& engine);

  // Plays a definition on a pooled player; none (and no player taken) without a definition.
  AudioUnit* Play(const std::shared_ptr<AudioData>& data) { return Play(Vec3(), data, 1.f); }
  AudioUnit* Play(const std::shared_ptr<AudioData>& data, float volume) { return Play(Vec3(), data, volume); }
  AudioUnit* Play(Vec3 position, const std::shared_ptr<AudioData>& data, float volume);
  // By name in the sound category; a name that is not there plays nothing.
  AudioUnit* Play(std::string_view name);
  // Queues a request; it is dropped while the queue holds more than playQueueMaxLength (a negative
  // maximum drops every request).
  void PlayQueued(Vec3 position, const std::shared_ptr<AudioData>& data, float volume);
  void PlayQueued(Vec2 position, std::string_view name, float volume);

  // An idle player when recycling and one waits, else a new copy of the player template.
  AudioUnit* GetIdleAudioUnit();
  // The first live player whose id equals `unitId`; destroyed players are skipped.
  AudioUnit* GetAudioUnit(int unitId) const;
  int NextAudioID() { return ++audioID_; }

  // Stored as written; the mixer gets -70 + 70 × clamp(v, 0, 1) dB.
  float MusicVolume() const { return musicVolume_; }
  void SetMusicVolume(float value);
  float SfxVolume() const { return sfxVolume_; }
  void SetSfxVolume(float value);
  float EnvVolume() const { return envVolume_; }
  void SetEnvVolume(float value);

  // Read-only views, for tools and tests. The players in creation order; entries of destroyed
  // players (which read empty) are dropped when the next player is made.
  const std::vector<Ref<AudioUnit>>& AudioUnits() const { return audioUnits_; }
  size_t IdleCount() const { return idleAudioUnits_.Size(); }
  size_t PlayQueueLength() const { return playQueue_.Size(); }

  void OnCreate() override;
  void Update() override;

 private:
  friend class AudioUnit;
  void SetVolumes(float value, const char* first, const char* second);
  void TakeBack(AudioUnit& unit);

  static Ref<AudioCenter> instance_;
  float musicVolume_ = 1;
  float sfxVolume_ = 1;
  float envVolume_ = 1;
  std::vector<Ref<AudioUnit>> audioUnits_;
  FifoQueue<Ref<AudioUnit>> idleAudioUnits_;
  FifoQueue<PlayQueueInfo> playQueue_;
  float playQueueTimer_ = 0;
  int audioID_ = 0;
};

}  // namespace procession
