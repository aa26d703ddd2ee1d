#pragma once
// Animates one named shader property through a material property block handed to the scene
// object's mesh and sprite renderers. The block is the member's own, made at creation from the
// renderers' overrides (the sprite renderer's when both have some). All four components are
// animated; a Float property takes the first, Color and Vector properties take all four as a colour.
#include <string>

#include "platform/canvas/render.h"
#include "tween/tween_component.h"

namespace procession {

inline constexpr TweenTraits kTweenMPBTraits = [] {
  TweenTraits t = kCommonTweenTraits;
  t.triggerOutWhenInComplete = true;
  t.inSteps = TweenInSteps::StateEventChain;
  return t;
}();

class TweenMPB : public TweenComponent<TweenMPB, Vec4, kTweenMPBTraits> {
 public:
  enum class ValueType { Float = 0, Color = 1, Vector = 2 };

  ValueType valueType = ValueType::Float;
  std::string valueName;

 private:
  friend TweenComponent;
  void FindTargets();
  void WriteTarget(Vec4 value);

  Transient<Ref<MeshRenderer>> mesh_;
  Transient<Ref<SpriteRenderer>> sprite_;
  Transient<MaterialPropertyBlock> block_;
};

}  // namespace procession
