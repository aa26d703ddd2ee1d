#pragma once
// Character animation on a 2-D pose rig: a skeleton of named joints, clips of key poses eased
// between keys, state machines of layers with cross-fades, the animation controller that plays a
// machine on a character's bone objects, and the multi-parent constraint. Skeletons, clips and
// machines are authored JSON (assets/animation/); see docs/animation.md for the file formats.
//
// A bone is a scene object named after its joint, found under the controller's rig root. A pose is
// one angle per joint (degrees about z, added to the joint's rest angle) and an offset of the root
// joint; the controller writes it into the bones' local placements on every update.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/motion/tweening.h"

namespace procession {

class DataValue;

// ---------------------------------------------------------------------------------------------
// Skeleton

struct Joint {
  std::string name;
  int parent = -1;      // index of the parent joint, always before this one; -1 for the root
  Vec2 offset;          // the joint's place in its parent's frame (the root's: under the rig root)
  float restAngle = 0;  // degrees about z relative to the parent; the bone runs along its own +y
  float length = 0;     // from the joint to the end of the bone, along +y
  float radius = 0.1f;  // half the limb's thickness, for drawing and colliders
  // What the bone is dressed as: "head", "neck", "hand" (skin), "torso", "upperArm", "lowerArm"
  // (suit), "foot" (shoes), anything else (trousers).
  std::string part;
  int depth = 0;                            // drawing order inside the figure (higher in front)
  float lowerLimit = -90, upperLimit = 90;  // ragdoll joint limits, degrees from the rest pose
};

class Skeleton {
 public:
  std::string name;
  std::vector<Joint> joints;

  int IndexOf(std::string_view jointName) const;  // -1 when absent
  // Pose channels: one angle per joint, then the root's x and y offset.
  size_t ChannelCount() const { return joints.size() + 2; }
  size_t RootXChannel() const { return joints.size(); }
  size_t RootYChannel() const { return joints.size() + 1; }
  // The channel named `channel` (a joint name, "rootX" or "rootY"), or -1.
  int ChannelOf(std::string_view channel) const;
};

// {"name": ..., "joints": [{"name", "parent", "offset": [x, y], "restAngle", "length", "radius",
// "part", "depth", "limits": [lo, hi]}, ...]}. Joint names are unique and a parent is named before
// its children. On failure returns false, leaves `out` alone and says what was wrong in `error`
// (one line naming the file, the field and what was expected).
bool ReadSkeleton(const DataValue& value, std::string_view file, Skeleton& out, std::string& error);
bool LoadSkeleton(const std::string& path, Skeleton& out, std::string& error);

// The bone of joint `jointName`: the first object of that name below `root`, depth first; nullptr
// when absent.
SceneObject* FindBone(SceneObject& root, std::string_view jointName);
// A bone's local rotation for a joint angle: `degrees` about z, since the rig lives in the x-y plane.
Quat BoneRotation(float degrees);

// ---------------------------------------------------------------------------------------------
// Poses and clips

// Values of every channel and which of them are set; a layer passes unset channels through.
struct Pose {
  std::vector<float> values;
  std::vector<uint8_t> set;
  void Reset(size_t channels);  // all unset and 0; keeps its storage when the size is unchanged
};

// Key poses over one cycle. A clip names the channels it moves; every key gives all of them.
class AnimationClip {
 public:
  struct Key {
    float time = 0;             // normalised, 0 to 1 over the cycle; the first key is at 0
    std::vector<float> values;  // one per entry of `channels`
  };
  std::string name;
  float length = 1;  // seconds of one cycle at speed 1
  bool loop = true;  // a looping clip runs from its last key back to its first
  Ease ease = Ease::InOutSine;
  std::vector<int> channels;  // skeleton channels, in the order of each key's values
  std::vector<Key> keys;      // by time

  // Writes this clip's channels at normalised time `t` (wrapped when looping, else clamped to
  // [0, 1]) into `pose`, marking them set.
  void Sample(float t, Pose& pose) const;
};

// ---------------------------------------------------------------------------------------------
// State machines

// The authored part of a controller: parameters with defaults, clips and layers of states.
class AnimationStateMachine {
 public:
  enum class ParameterKind : uint8_t { Trigger, Float, Bool };
  struct Parameter {
    std::string name;
    ParameterKind kind = ParameterKind::Trigger;
    float defaultValue = 0;  // floats; bools are 0 or 1
  };
  struct State {
    std::string name;
    int clip = -1;  // index into clips; -1 is an empty state, which leaves the layer's channels unset
    float speed = 1;
    int cycleOffsetParameter = -1;  // a float parameter added to the normalised time, or -1
  };
  struct Transition {
    enum class When : uint8_t { Trigger, BoolIs, ClipEnd };
    int from = -1;  // state index; -1 is any state
    int to = 0;
    When when = When::Trigger;
    int parameter = -1;  // the trigger or bool
    bool value = true;   // for BoolIs
    float fade = 0.2f;   // seconds of cross-fade
  };
  enum class Blend : uint8_t { Override, Additive };
  struct Layer {
    std::string name;
    float weight = 0;  // the authored starting weight
    Blend blend = Blend::Override;
    int defaultState = 0;
    std::vector<State> states;
    std::vector<Transition> transitions;  // tried in order; the first that fires wins
  };

  std::string name;
  std::shared_ptr<const Skeleton> skeleton;
  std::vector<Parameter> parameters;
  std::vector<AnimationClip> clips;
  std::vector<Layer> layers;

