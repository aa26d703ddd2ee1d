#pragma once
// Moves a prop between three parent points (ground, hand, back) by switching the weights of the
// multi-parent constraint on `mParentCon`. A request is applied once, at the next update after it
// was made; a later request before then replaces an earlier one.
#include "platform/core/engine.h"

namespace procession {

class mParent : public Component {
 public:
  enum class Mode { Idle = 0, Ground = 1, Hand = 2, Back = 3 };

  Ref<SceneObject> mParentCon;  // its constraint's sources 0, 1, 2 are the ground, hand and back

  // Entry points for authored bindings; each logs its name.
  void hand();
  void back();
  Mode PendingMode() const { return m_Mode_; }

  void OnFirstFrame() override;
  void Update() override;

 private:
  Mode m_Mode_ = Mode::Idle;
};

}  // namespace procession
