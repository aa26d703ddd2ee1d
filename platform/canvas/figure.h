#pragma once
// Articulated figures: a skeleton's bones built as scene objects under a character, each drawn as an
// outlined capsule dressed by its part (skin, suit, trousers, shoes, a shirt front and a top hat),
// the ragdoll that lets the same bones fall under physics, and the coffin the bearers carry.
// Contents: FigureStyle, BuildFigure, AddRagdoll, CoffinStyle, CoffinParts, BuildCoffin.
#include <string>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/motion/animation.h"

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

struct CoffinStyle {
  Vec2 size{2.1f, 0.5f};  // the box, world units
  Color wood{0.36f, 0.2f, 0.12f, 1};
  Color inside{0.12f, 0.07f, 0.05f, 1};
  Color lid{0.42f, 0.24f, 0.14f, 1};
  Color trim{0.75f, 0.6f, 0.3f, 1};
  Color outline{0.03f, 0.03f, 0.04f, 1};
  float outlineWidth = 0.025f;
  float lidAngle = 25;  // degrees the lid stands open, hinged at the box's left end
  // The back of the box draws at sortingOrder, its front at sortingOrder + 20: a body between
  // them lies in the box.
  int sortingOrder = 0;
};

// The objects BuildCoffin made, for the caller to wire at build time (keep them as Refs).
struct CoffinParts {
  SceneObject* main = nullptr;   // the box, with its rigid body and collider
  SceneObject* cover = nullptr;  // the lid, with its own rigid body and collider
  SceneObject* bed = nullptr;    // inside the box, where the body's root goes (turned to lie along it)
};

// Builds a coffin under `root`, centred on it: "main" (the box: its back, its front panel with a gilt
// trim, a kinematic RigidBody and a BoxCollider of the box's size) and "cover" (the lid, standing
// open on the box's left end, with its own kinematic body and collider), and "bed" under "main".
CoffinParts BuildCoffin(SceneObject& root, const CoffinStyle& style);

}  // namespace procession
