/*
 * Seeds one shared property block from the renderers, then changes only the named property in it
 * and hands the whole block back on each write.
 */
#include "tween/tween_mpb.h"

namespace procession {

void TweenMPB::FindTargets() {
  *mesh_ = GetComponent<MeshRenderer>();
  *sprite_ = GetComponent<SpriteRenderer>();
  if (MeshRenderer* mesh = mesh_->Get()) mesh->GetPropertyBlock(*block_);
  // Reads into the same block, so this must stay after the mesh read.
  if (SpriteRenderer* sprite = sprite_->Get()) sprite->GetPropertyBlock(*block_);
}

void TweenMPB::WriteTarget(Vec4 value) {
  switch (valueType) {
    case ValueType::Float: block_->SetFloat(valueName, value.x); break;
    case ValueType::Color:
    case ValueType::Vector: block_->SetColor(valueName, Color{value.x, value.y, value.z, value.w}); break;
  }
  if (MeshRenderer* mesh = mesh_->Get()) mesh->SetPropertyBlock(*block_);
  if (SpriteRenderer* sprite = sprite_->Get()) sprite->SetPropertyBlock(*block_);
}

}  // namespace procession
