#pragma once
// Floating numbers over the game world: Add places a copy of the template chosen by its kind at
// the canvas position of a world point, and the copy runs its keys and destroys itself.
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace procession {

class UIHudArea : public Component {
 public:
  enum class Type { AddPoint = 0 };
  struct PrefabInfo {
    Type type = Type::AddPoint;
    Ref<SceneObject> prefab;  // a UIHudItem, a TweenAlpha, a TweenScale, a TweenPosition and a LayoutRect
  };

  std::vector<PrefabInfo> prefabInfos;  // searched in order

  // Shows `value` over `world` with the first template of kind `type`; a kind without a template
  // shows nothing.
  void Add(int value, Vec2 world, Type type);
};

}  // namespace procession
