#pragma once
// Mirrors a UI element across its parent's vertical centre line while the current language reads
// right to left: the anchored x is negated and a label's left and right alignment swap. The
// authored placement is what the mirror starts from, so going back to a left-to-right language
// restores it exactly. Elements whose side means something (the LEFT and RIGHT buttons) carry none;
// a UIKeepSides on an element keeps it and everything under it as authored.
#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/scene_object.h"

namespace procession {

class UIRightToLeftMirror : public Component {
 public:
  void OnCreate() override;
  void OnEnable() override { Follow(); }
  void Update() override { Follow(); }
  bool Mirrored() const { return mirrored_; }

 private:
  void Follow();

  float authoredX_ = 0;
  int authoredAlignment_ = -1;  // the label's alignment as authored; -1 without a label
  bool mirrored_ = false;
  uint64_t followedRevision_ = 0;  // the localisation's revision Follow last looked at; 0 before
};

// Marks an element whose children stand for the physical sides (the LEFT key's cap left of the
// RIGHT key's): MirrorForRightToLeft gives nothing under it a mirror.
class UIKeepSides : public Component {};

// Gives every element under `root` that sits off the centre line or has a left or right aligned
// label a mirror, but for those under a UIKeepSides.
void MirrorForRightToLeft(SceneObject& root);

}  // namespace procession
