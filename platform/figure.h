#pragma once
// Articulated figures: a skeleton's bones built as scene objects under a character, each drawn as an
// outlined capsule dressed by its part (skin, suit, trousers, shoes, a shirt front and a top hat),
// and the ragdoll that lets the same bones fall under physics.
#include <string>

#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/math.h"

namespace procession {

struct FigureStyle {
  Color skin{0.93f, 0.76f, 0.62f, 1};
  Color suit{0.13f, 0.13f, 0.16f, 1};
  Color trousers{0.18f, 0.18f, 0.22f, 1};
  Color shoes{0.06f, 0.05f, 0.05f, 1};
  Color shirt{0.96f, 0.96f, 0.94f, 1};
  Color tie{0.55f, 0.08f, 0.1f, 1};
  Color hat{0.08f, 0.08f, 0.09f, 1};
  Color outline{0.03f, 0.03f, 0.04f, 1};
  float outlineWidth = 0.025f;  // world units
  bool wearsHat = true;
  bool wearsShirt = true;
  // The figure's parts draw at sortingOrder + their joint's depth (and + 1 for the shirt and hat).
  int sortingOrder = 0;
};

// Builds one child object per joint under `root` (each under its parent joint's object, the root
// joint directly under `root`), named after the joint and placed at its rest pose, with a
// CapsuleRenderer dressed by the joint's part. Returns the root joint's object.
SceneObject& BuildFigure(SceneObject& root, const Skeleton& skeleton, const FigureStyle& style);

// Gives every bone under `root` (found by joint name) a kinematic RigidBody and a CapsuleCollider in
// `collisionGroup` (use a negative group so that a ragdoll's bones pass through each other), and
// every bone but the root a RevoluteJoint to its parent's body at the joint, limited to the joint's
// limits. Bones that are missing are skipped.
void AddRagdoll(SceneObject& root, const Skeleton& skeleton, int collisionGroup);

}  // namespace procession
