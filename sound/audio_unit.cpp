#include "sound/audio_unit.h"

#include <cmath>

#include "sound/audio_center.h"

namespace procession {

AudioSource* AudioUnit::Source() {
  if (!audioSource) audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
  return audioSource.Get();
}

AudioCenter* AudioUnit::Center() const { return center.Get(); }

void AudioUnit::ApplyVolume() {
  if (AudioSource* s = Source()) s->SetVolume(dataVolume * fadeVolumeMultiplier * volume);
}

void AudioUnit::SetAudioData(std::shared_ptr<procession::AudioData> data) {
  audioData = std::move(data);
  if (!audioData) return;
  AudioSource* s = Source();
  dataVolume = audioData->Volume();
  dataPitch = audioData->Pitch();
  if (!s) return;
  s->SetClip(audioData->Clip());
  s->SetPitch(dataPitch * pitch);
  s->SetLoop(audioData->loop);
  s->SetSpatialBlend(audioData->spatialBlend);
  if (audioData->randomStartPos) {
    const auto& clip = s->Clip();
    const int64_t frames = clip ? clip->SampleCount() : 0;
    s->SetTimeSamples(static_cast<int64_t>(std::floor(Random::Value() * static_cast<float>(frames))));
  } else {
    s->SetTime(audioData->startTime);
  }
  if (audioData->fade.x > 0) fadeVolumeMultiplier = 0;
  if (AudioCenter* c = Center()) {
    switch (audioData->mixerGroup) {
      case AudioData::MixerGroup::SoundFX: s->SetOutputGroup(c->soundFxMixerGroup); break;
      case AudioData::MixerGroup::Music: s->SetOutputGroup(c->bgmMixerGroup); break;
      case AudioData::MixerGroup::UI: s->SetOutputGroup(c->uiMixerGroup); break;
      case AudioData::MixerGroup::Env: s->SetOutputGroup(c->envMixerGroup); break;
      case AudioData::MixerGroup::OverlayMusic: s->SetOutputGroup(c->overlayBgmMixerGroup); break;
      default: break;  // an unknown group keeps the routing it has
    }
  }
}

float AudioUnit::Volume() const {
  const AudioSource* s = audioSource ? audioSource.Get() : GetComponent<AudioSource>();
  return s ? s->Volume() : 0.f;
}

void AudioUnit::SetVolume(float multiplier) {
  volume = multiplier;
  ApplyVolume();
}

void AudioUnit::SetPitch(float multiplier) {
  pitch = multiplier;
  if (AudioSource* s = Source()) s->SetPitch(dataPitch * pitch);
}

bool AudioUnit::IsPlaying() const {
  const AudioSource* s = audioSource ? audioSource.Get() : GetComponent<AudioSource>();
  return s && s->IsPlaying();
}

void AudioUnit::SetIsPlaying(bool playing) {
  if (playing) {
    Start();
  } else {
    Halt();
  }
}

void AudioUnit::Start() {
  if (!audioData) return;
  fadeVolumeMultiplier = 1;
  playingTimer = 0;
  ApplyVolume();
  isFadingOut = false;
  fadingOutTimer = 0;
  curDelay = audioData->Delay();
  AudioSource* s = Source();
  if (!s) return;
  s->SetEnabled(true);
  s->Play(curDelay);
  // A finish still pending from an earlier start would cut this one short.
  CancelTimedCalls();
  if (!s->Loop()) {
    // The sound lasts its length divided by the rate it plays at; at pitch 0 it holds until stopped.
    const float rate = std::fabs(s->Pitch());
    const auto& clip = s->Clip();
    if (rate > 0 && clip) CallAfter(curDelay + clip->Length() / rate, [this] { OnAudioFinishPlaying(); });
  }
  if (AudioCenter* c = Center(); c && c->playingArea) Owner().SetParent(c->playingArea.Get(), true);
}

void AudioUnit::Halt() {
  if (audioData && audioData->fade.y > 0) {
    isFadingOut = true;
    fadingOutTimer = 0;
    return;
  }
  OnAudioFinishPlaying();
  if (AudioSource* s = Source()) s->Stop();
}

void AudioUnit::OnAudioFinishPlaying() {
  CancelTimedCalls();
  id = -1;
  target.Reset();
  AudioCenter* c = Center();
  if (c && !c->enableRecycle) {
    Owner().GetEngine().Destroy(Owner());
    return;
  }
  if (AudioSource* s = Source()) s->SetEnabled(false);
  if (c) c->TakeBack(*this);
}

void AudioUnit::Update() {
  if (!audioData) return;
  AudioSource* s = Source();
  if (!s) return;
  const float dt = Time::Delta();
  if (s->IsPlaying()) {
    playingTimer += dt;
    if (SceneObject* t = target.Get()) SetPosition(t->Position());
    const float f = audioData->fade.x;
    if (f > 0 && playingTimer < f) {
      fadeVolumeMultiplier = playingTimer / f;
      ApplyVolume();
    }
  }
  const float g = audioData->fade.y;
  if (g > 0 && !audioData->loop) {
    const auto& clip = s->Clip();
    if (clip && clip->Length() - s->Time() <= g) isFadingOut = true;
  }
  if (s->IsPlaying() && isFadingOut && g > 0) {
    fadingOutTimer += dt;
    fadeVolumeMultiplier = (g - fadingOutTimer) / g;
    ApplyVolume();
    if (fadingOutTimer >= g) {
      isFadingOut = false;
      fadingOutTimer = 0;
      OnAudioFinishPlaying();
      s->Stop();
    }
  }
}

}  // namespace procession
