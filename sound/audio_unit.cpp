#include "sound/audio_unit.h"

#include <cmath>

#include "sound/audio_center.h"

namespace procession {

AudioSource* AudioUnit::Source() {
  if (!audioSource_) audioSource_ = Ref<AudioSource>(GetComponent<AudioSource>());
  return audioSource_.Get();
}

AudioCenter* AudioUnit::Center() const { return center_.Get(); }

void AudioUnit::ApplyVolume() {
  if (AudioSource* s = Source()) s->SetVolume(dataVolume_ * fadeVolumeMultiplier_ * volume_);
}

void AudioUnit::SetAudioData(std::shared_ptr<procession::AudioData> data) {
  audioData_ = std::move(data);
  if (!audioData_) return;
  AudioSource* s = Source();
  dataVolume_ = audioData_->Volume();
  dataPitch_ = audioData_->Pitch();
  if (!s) return;
  s->SetClip(audioData_->Clip());
  s->SetPitch(dataPitch_ * pitch_);
  s->SetLoop(audioData_->loop);
  s->SetSpatialBlend(audioData_->spatialBlend);
  if (audioData_->randomStartPos) {
    const auto& clip = s->Clip();
    const int64_t frames = clip ? clip->SampleCount() : 0;
    s->SetTimeSamples(static_cast<int64_t>(std::floor(Random::Value() * static_cast<float>(frames))));
  } else {
    s->SetTime(audioData_->startTime);
  }
  if (audioData_->fade.x > 0) fadeVolumeMultiplier_ = 0;
  if (AudioCenter* c = Center()) {
    switch (audioData_->mixerGroup) {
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
  const AudioSource* s = audioSource_ ? audioSource_.Get() : GetComponent<AudioSource>();
  return s ? s->Volume() : 0.f;
}

void AudioUnit::SetVolume(float multiplier) {
  volume_ = multiplier;
  ApplyVolume();
}

void AudioUnit::SetPitch(float multiplier) {
  pitch_ = multiplier;
  if (AudioSource* s = Source()) s->SetPitch(dataPitch_ * pitch_);
}

bool AudioUnit::IsPlaying() const {
  const AudioSource* s = audioSource_ ? audioSource_.Get() : GetComponent<AudioSource>();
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
  if (!audioData_) return;
  fadeVolumeMultiplier_ = 1;
  playingTimer_ = 0;
  ApplyVolume();
  isFadingOut_ = false;
  fadingOutTimer_ = 0;
  curDelay_ = audioData_->Delay();
  AudioSource* s = Source();
  if (!s) return;
  s->SetEnabled(true);
  s->Play(curDelay_);
  // A finish still pending from an earlier start would cut this one short.
  CancelTimedCalls();
  if (!s->Loop()) {
    // The sound lasts its length divided by the rate it plays at; at pitch 0 it holds until stopped.
    const float rate = std::fabs(s->Pitch());
    const auto& clip = s->Clip();
    if (rate > 0 && clip) CallAfter(curDelay_ + clip->Length() / rate, [this] { OnAudioFinishPlaying(); });
  }
  if (AudioCenter* c = Center(); c && c->playingArea) Owner().SetParent(c->playingArea.Get(), true);
}

void AudioUnit::Halt() {
  if (audioData_ && audioData_->fade.y > 0) {
    isFadingOut_ = true;
    fadingOutTimer_ = 0;
    return;
  }
  OnAudioFinishPlaying();
  if (AudioSource* s = Source()) s->Stop();
}

void AudioUnit::OnAudioFinishPlaying() {
  CancelTimedCalls();
  id = -1;
  target_.Reset();
  AudioCenter* c = Center();
  if (c && !c->enableRecycle) {
    Owner().GetEngine().Destroy(Owner());
    return;
  }
  if (AudioSource* s = Source()) s->SetEnabled(false);
  if (c) c->TakeBack(*this);
}

void AudioUnit::Update() {
  if (!audioData_) return;
  AudioSource* s = Source();
  if (!s) return;
  const float dt = Time::Delta();
  if (s->IsPlaying()) {
    playingTimer_ += dt;
    if (SceneObject* t = target_.Get()) SetPosition(t->Position());
    const float f = audioData_->fade.x;
    if (f > 0 && playingTimer_ < f) {
      fadeVolumeMultiplier_ = playingTimer_ / f;
      ApplyVolume();
    }
  }
  const float g = audioData_->fade.y;
  if (g > 0 && !audioData_->loop) {
    const auto& clip = s->Clip();
    if (clip && clip->Length() - s->Time() <= g) isFadingOut_ = true;
  }
  if (s->IsPlaying() && isFadingOut_ && g > 0) {
    fadingOutTimer_ += dt;
    fadeVolumeMultiplier_ = (g - fadingOutTimer_) / g;
    ApplyVolume();
    if (fadingOutTimer_ >= g) {
      isFadingOut_ = false;
      fadingOutTimer_ = 0;
      OnAudioFinishPlaying();
      s->Stop();
    }
  }
}

}  // namespace procession
