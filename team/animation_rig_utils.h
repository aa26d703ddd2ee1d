#pragma once
// An authoring aid of the characters' rigs: snaps its object onto a target.
#include <vector>

#include "platform/core/engine.h"

namespace procession {

class AnimationRigUtils : public Component {
 public:
  std::vector<Ref<SceneObject>> childrenToAdd;  // kept for authors; nothing in the game reads it

  // World position first, then world rotation, taken from `target`.
  void SyncWorldPosAndRot(SceneObject& target);
  // An authoring button that does nothing.
  void AddAllChildren(SceneObject& /*root*/) {}
};

}  // namespace procession
