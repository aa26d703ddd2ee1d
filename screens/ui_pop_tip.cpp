/*
 * Queues tips and shows them one at a time, at least addTime of game time apart. Update takes the
 * front entry, gets an item from TakeItem, fills it and calls MoveAll, which steps all shown
 * items. An item that reaches the last index of stepInfos is retired to idleItems, where TakeItem
 * looks before it copies the prefab.
 */
#include "screens/ui_pop_tip.h"

#include <algorithm>

#include "screens/ui_pop_tip_item.h"
#include "sound/audio_center.h"

namespace procession {

void UIPopTip::Add(PopTipType type, std::optional<PopTipPayload> value) { infos_.push_back({type, std::move(value)}); }

void UIPopTip::AddPureText(std::string text) {
  PopTipPayload payload;
  payload.text = std::move(text);
  Add(PopTipType::PureText, std::move(payload));
}

// Destroys the shown items instead of making them idle, and drops the waiting tips; items already
// idle are kept for reuse.
void UIPopTip::Clear() {
  for (auto& ref : activeItems) {
    if (UIPopTipItem* item = ref.Get()) {
      item->isActive = false;
      if (SceneObject* o = item->GetSceneObject()) o->GetEngine().Destroy(*o);
    }
  }
  activeItems.clear();
  infos_.clear();
}

void UIPopTip::Update() {
  // Time spent with an empty queue doesn't count towards the next tip.
  if (infos_.empty()) return;
  addTimer_ += Time::Delta();
  if (addTimer_ < addTime) return;
  // The tips stay queued in this case, and the error is logged only once.
  if (stepInfos.size() < 2) {
    if (!reportedKeys_) Log::Error("UIPopTip on " + Owner().Name() + ": stepInfos needs at least 2 keys; no tip shows");
    reportedKeys_ = true;
    return;
  }
  UIPopTipItem* item = TakeItem();
  if (!item) {
    // A template without the item component can never show a tip: drop this one rather than make
    // a copy for it again every frame.
    if (popTipItemPrefab) {
      infos_.pop_front();
      addTimer_ = 0;
    }
    // With no prefab set the tip stays in the queue and is tried again on the next step.
    return;
  }
  addTimer_ = 0;
  // Moved out first, because pop_front destroys the entry.
  Info info = std::move(infos_.front());
  infos_.pop_front();
  if (item->audioIn)
    if (AudioCenter* audio = AudioCenter::Instance()) audio->Play(item->audioIn);
  item->SetValue(std::move(info.value));
  item->SetType(info.type);
  item->Reset();
  item->isActive = true;
  // Added before MoveAll, so the new item takes its first step together with the older ones.
  activeItems.emplace_back(item);
  MoveAll();
}

UIPopTipItem* UIPopTip::TakeItem() {
  while (!idleItems.empty()) {
    Ref<UIPopTipItem> ref = idleItems.front();
    idleItems.pop_front();
    // An object waiting for destruction can still be reached through its reference, so it is
    // discarded here too.
    if (UIPopTipItem* item = ref.Get(); item && !item->Owner().IsDestroyPending()) return item;
  }
  if (!popTipItemPrefab) {
    if (!reportedPrefab_) Log::Error("UIPopTip on " + Owner().Name() + ": no popTipItemPrefab to make an item from");
    reportedPrefab_ = true;
    return nullptr;
  }
  SceneObject& copy = Owner().GetEngine().Instantiate(*popTipItemPrefab, &Owner());
  copy.SetActive(true);
  UIPopTipItem* item = copy.GetComponent<UIPopTipItem>();
  if (!item) {
    if (!reportedPrefab_)
      Log::Error("UIPopTip on " + Owner().Name() + ": popTipItemPrefab carries no UIPopTipItem; its tips are dropped");
    reportedPrefab_ = true;
    copy.GetEngine().Destroy(copy);
  }
  return item;
}

void UIPopTip::MoveAll() {
  // Dead references must go first, as the lines below use each item without checking it.
  std::erase_if(activeItems, [](const Ref<UIPopTipItem>& r) { return !r; });
  for (auto& ref : activeItems) ref->Step();
  if (activeItems.empty()) return;
  UIPopTipItem* oldest = activeItems.front().Get();
  // With 4 keys an item retires at step 3. Only the front is checked, the item shown longest.
  if (oldest->step == static_cast<int>(stepInfos.size()) - 1) Retire(*oldest);
}

void UIPopTip::Retire(UIPopTipItem& item) {
  item.isActive = false;
  auto it = std::find_if(activeItems.begin(), activeItems.end(),
                         [&](const Ref<UIPopTipItem>& r) { return r.Get() == &item; });
  if (it != activeItems.end()) activeItems.erase(it);
  idleItems.emplace_back(&item);
}

}  // namespace procession
