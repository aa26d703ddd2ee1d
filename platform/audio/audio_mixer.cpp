/*
 * Turns group and parameter names into indices and passes per-group levels in decibels to and from
 * the shared core. A name is matched exactly against one of two parallel tables, and its position
 * there is the index the core is called with. Bad indices, unknown names and a null core_ are
 * turned away before the core is reached, with an empty result, false or zero gain.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/audio/audio.h"
#include "platform/audio/internal/audio_core.h"

namespace procession {

namespace {
// Index order matches the game's routing enumeration: sound effects, music, UI, environment,
// overlay music.
constexpr std::string_view kGroupNames[AudioMixer::kGroupCount] = {"Sound FX", "Music", "UI", "Env", "Overlay Music"};
// Entries must stay in the order of kGroupNames: the index found here goes to the core as the
// group index, so reordering one table alone would make a parameter drive another group.
constexpr std::string_view kParameterNames[AudioMixer::kGroupCount] = {"Sound FX Volume", "Music Volume", "UI Volume",
                                                                       "Env Volume", "Overlay Music Volume"};

int ParameterIndex(std::string_view name) {
  for (int i = 0; i < AudioMixer::kGroupCount; ++i)
    if (kParameterNames[i] == name) return i;
  return -1;
}
}  // namespace

std::string_view AudioMixerGroup::Name() const { return core_ ? AudioMixer::GroupName(index_) : std::string_view{}; }

std::string_view AudioMixer::GroupName(int index) {
  return index >= 0 && index < kGroupCount ? kGroupNames[index] : std::string_view{};
}

std::string_view AudioMixer::ParameterName(int index) {
  return index >= 0 && index < kGroupCount ? kParameterNames[index] : std::string_view{};
}

float AudioMixer::DecibelsToGain(float decibels) {
  // Written as a negated comparison so that NaN also lands here and gives silence. Above the
  // threshold, 0 dB gives 1, and -20 dB gives 10^(-1) = 0.1.
  if (!(decibels > kSilenceDecibels)) return 0.f;
  // Finite however loud: an infinite gain would turn a silent sample into a value that is not a number.
  return std::min(std::pow(10.f, decibels / 20.f), std::numeric_limits<float>::max());
}

AudioMixerGroup AudioMixer::Group(int index) const {
  if (!core_ || index < 0 || index >= kGroupCount) return {};
  return AudioMixerGroup(core_, index);
}

AudioMixerGroup AudioMixer::FindGroup(std::string_view name) const {
  for (int i = 0; i < kGroupCount; ++i)
    if (kGroupNames[i] == name) return Group(i);
  return {};
}

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
  const int index = ParameterIndex(parameter);
  if (!core_ || index < 0) {
    Log::Error("Audio mixer: no exposed parameter \"" + std::string(parameter) + "\"");
    return false;
  }
  // NaN and infinities leave the stored level as it was; a finite value at or below
  // kSilenceDecibels is how DecibelsToGain is brought to zero.
  if (!std::isfinite(decibels)) {
    Log::Error("Audio mixer: \"" + std::string(parameter) + "\" needs a finite value in decibels");
    return false;
  }
  core_->SetGroupDecibels(index, decibels);
  return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
  const int index = ParameterIndex(parameter);
  if (!core_ || index < 0) {
    Log::Error("Audio mixer: no exposed parameter \"" + std::string(parameter) + "\"");
    return false;
  }
  // Written on success only, so after a false return the caller's variable still holds what it
  // held before.
  decibels = core_->GroupDecibels(index);
  return true;
}

float AudioMixer::GroupGain(int index) const {
  if (!core_ || index < 0 || index >= kGroupCount) return 0.f;
  return core_->GroupGain(index);
}

}  // namespace procession
