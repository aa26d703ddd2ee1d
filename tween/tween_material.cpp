/*
 * Keeps the chosen side in `state` and pushes the matching material to the renderer; the Force
 * methods write even when the side is unchanged.
 */
#include "tween/tween_material.h"

namespace procession {

MeshRenderer* TweenMaterial::Renderer() {
  if (!renderer_) renderer_ = GetComponent<MeshRenderer>();
  return renderer_.Get();
}

void TweenMaterial::Assign() {
  if (MeshRenderer* renderer = Renderer()) renderer->SetMaterial(state ? valueIn : valueOut);
}

void TweenMaterial::SetState(bool value) {
  if (value == state) return;
  state = value;
  Assign();
}

void TweenMaterial::In() {
  if (!state) SetState(true);
}

void TweenMaterial::Out() {
  if (state) SetState(false);
}

void TweenMaterial::ForceSetState(bool side) {
  state = side;
  Assign();
}

void TweenMaterial::ForceIn() {
  // Sets the opposite side first, since In does nothing once `state` is true.
  ForceSetState(false);
  In();
}

void TweenMaterial::ForceOut() {
  ForceSetState(true);
  Out();
}

}  // namespace procession
