#include "sound/audio_unit.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
  // A faded-in sound starts silent: a first frame at full volume would click. Started again while it
  // sounds (fading out, or still fading in), it fades in from the factor it had, for the same reason.
  AudioSource* s = Source();
  const bool sounding = s && s->IsPlaying();
  fadingIn_ = audioData_->fade.x > 0;
  if (!fadingIn_) {
    fadeVolumeMultiplier_ = 1;
    playingTimer_ = 0;
  } else if (sounding) {
    playingTimer_ = fadeVolumeMultiplier_ * audioData_->fade.x;
  } else {
    fadeVolumeMultiplier_ = 0;
    playingTimer_ = 0;
  }
  ApplyVolume();
  isFadingOut_ = false;
  fadingOutTimer_ = 0;
  const float delay = audioData_->Delay();
  delayLeft_ = delay;
  if (!s) return;
  s->SetEnabled(true);
  s->Play(delay);
  // A finish still pending from an earlier start would cut this one short.
  CancelTimedCalls();
  if (!s->Loop()) {
    // At pitch 0 the sound holds until stopped.
    if (const float left = RealTimeLeft(*s); std::isfinite(left)) CallAfter(left, [this] { OnAudioFinishPlaying(); });
  }
  if (AudioCenter* c = Center(); c && c->playingArea) Owner().SetParent(c->playingArea.Get(), true);
}

float AudioUnit::RealTimeLeft(const AudioSource& s) const {
  const auto& clip = s.Clip();
  const float rate = std::fabs(s.Pitch());
  if (!clip || rate == 0) return std::numeric_limits<float>::infinity();
  const float clipLeft = s.Pitch() < 0 ? s.Time() : clip->Length() - s.Time();
  return delayLeft_ + std::max(clipLeft, 0.f) / rate;
}

void AudioUnit::Halt() {
  if (audioData_ && audioData_->fade.y > 0) {
    if (!isFadingOut_) BeginFadeOut();
    return;
  }
  OnAudioFinishPlaying();
  if (AudioSource* s = Source()) s->Stop();
}

void AudioUnit::BeginFadeOut() {
  // A fade-in cut short hands over its factor; the fade-out keeps its length and ends at silence.
  isFadingOut_ = true;
  fadingOutTimer_ = 0;
  fadeOutFrom_ = fadeVolumeMultiplier_;
}

void AudioUnit::OnAudioFinishPlaying() {
  CancelTimedCalls();
  id = -1;
  target_.Reset();
  // A kept record of a destroyed player has nothing left to stop, destroy or queue.
  if (!GetSceneObject()) return;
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
    // The delay is waited out first: the timer counts only the time the sound has been audible.
    const float waited = std::min(delayLeft_, dt);
    delayLeft_ -= waited;
    playingTimer_ += dt - waited;
    if (SceneObject* t = target_.Get()) SetPosition(t->Position());
    if (fadingIn_ && !isFadingOut_) {
      const float f = audioData_->fade.x;
      fadeVolumeMultiplier_ = f > 0 ? std::min(playingTimer_ / f, 1.f) : 1.f;
      fadingIn_ = fadeVolumeMultiplier_ < 1.f;
      ApplyVolume();
    }
  }
  const float g = audioData_->fade.y;
  if (g > 0 && !isFadingOut_ && !audioData_->loop && RealTimeLeft(*s) <= g) BeginFadeOut();
  if (s->IsPlaying() && isFadingOut_ && g > 0) {
    fadingOutTimer_ += dt;
    fadeVolumeMultiplier_ = fadeOutFrom_ * ((g - fadingOutTimer_) / g);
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
