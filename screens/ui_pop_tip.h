#pragma once
// A pop tip area: callers queue short texts; at most one comes up every `addTime` seconds, and each
// one that comes up pushes every tip on screen one key further along the shared path of keys. Tips
// fade out when their stay at a key runs out, or retire when they reach the last key. Items are
// pooled children of the area, cloned from a template only when no idle one waits.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace procession {

class UIPopTipItem;

enum class PopTipType { None = 0, PureText = 1, Level = 2 };

// What a tip shows; the item reads the field its type names, and a missing field shows nothing.
struct PopTipPayload {
  std::optional<std::string> text;  // PureText
  std::optional<int> level;         // Level
};

class UIPopTip : public Component {
 public:
  struct Info {
    PopTipType type = PopTipType::None;
    std::optional<PopTipPayload> value;
  };
  struct StepInfo {
    float alpha = 1;
    float scale = 1;
    Vec2 offset;
    float stayTime = 0;  // seconds an item may rest at this key before it goes out
  };

  float addTime = 0;                // least time between two appearances
  float stayTime = 0;               // unused: each key's own stayTime governs
  float timeStep = 0;               // every move between keys, and the going out
  std::vector<StepInfo> stepInfos;  // at least 2
  // A UIPopTipItem with a TweenAlpha, a TweenScale and a TweenPosition; from a template without the
  // UIPopTipItem each tip that comes up is dropped, with one error line.
  Ref<SceneObject> popTipItemPrefab;

  // Items on screen, oldest first, and finished items waiting for reuse.
  std::deque<Ref<UIPopTipItem>> activeItems;
  std::deque<Ref<UIPopTipItem>> idleItems;

  void Add(PopTipType type, std::optional<PopTipPayload> value);
  void AddPureText(std::string text);
  // Removes every item on screen at once and drops the pending tips; idle items stay for reuse.
  void Clear();

  size_t PendingCount() const { return infos_.size(); }

  void Update() override;

 private:
  friend class UIPopTipItem;
  UIPopTipItem* TakeItem();
  void MoveAll();
  // Moves `item` from the active queue to the end of the idle queue.
  void Retire(UIPopTipItem& item);

  float addTimer_ = 0;
  std::deque<Info> infos_;
  bool reportedKeys_ = false;
  bool reportedPrefab_ = false;
};

}  // namespace procession
