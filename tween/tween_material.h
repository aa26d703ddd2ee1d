#pragma once
// Swaps the material of its scene object's mesh renderer between an In and an Out material, at
// once: there is no animation, time, ease, delay, event or flag. The renderer is looked up when
// first needed, and again while it is absent; without one only the state changes.
#include "platform/canvas/render.h"

namespace procession {

class TweenMaterial : public Component {
 public:
  MaterialRef valueIn;
  MaterialRef valueOut;
  bool startState = true;
  bool state = false;

  bool State() const { return state; }
  void SetState(bool value);
  void In();
  void Out();
  void Switch() { SetState(!state); }
  void ForceSetState(bool side);
  void ForceIn();
  void ForceOut();

  MeshRenderer* Renderer();

  void OnFirstFrame() override { ForceSetState(startState); }

 private:
  void Assign();

  Ref<MeshRenderer> renderer_;
};

}  // namespace procession
