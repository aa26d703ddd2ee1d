/*
 * Holds one source's playback settings and drives a single voice in the audio core with them. The
 * voice is acquired on the first play that passes its checks; until then setters only store
 * values, which Bind later pushes in one go. Each play or live seek takes a new generation number,
 * and a report from the core counts only if it carries that number. Refresh applies this test to
 * notice that a clip has ended, so the queries call it before they trust playing_.
 */
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/internal/audio_core.h"

namespace procession {

namespace {
// The longest delay a play waits, about three years at 384 kHz: far past any run, and far inside
// int64 however the mixer counts it down.
constexpr double kMaxDelayFrames = 9.0e15 / 256;

std::string Where(const AudioSource& s) {
  const SceneObject* o = s.GetSceneObject();
  return "Audio source on \"" + (o ? o->Name() : std::string("?")) + "\"";
}
}  // namespace

AudioSource::AudioSource() = default;

// Copies the settings but neither the voice nor the play state: with a shared voice_, both
// destructors would release it.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      clip_(other.clip_),
      volume_(other.volume_),
      pitch_(other.pitch_),
      loop_(other.loop_),
      spatialBlend_(other.spatialBlend_),
      group_(other.group_) {}

AudioSource::~AudioSource() {
  if (core_ && voice_ >= 0) core_->ReleaseVoice(voice_);
}

void AudioSource::Bind() {
  // The system current at the first call is kept, so later plays reuse the same core and voice.
  if (core_) return;
  core_ = AudioSystem::Current().core_;
  voice_ = core_->AcquireVoice();
  PushParameters();
}

void AudioSource::PushParameters() {
  if (voice_ < 0) return;
  core_->SetVolume(voice_, volume_);
  core_->SetPitch(voice_, pitch_);
  core_->SetLoop(voice_, loop_);
  // A group of another system's mixer cannot route here; the source then plays ungrouped.
  core_->SetGroup(voice_, group_.core_ == core_ ? group_.index_ : -1);
}

void AudioSource::Refresh() const {
  if (!playing_ || voice_ < 0) return;
  core_->ReportStream(voice_);
  const auto report = core_->ReadReport(voice_);
  // A report with another generation belongs to an earlier play or seek, and its ended flag must
  // not stop the present one.
  if (report.generation == generation_ && report.ended) {
    playing_ = false;
    startFrame_ = 0;
  }
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  // Setting the same clip again returns early, so it does not interrupt a running play.
  if (clip == clip_) return;
  Stop();
  clip_ = std::move(clip);
  startFrame_ = 0;
}

void AudioSource::SetVolume(float volume) {
  // NaN has to be caught first because clamp would let it through; 1.5 becomes 1.
  volume_ = std::isfinite(volume) ? std::clamp(volume, 0.f, 1.f) : 0.f;
  if (voice_ >= 0) core_->SetVolume(voice_, volume_);
}

void AudioSource::SetPitch(float pitch) {
  if (!std::isfinite(pitch)) {
    Log::Warning(Where(*this) + ": pitch must be a finite number; kept " + std::to_string(pitch_));
    return;
  }
  pitch_ = pitch;
  if (voice_ >= 0) core_->SetPitch(voice_, pitch_);
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (voice_ >= 0) core_->SetLoop(voice_, loop_);
}

void AudioSource::SetOutputGroup(AudioMixerGroup group) {
  group_ = std::move(group);
  if (voice_ >= 0) core_->SetGroup(voice_, group_.core_ == core_ ? group_.index_ : -1);
}

int64_t AudioSource::TimeSamples() const {
  Refresh();
  if (!playing_ || voice_ < 0) return startFrame_;
  const auto report = core_->ReadReport(voice_);
  if (report.generation != generation_) return startFrame_;  // the voice has not taken the play yet
  // The last valid frame, not the count: 47999 for a clip of 48000 frames, and 0 with no clip or
  // an empty one.
  const int64_t last = clip_ ? std::max<int64_t>(clip_->SampleCount() - 1, 0) : 0;
  return std::clamp(static_cast<int64_t>(report.position), int64_t{0}, last);
}

void AudioSource::SetTimeSamples(int64_t frame) {
  const int64_t last = clip_ ? std::max<int64_t>(clip_->SampleCount() - 1, 0) : 0;
  startFrame_ = std::clamp(frame, int64_t{0}, last);
  Refresh();
  if (playing_ && voice_ >= 0) {
    // The new generation makes reports from before the seek stale, so TimeSamples answers with
    // startFrame_ until the voice has caught up.
    generation_ = core_->NextGeneration(voice_);
    core_->Seek(voice_, generation_, static_cast<double>(startFrame_));
  }
}

bool AudioSource::ReadPlaybackPoint(PlaybackPoint& point) const {
  Refresh();
  if (!playing_ || voice_ < 0 || !clip_ || clip_->Frequency() <= 0) return false;
  const auto report = core_->ReadReport(voice_);
  if (report.generation != generation_ || report.ended) return false;
  point.clipFrame = report.position;
  point.atFrame = report.atFrame;
  // Clip frames passed per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz output gives
  // 0.91875, and a negative pitch makes it negative.
  point.clipFramesPerFrame = static_cast<double>(pitch_) * clip_->Frequency() / core_->SampleRate();
  point.frequency = clip_->Frequency();
  return true;
}

float AudioSource::Time() const {
  if (!clip_ || clip_->Frequency() <= 0) return 0.f;
  return static_cast<float>(static_cast<double>(TimeSamples()) / clip_->Frequency());
}

void AudioSource::SetTime(float seconds) {
  if (!clip_ || !std::isfinite(seconds)) return;
  // Bounded to the clip before the conversion: an authored 1e30 s must not overflow int64.
  const double frame = std::floor(static_cast<double>(seconds) * clip_->Frequency());
  const auto end = static_cast<double>(clip_->SampleCount());
  // The end case passes the full count, which SetTimeSamples then clamps to the last frame.
  SetTimeSamples(frame <= 0 ? 0 : frame >= end ? clip_->SampleCount() : static_cast<int64_t>(frame));
}

void AudioSource::Play(float delaySeconds) {
  if (!IsActiveAndEnabled()) {
    Log::Warning(Where(*this) + ": cannot play while inactive or disabled");
    return;
  }
  if (!clip_) {
    Log::Warning(Where(*this) + ": no clip to play");
    return;
  }
  // A streaming clip plays from its file; backwards, a stream could not read ahead of it.
  if ((!clip_->Streaming() || pitch_ < 0) && !clip_->LoadAudioData()) return;  // the clip has said why
  // Comes after the checks above, so a refused play does not acquire a voice.
  Bind();
  if (voice_ < 0) return;
  // If the previous play has run out, this resets startFrame_ to 0 before it is read below, so the
  // clip starts over.
  Refresh();
  double start = static_cast<double>(startFrame_);
  // Taken before start is moved for backward play, so a reversed play from the top still passes
  // false although its start is the last frame.
  const bool fromInside = startFrame_ > 0;
  // Played backwards from the top, a clip starts at its end rather than ending at once.
  if (pitch_ < 0 && startFrame_ == 0) start = static_cast<double>(std::max<int64_t>(clip_->SampleCount() - 1, 0));
  const double delay = std::isfinite(delaySeconds) ? std::max(0.0, static_cast<double>(delaySeconds)) : 0.0;
  // Half a second at 48000 Hz waits 24000 frames; negative, NaN and infinite delays have already
  // become 0.
  const double delayFrames = std::min(delay * core_->SampleRate(), kMaxDelayFrames);
  generation_ = core_->NextGeneration(voice_);
  core_->Play(voice_, generation_, clip_, start, std::llround(delayFrames), fromInside);
  playing_ = true;
  // Keeps the start actually used, such as 47999 for a reversed clip of 48000 frames, for
  // TimeSamples to return until the voice takes the play.
  startFrame_ = static_cast<int64_t>(start);
}

void AudioSource::Stop() {
  // Lets a play that has already ended clear playing_, so the core is not told to stop it again.
  Refresh();
  if (playing_ && voice_ >= 0) core_->Stop(voice_);
  playing_ = false;
  startFrame_ = 0;
}

bool AudioSource::IsPlaying() const {
  Refresh();
  return playing_;
}

// Disabling also loses the position, since Stop sets startFrame_ to 0.
void AudioSource::OnDisable() { Stop(); }

}  // namespace procession
