/*
 * Turns an authored sound definition into the values for one start of a sound. The random spread
 * is drawn anew on each read, so a caller that needs the same value twice must keep it.
 */
#include "sound/audio_data.h"

#include <algorithm>

namespace procession {

std::shared_ptr<AudioClip> AudioData::Clip() const {
  if (clips.empty()) return nullptr;
  return clips[static_cast<size_t>(Random::Range(0, static_cast<int>(clips.size())))];
}

// With volume 0.9 and variant 0.3 a draw falls between 0.6 and 1.2, and whatever exceeds 1 becomes
// 1.
float AudioData::Volume() const { return std::clamp(volume + Random::Range(-volumeVariant, volumeVariant), 0.f, 1.f); }

float AudioData::Pitch() const { return pitch + Random::Range(-pitchVariant, pitchVariant); }

float AudioData::Delay() const { return Random::Range(delay.x, delay.y); }

void AudioData::OnClipsChanged() {
  if (clips.empty() || !clips.front()) return;
  const std::string& clipName = clips.front()->Name();
  const size_t space = clipName.rfind(' ');
  if (space != std::string::npos) name = clipName.substr(0, space);
}

const char* AudioData::MixerGroupName(MixerGroup group) {
  switch (group) {
    case MixerGroup::SoundFX: return "SoundFX";
    case MixerGroup::Music: return "Music";
    case MixerGroup::UI: return "UI";
    case MixerGroup::Env: return "Env";
    case MixerGroup::OverlayMusic: return "OverlayMusic";
  }
  return "";
}

}  // namespace procession
