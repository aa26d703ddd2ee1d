#pragma once
// An outline drawn around its object's image, text or sprite while the component is enabled.
#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace procession {

class OutlineEffect : public Component {
 public:
  Color color{0, 0, 0, 1};

  // Thickness in the units of the outlined element (canvas units for UI, world units otherwise).
  float Width() const { return width_; }
  void SetWidth(float width) { width_ = width; }

 private:
  float width_ = 1;
};

}  // namespace procession
