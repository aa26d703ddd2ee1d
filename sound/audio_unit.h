#pragma once
// A pooled player: a scene object made from the audio center's player template, carrying an audio
// source. It configures the source from a sound definition, waits the drawn delay, fades in and out,
// can follow a scene object, and goes back to the center's idle queue when its sound ends.
// A caller may keep a record of a player past its destruction: every operation on it is then safe
// and does nothing that needs the scene object.
#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "sound/audio_data.h"

namespace procession {

class AudioCenter;

class AudioUnit : public Component {
 public:
  int id = -1;  // caller-assigned, for AudioCenter::GetAudioUnit; back to -1 when the player finishes

  // Writing configures the source from the definition: random clip, volume and pitch, loop,
  // spatial blend, start position, fade-in start and routing.
  const std::shared_ptr<procession::AudioData>& AudioData() const { return audioData_; }
  void SetAudioData(std::shared_ptr<procession::AudioData> data);

  // The audio source on the same scene object, looked up on first use and kept.
  AudioSource* Source();

  SceneObject* Target() const { return target_.Get(); }
  void SetTarget(SceneObject* object) { target_ = Ref<SceneObject>(object); }

  // Read: the source's current volume (definition × fade × multiplier). Write: the multiplier.
  float Volume() const;
  void SetVolume(float multiplier);
  // The caller's pitch multiplier; the source plays at the definition's drawn pitch times it.
  float Pitch() const { return pitch_; }
  void SetPitch(float multiplier);

  // The player's world position; a kept record of a destroyed player reads the origin and moves nowhere.
  Vec3 Position() const {
    const SceneObject* o = GetSceneObject();
    return o ? o->Position() : Vec3();
  }
  void SetPosition(Vec3 world) {
    if (SceneObject* o = GetSceneObject()) o->SetPosition(world);
  }

  // Writing true starts the sound; writing false stops it, through its fade-out when it has one.
  // Either fade starts from the factor the other had reached, so the volume never steps.
  bool IsPlaying() const;
  void SetIsPlaying(bool playing);
  void Play() { SetIsPlaying(true); }
  void Stop() { SetIsPlaying(false); }

  // The sound is over: forget the caller's id and target and go back to the idle queue (or be
  // destroyed when the center does not recycle).
  void OnAudioFinishPlaying();

  void Update() override;

 private:
  friend class AudioCenter;
  void Start();
  void Halt();
  void BeginFadeOut();
  void ApplyVolume();
  AudioCenter* Center() const;
  // Seconds until the sound ends by itself: the delay still to wait plus the clip left in the
  // direction of play at the rate it plays. Infinite at pitch 0 or without a clip.
  float RealTimeLeft(const AudioSource& s) const;

  std::shared_ptr<procession::AudioData> audioData_;
  Ref<AudioSource> audioSource_;
  Ref<SceneObject> target_;
  float volume_ = 1;
  float dataVolume_ = 1;
  float fadeVolumeMultiplier_ = 1;
  float pitch_ = 1;
  float dataPitch_ = 1;
  // Audible time since the last start (the delay is not counted), plus the head start of a fade-in
  // that took over from a fade-out: the fade-in factor is this over the fade-in length.
  float playingTimer_ = 0;
  float fadingOutTimer_ = 0;
  float fadeOutFrom_ = 1;  // the fade factor when the fade-out began; it falls from there to 0
  bool isFadingOut_ = false;
  float delayLeft_ = 0;      // of the delay drawn at the last start, still to wait before the sound is heard
  bool fadingIn_ = false;    // the fade-in factor has not yet reached 1
  bool idle_ = false;        // waiting in the center's idle queue
  Ref<AudioCenter> center_;  // the center that made this player
};

}  // namespace procession
