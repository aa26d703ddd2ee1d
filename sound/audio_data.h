#pragma once
// A sound definition: which clips a sound may play, how loud, at what pitch and with how much random
// spread, through which mixer group, looping or not, from where, after what delay and with what fades.
// Read-only while the game runs; the derived reads draw fresh random numbers every time.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/math.h"

namespace procession {

class AudioData {
 public:
  enum class MixerGroup : int { SoundFX = 0, Music = 1, UI = 2, Env = 3, OverlayMusic = 4 };

  std::vector<std::shared_ptr<AudioClip>> clips;  // at least one is authored
  int id = 0;                                     // index in the sound category, set by its authoring step
  std::string name;
  float volume = 1;
  float volumeVariant = 0;
  float pitch = 1;
  float pitchVariant = 0;
  MixerGroup mixerGroup = MixerGroup::SoundFX;
  bool loop = false;
  float startTime = 0;
  bool randomStartPos = false;
  Vec2 delay;  // x shortest, y longest wait before the sound starts, seconds
  Vec2 fade;   // x fade-in, y fade-out length, seconds; 0 means none
  float spatialBlend = 1;

  // A uniformly chosen clip; nullptr only for a definition without clips, which is not supported.
  std::shared_ptr<AudioClip> Clip() const;
  // volume ± volumeVariant, clamped to [0, 1].
  float Volume() const;
  // pitch ± pitchVariant, not clamped.
  float Pitch() const;
  // Uniform in [delay.x, delay.y] seconds.
  float Delay() const;

  // Authoring step after `clips` changes: the name becomes the first clip's name up to its last
  // space ("Hit 01" gives "Hit"); a name without a space leaves `name` as it is.
  void OnClipsChanged();

  static const char* MixerGroupName(MixerGroup group);
};

}  // namespace procession
