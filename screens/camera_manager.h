#pragma once
// Holds the scene's main camera, through which world positions are mapped onto the canvas.
#include "platform/canvas/render.h"
#include "platform/core/engine.h"

namespace procession {

class CameraManager : public Component {
 public:
  // The live instance: the last one created; empty once it is destroyed.
  static inline Ref<CameraManager> instance;

  Ref<Camera> main;

  void OnCreate() override;
};

}  // namespace procession
