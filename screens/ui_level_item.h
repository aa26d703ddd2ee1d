#pragma once
// One entry of the level page: the level's name, length and tempo, the player's best rank and
// percentage in the current judging mode, and a look that shows whether it is locked. Its press
// starts the level unless the entry is locked.
#include <memory>
#include <string>

#include "dance/dance_data.h"
#include "platform/canvas/ui.h"
#include "platform/core/engine.h"

namespace procession {

class UILevelItem : public Component {
 public:
  static constexpr Color kLockedTint{99 / 255.f, 99 / 255.f, 99 / 255.f, 180 / 255.f};
  static constexpr Color kUnlockedTint{0, 0, 0, 180 / 255.f};

  Ref<TextLabel> textName;
  Ref<TextLabel> textTime;
  Ref<TextLabel> textTempo;        // "96 BPM"
  Ref<TextLabel> textBestRank;     // empty before a won run
  Ref<TextLabel> textBestPercent;  // "97.42%"; empty before a won run
  Ref<UIImage> backgroundImage;
  Ref<UIImage> nextImage;  // shown while unlocked
  Ref<UIImage> lockImage;  // shown while locked

  const std::shared_ptr<procession::DanceData>& DanceData() const { return danceData_; }
  // Stores the level and writes its name, its length as "MM:SS", its tempo and its personal best.
  void SetDanceData(std::shared_ptr<procession::DanceData> data);
  // The lock look is applied only when the value changes; an entry starts unlocked.
  void SetIsLock(bool locked);
  bool IsLocked() const { return isLock_; }  // for tools and tests

  // The entry's press: starts its level through the canvas singleton, unless locked or without a level.
  void OnDown();

 private:
  bool isLock_ = false;
  std::shared_ptr<procession::DanceData> danceData_;
};

namespace detail {
// A length in seconds as whole minutes and seconds, each floored and at least two digits wide:
// 125.5 gives "02:05", 59.9 gives "00:59". A negative length, which level data never holds, counts
// no minutes and keeps its sign: -3 gives "00:-03".
std::string FormatLevelLength(float seconds);
// Beats a minute of a beat time in seconds, rounded to a whole number: 0.625 gives 96; 0 for a beat
// time that is not positive and finite.
int BeatsPerMinute(float beatTime);
}  // namespace detail

}  // namespace procession
