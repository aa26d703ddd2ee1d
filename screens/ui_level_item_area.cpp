#include "screens/ui_level_item_area.h"

#include <string>

#include "dance/game_manager.h"

namespace procession {

UILevelItem* UILevelItemArea::NewestUnlocked() const {
  UILevelItem* first = nullptr;
  UILevelItem* newest = nullptr;
  for (const auto& ref : levelItems) {
    UILevelItem* item = ref.Get();
    if (!item) continue;
    if (!first) first = item;
    // A song is always open and says nothing of the progress.
    const bool song = item->DanceData() && !item->DanceData()->song.empty();
    if (!item->IsLocked() && !song) newest = item;
  }
  return newest ? newest : first;
}

void UILevelItemArea::OnFirstFrame() {
  const int level = GameManager::instance ? GameManager::instance->Level() : 0;
  const size_t levels = danceDataCategory ? danceDataCategory->danceDatas.size() : 0;
  if (levels < levelItems.size())
    Log::Error("UILevelItemArea: " + std::to_string(levelItems.size()) + " entries but only " + std::to_string(levels) +
               " levels in the level list; the entries without a level are locked");
  for (size_t i = 0; i < levelItems.size(); ++i) {
    UILevelItem* item = levelItems[i].Get();
    if (!item) continue;
    if (i >= levels) {
      // Nothing to start: an entry without a level must never look playable.
      item->SetIsLock(true);
      continue;
    }
    item->SetDanceData(danceDataCategory->danceDatas[i]);
    // An imported song stands outside the progress: it is always open.
    item->SetIsLock(danceDataCategory->danceDatas[i]->song.empty() && static_cast<int>(i) > level);
  }
}

}  // namespace procession
