#pragma once
// The level page's list: on its first frame it pairs each entry with the level of the same place in
// the level list and locks the entries beyond the stored progress, and every entry that has no level;
// an imported song's entry is never locked. Progress made
// later in the scene shows when the scene is loaded again.
#include <memory>
#include <vector>

#include "dance/dance_data_category.h"
#include "platform/core/engine.h"
#include "screens/ui_level_item.h"

namespace procession {

class UILevelItemArea : public Component {
 public:
  std::shared_ptr<DanceDataCategory> danceDataCategory;
  std::vector<Ref<UILevelItem>> levelItems;  // in the order of the levels

  // The entry a player most likely wants next: the last unlocked one of the game's levels (never an
  // imported song's), else the first; nullptr
  // when the list has no live entry.
  UILevelItem* NewestUnlocked() const;

  void OnFirstFrame() override;
};

}  // namespace procession