  int ParameterIndex(std::string_view parameterName) const;  // -1 when absent
  int StateIndex(int layer, std::string_view stateName) const;
};

// A machine file: {"name", "skeleton": "file.json", "clips": ["file.json", ...], "parameters":
// {"triggers": [...], "floats": {name: default}, "bools": {name: default}}, "layers": [...]}, with
// file names relative to the machine's own folder. A clip file holds {"clips": [...]}.
bool LoadAnimationStateMachine(const std::string& path, std::shared_ptr<const AnimationStateMachine>& out,
                               std::string& error);
// As above, from already parsed data; `folder` is where the files it names are found.
bool ReadAnimationStateMachine(const DataValue& value, std::string_view file, const std::string& folder,
                               std::shared_ptr<const AnimationStateMachine>& out, std::string& error);

// ---------------------------------------------------------------------------------------------
// The animation controller

// Plays a state machine on the bones under `rigRoot` (the own object when empty).
//
// Triggers set before an update are seen by every layer at that update and then cleared. A
// trigger, or a bool, whose transition leads to the state the layer already plays (or is fading
// to) does nothing: the state goes on without restarting. Each layer plays its state, cross-fading
// from the previous one, and is blended over the layers below by its weight: an override layer
// moves the channels it sets towards its pose, an additive one adds its pose. Layer 0 is usually
// the whole body at weight 1. Disabled, the controller writes nothing and time stands still.
class AnimationController : public Component {
 public:
  Ref<SceneObject> rigRoot;

  AnimationController() = default;
  AnimationController(const AnimationController& other);

  // Assigning a machine resets parameters, layer weights and states to the machine's defaults.
  void SetStateMachine(std::shared_ptr<const AnimationStateMachine> machine);
  const std::shared_ptr<const AnimationStateMachine>& StateMachine() const { return machine_; }

  // Parameters by name. A name the machine lacks, or of another kind, is ignored with one warning
  // line per name.
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;

  // Layers: weights are clamped to [0, 1]; an index outside [0, LayerCount()) is ignored with a
  // warning line (reads give 0).
  int LayerCount() const { return static_cast<int>(layers_.size()); }
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  // Playback speed: scales the time of every layer; 1 is the authored speed.
  float Speed() const { return speed_; }
  void SetSpeed(float speed);

  // The state a layer plays (the one it fades to during a cross-fade); empty without a machine.
  std::string_view CurrentStateName(int layer = 0) const;
  float NormalizedTime(int layer = 0) const;  // cycles played in the current state, from 0
  bool IsInTransition(int layer = 0) const;
  // Changes of state so far on a layer: a restarted state would count; tests watch it.
  uint64_t StateChangeCount(int layer = 0) const;

  // Finds the bones again at the next evaluation: call it after rebuilding the rig or changing
  // rigRoot (bones are otherwise found once, at the first evaluation after a machine is assigned).
  void Rebind() { bonesResolved_ = false; }

  // Advances by `seconds` of game time, applies pending triggers and writes the pose into the bones.
  void Evaluate(float seconds);
  const Pose& CurrentPose() const { return pose_; }

  void Update() override;

 private:
  struct LayerState {
    int current = 0, previous = -1;
    float time = 0, previousTime = 0;  // cycles played
    float fade = 0, fadeLength = 0;    // cross-fade progress and length, seconds
    float weight = 0;
    uint64_t changes = 0;
  };
  void ApplyTransitions(int layerIndex, LayerState& layer);
  void StartState(LayerState& layer, int state, float fade);
  void SampleState(int layerIndex, int state, float time, Pose& into) const;
  void ResolveBones();
  void WriteBones();
  int Parameter(std::string_view name, AnimationStateMachine::ParameterKind kind) const;
  void WarnOnce(std::string key, const std::string& what) const;

  std::shared_ptr<const AnimationStateMachine> machine_;
  std::vector<float> values_;  // per parameter: float value, bool 0/1, trigger 0/1
  std::vector<LayerState> layers_;
  std::vector<Ref<SceneObject>> bones_;  // per joint; resolved on the first evaluation
  bool bonesResolved_ = false;
  float speed_ = 1;
  Pose pose_, layerPose_, fromPose_;  // kept for their storage: evaluating allocates nothing
  mutable std::vector<std::string> warned_;
};

// ---------------------------------------------------------------------------------------------
// Multi-parent constraint

// Keeps `constrainedObject` (the own object when empty) placed by up to several parents at once:
// its world position and rotation are the weighted blend of where each source would put it. With
// maintainOffset, each source keeps the placement the object had relative to it on the first
// frame. When every weight is 0 the object is left where it is.
class MultiParentConstraint : public Component {
 public:
  struct Source {
    Ref<SceneObject> object;
    float weight = 0;
  };
  Ref<SceneObject> constrainedObject;
  bool maintainOffset = true;
  float weight = 1;  // how far the blend moves the object from where it stands, clamped to [0, 1]

  MultiParentConstraint() = default;
  // A copy keeps the fields and the sources; it captures its own offsets on its first frame.
  MultiParentConstraint(const MultiParentConstraint& other);

  // The sources as a list, read and written whole (a write takes effect at the next update).
  const std::vector<Source>& Sources() const { return sources_; }
  void SetSources(std::vector<Source> sources);
  void SetSourceWeight(size_t index, float weight);  // an index beyond the list is ignored

  // Places the object now; Update calls it.
  void Apply();

  void OnFirstFrame() override;
  void Update() override;

 private:
  void CaptureOffsets();
  std::vector<Source> sources_;
  std::vector<Vec3> offsetPositions_;  // in each source's frame
  std::vector<Quat> offsetRotations_;
  bool offsetsCaptured_ = false;
};

}  // namespace procession
