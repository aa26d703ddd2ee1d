/*
 * Plays sounds through pooled players, at once or from a timed queue, and sets the mixer's
 * volumes. Play takes a player from the idle queue or clones one, loads it and starts it; TakeBack
 * returns a finished player to that queue. PlayQueued only stores a request, which Update later
 * passes to Play, at most one per frame.
 */
#include "sound/audio_center.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/persistent_instance.h"
#include "platform/io/assets.h"

namespace procession {

Ref<AudioCenter> AudioCenter::instance_;

void AudioCenter::RegisterTemplates(Engine& engine) {
  // The player template must exist by the time a centre is built, because the centre's template
  // loads it by name.
  if (!engine.HasTemplate(kUnitTemplateName)) {
    engine.RegisterTemplate(kUnitTemplateName, [](SceneObject& root) {
      auto& source = root.AddComponent<AudioSource>();
      source.SetEnabled(false);  // a player's source is enabled when it starts
      root.AddComponent<AudioUnit>();
    });
  }
  if (!engine.HasTemplate(kTemplateName)) {
    engine.RegisterTemplate(kTemplateName, [&engine](SceneObject& root) {
      auto& center = root.AddComponent<AudioCenter>();
      center.playingArea = Ref<SceneObject>(&engine.CreateObject("Playing", &root));
      center.idleArea = Ref<SceneObject>(&engine.CreateObject("Idle", &root));
      AudioMixer mixer = AudioSystem::Current().Mixer();
      center.audioMixer = mixer;
      center.soundFxMixerGroup = mixer.FindGroup("Sound FX");
      center.bgmMixerGroup = mixer.FindGroup("Music");
      center.uiMixerGroup = mixer.FindGroup("UI");
      center.envMixerGroup = mixer.FindGroup("Env");
      center.overlayBgmMixerGroup = mixer.FindGroup("Overlay Music");
      center.audioUnitPrefab = Ref<SceneObject>(engine.LoadTemplate(kUnitTemplateName));
      const std::string category = AssetPath(kCategoryAsset).string();
      std::error_code ec;
      // The error_code form does not throw; a path that cannot be checked counts as missing.
      // Playing by name needs the category, while calls that bring their own data do not consult
      // it.
      if (std::filesystem::exists(category, ec))
        center.audioDataCategory = AudioDataCategory::LoadFile(category);
      else
        Log::Warning("Sound category " + category + " is missing; no sound will play");
    });
  }
}

AudioCenter* AudioCenter::Instance() { return PersistentInstance(instance_, kTemplateName, RegisterTemplates); }

void AudioCenter::OnCreate() {
  // Whichever way a centre is created it becomes the instance, and the latest one created wins.
  instance_ = Ref<AudioCenter>(this);
  idleAudioUnits_.Clear();
}

AudioUnit* AudioCenter::Play(Vec3 position, const std::shared_ptr<AudioData>& data, float volume) {
  // Tested before a player is taken; otherwise one would leave the idle queue and never be
  // started.
  if (!data) return nullptr;
  AudioUnit* unit = GetIdleAudioUnit();
  if (!unit) return nullptr;
  unit->SetAudioData(data);
  unit->SetVolume(volume);
  unit->SetPosition(position);
  // Comes last, since a recycled player still carries the sound, volume and position of its
  // previous use.
  unit->SetIsPlaying(true);
  return unit;
}

AudioUnit* AudioCenter::Play(std::string_view name) {
  if (!audioDataCategory) return nullptr;
  auto data = audioDataCategory->ByName(name);
  if (!data) return nullptr;
  return Play(Vec3(), data, 1.f);
}

// The length is tested before the push, so a maximum of 0 still lets one sound wait. The depth of
// the position is dropped, and Update plays at z 0.
void AudioCenter::PlayQueued(Vec3 position, const std::shared_ptr<AudioData>& data, float volume) {
  // Signed: a negative maximum accepts nothing.
  if (static_cast<long long>(playQueue_.Size()) > playQueueMaxLength) return;
  playQueue_.Push(PlayQueueInfo{Vec2(position.x, position.y), data, volume});
}

void AudioCenter::PlayQueued(Vec2 position, std::string_view name, float volume) {
  if (!audioDataCategory) return;
  auto data = audioDataCategory->ByName(name);
  if (!data) return;
  PlayQueued(Vec3(position.x, position.y, 0), data, volume);
}

AudioUnit* AudioCenter::GetIdleAudioUnit() {
  // Without recycling the idle queue is left alone and every sound gets a new player.
  if (enableRecycle) {
    while (!idleAudioUnits_.Empty()) {
      Ref<AudioUnit> unit = idleAudioUnits_.Pop();
      if (AudioUnit* u = unit.Get()) {  // a player destroyed while idle is never handed out
        // Clearing the mark lets TakeBack queue the player again when it finishes.
        u->idle_ = false;
        return u;
      }
    }
  }
  SceneObject* prefab = audioUnitPrefab.Get();
  if (!prefab) {
    Log::Error("Audio center: no player template to make a player from");
    return nullptr;
  }
  SceneObject& copy = Owner().GetEngine().Instantiate(*prefab);
  AudioUnit* unit = copy.GetComponent<AudioUnit>();
  if (!unit) {
    Log::Error("Audio center: the player template has no AudioUnit");
    // The faulty copy is already in the scene, so it is removed before giving up; otherwise each
    // attempt would leave one behind.
    Owner().GetEngine().Destroy(copy);
    return nullptr;
  }
  unit->center_ = Ref<AudioCenter>(this);
  // Players destroyed since the last one was made (finished without recycling, or taken by a scene
  // load) leave the list, so it stays as long as the live players however long the game runs.
  std::erase_if(audioUnits_, [](const Ref<AudioUnit>& u) { return !u; });
  audioUnits_.push_back(Ref<AudioUnit>(unit));
  return unit;
}

AudioUnit* AudioCenter::GetAudioUnit(int unitId) const {
  for (const auto& ref : audioUnits_)
    if (AudioUnit* u = ref.Get(); u && u->id == unitId) return u;
  return nullptr;
}

void AudioCenter::TakeBack(AudioUnit& unit) {
  // A player finished twice (stopped after its sound ended) waits in the queue once.
  if (!unit.idle_) {
    unit.idle_ = true;
    idleAudioUnits_.Push(Ref<AudioUnit>(&unit));
  }
  // Done even for a player already queued. Without an idle area the player keeps its parent but is
  // still reused.
  if (SceneObject* area = idleArea.Get()) unit.Owner().SetParent(area, true);
}

void AudioCenter::SetVolumes(float value, const char* first, const char* second) {
  if (!audioMixer) return;
  // Maps 0 to 1 linearly onto decibels: 0 gives -70, 0.5 gives -35 and 1 gives 0. The clamp keeps
  // 1.5 at 0 dB, so a setting never boosts the mix.
  const float db = -70.f + 70.f * std::clamp(value, 0.f, 1.f);
  audioMixer.SetFloat(first, db);
  if (second) audioMixer.SetFloat(second, db);
}

void AudioCenter::SetMusicVolume(float value) {
  // Stored as given, before the clamp and even without a mixer. The two setters below do likewise.
  musicVolume_ = value;
  SetVolumes(value, "Music Volume", "Overlay Music Volume");
}

void AudioCenter::SetSfxVolume(float value) {
  sfxVolume_ = value;
  SetVolumes(value, "Sound FX Volume", "UI Volume");
}

void AudioCenter::SetEnvVolume(float value) {
  envVolume_ = value;
  SetVolumes(value, "Env Volume", nullptr);
}

void AudioCenter::Update() {
  // Time counts only while something waits, so a sound queued after a silence still waits out the
  // gap.
  if (playQueue_.Empty()) return;
  playQueueTimer_ += Time::Delta();
  if (playQueueTimer_ >= playQueueGap) {
    // The excess is dropped, not carried over: with a gap of 0.1 and frames of 0.03 a sound starts
    // every fourth frame, at 0.12.
    playQueueTimer_ = 0;
    PlayQueueInfo info = playQueue_.Pop();
    Play(Vec3(info.pos.x, info.pos.y, 0), info.audioData, info.volume);
  }
}

}  // namespace procession
