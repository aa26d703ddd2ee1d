/*
 * Keeps elements mirrored or as authored, to suit the reading direction of the current language.
 * MirrorForRightToLeft walks a tree and adds the component where a position or alignment has a
 * side; OnCreate saves the authored values, and Follow works from those, not from the current
 * ones, so repeated switches do not add up.
 */
#include "screens/ui_right_to_left_mirror.h"

#include "platform/canvas/ui.h"
#include "platform/io/localisation.h"

namespace procession {

void UIRightToLeftMirror::OnCreate() {
  if (const LayoutRect* rect = Owner().GetComponent<LayoutRect>()) authoredX_ = rect->AnchoredPosition().x;
  if (const TextLabel* label = Owner().GetComponent<TextLabel>())
    authoredAlignment_ = static_cast<int>(label->alignment);
}

void UIRightToLeftMirror::Follow() {
  const Localisation& l = Localisation::Current();
  // Follow runs at every update; an unchanged revision makes that a single comparison.
  if (l.Revision() == followedRevision_) return;
  followedRevision_ = l.Revision();
  const bool mirror = l.IsRightToLeft(l.Language());
  // A switch between two languages of the same direction ends here, leaving the element untouched.
  if (mirror == mirrored_) return;
  mirrored_ = mirror;
  if (LayoutRect* rect = Owner().GetComponent<LayoutRect>()) {
    const Vec2 at = rect->AnchoredPosition();
    // An authored x of 40 becomes -40 and later 40 again; y is kept as it is now.
    rect->SetAnchoredPosition({mirror ? -authoredX_ : authoredX_, at.y});
  }
  if (TextLabel* label = Owner().GetComponent<TextLabel>(); label && authoredAlignment_ >= 0) {
    using Alignment = TextLabel::Alignment;
    const auto authored = static_cast<Alignment>(authoredAlignment_);
    label->alignment = !mirror || authored == Alignment::Center ? authored
                       : authored == Alignment::Left            ? Alignment::Right
                                                                : Alignment::Left;
  }
}

void MirrorForRightToLeft(SceneObject& root) {
  for (const auto& child : root.Children()) {
    SceneObject& o = *child;
    // Skips the whole subtree. The root passed in is itself never tested or mirrored.
    if (o.GetComponent<UIKeepSides>()) continue;
    const LayoutRect* rect = o.GetComponent<LayoutRect>();
    const TextLabel* label = o.GetComponent<TextLabel>();
    const bool off = rect && rect->AnchoredPosition().x != 0;
    const bool sided = label && label->alignment != TextLabel::Alignment::Center;
    // An existing mirror is kept, so the walk can be repeated over the same tree.
    if ((off || sided) && !o.GetComponent<UIRightToLeftMirror>()) o.AddComponent<UIRightToLeftMirror>();
    MirrorForRightToLeft(o);
  }
}

}  // namespace procession
