// Contents: readers of authored values; skeletons; poses and clips; state machines and their
// files; the animation controller; the multi-parent constraint.
#include "platform/motion/animation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/assert.h"
#include "platform/io/assets.h"
#include "platform/io/data_fields.h"
#include "platform/io/data_file.h"

namespace procession {

// ---------------------------------------------------------------------------------------------
// Reading authored values

namespace {

using detail::FieldError;
using detail::Item;
using detail::Member;

// Each reader returns false with `error` set; an absent optional member leaves `out` alone.
struct Reader {
  std::string_view file;
  // Refers to the caller's string, so the reader must not outlive it. It is written on failure and
  // otherwise left as it was.
  std::string& error;

  // Its result is false in every case, so a check can be written as "condition || Fail(...)" and
  // returned directly.
  bool Fail(std::string_view field, std::string_view expected, const DataValue* found) {
    error = FieldError(file, field, expected, found);
    return false;
  }
  bool Object(const DataValue& v, std::string_view field) { return v.IsObject() || Fail(field, "an object", &v); }
  bool Float(const DataValue& obj, std::string_view key, std::string_view field, float& out, bool required = false) {
    const DataValue* v = obj.Find(key);
    if (!v) return !required || Fail(Member(field, key), "a number", nullptr);
    return detail::AsFiniteFloat(*v, out) || Fail(Member(field, key), "a finite number", v);
  }
  bool Int(const DataValue& obj, std::string_view key, std::string_view field, int& out) {
    const DataValue* v = obj.Find(key);
    if (!v) return true;
    // The limit keeps the cast to int in range: 1000000 passes and 1000001 is refused.
    if (!v->IsNumber() || !v->integral || std::abs(v->number) > 1e6)
      return Fail(Member(field, key), "a whole number", v);
    out = static_cast<int>(v->number);
    return true;
  }
  bool Bool(const DataValue& obj, std::string_view key, std::string_view field, bool& out) {
    const DataValue* v = obj.Find(key);
    if (!v) return true;
    if (!v->IsBool()) return Fail(Member(field, key), "true or false", v);
    out = v->boolean;
    return true;
  }
  bool String(const DataValue& obj, std::string_view key, std::string_view field, std::string& out,
              bool required = false) {
    const DataValue* v = obj.Find(key);
    if (!v) return !required || Fail(Member(field, key), "a string", nullptr);
    // An optional string may be present but empty. The callers treat that like an absent one,
    // since both leave them with an empty string.
    if (!v->IsString() || (required && v->text.empty())) return Fail(Member(field, key), "a non-empty string", v);
    out = v->text;
    return true;
  }
  bool Pair(const DataValue& obj, std::string_view key, std::string_view field, float& a, float& b) {
    const DataValue* v = obj.Find(key);
    if (!v) return true;
    // The size is tested before the two items are touched. If the second number is bad, the first
    // may already be stored in a, so callers read into an object they drop on failure.
    if (!v->IsArray() || v->items.size() != 2 || !detail::AsFiniteFloat(v->items[0], a) ||
        !detail::AsFiniteFloat(v->items[1], b))
      return Fail(Member(field, key), "a pair of finite numbers [a, b]", v);
    return true;
  }
  bool Array(const DataValue& obj, std::string_view key, std::string_view field, const DataValue*& out, bool required) {
    // Sets out to null when the member is absent, so a caller with an optional list has to test
    // the pointer before reading items.
    out = obj.Find(key);
    if (!out) return !required || Fail(Member(field, key), "a list", nullptr);
    return out->IsArray() || Fail(Member(field, key), "a list", out);
  }
};

bool ParseEase(std::string_view name, Ease& out) {
  // Relies on the enum running from 0 to kEaseCount - 1 without gaps. The match is exact,
  // including case, and an unknown name leaves out unchanged.
  for (int i = 0; i < kEaseCount; ++i)
    if (name == EaseName(static_cast<Ease>(i))) {
      out = static_cast<Ease>(i);
      return true;
    }
  return false;
}

}  // namespace

SceneObject* FindBone(SceneObject& root, std::string_view jointName) {
  // Searches depth first: a child is tested, then everything below it, before its next sibling.
  // With duplicate names the first in that order wins, and root itself is not tested.
  for (const auto& child : root.Children()) {
    if (child->Name() == jointName) return child.get();
    if (SceneObject* found = FindBone(*child, jointName)) return found;
  }
  return nullptr;
}

Quat BoneRotation(float degrees) {
  // A quaternion carries half the angle, here about the z axis: 90 degrees gives z and w of about
  // 0.707 each.
  const float half = degrees * kDegToRad * 0.5f;
  return {0, 0, std::sin(half), std::cos(half)};
}

// ---------------------------------------------------------------------------------------------
// Skeleton

int Skeleton::IndexOf(std::string_view jointName) const {
  // A joint's index is also its channel number in a pose, so the order of joints must not change
  // once clips have been read against the skeleton.
  for (size_t i = 0; i < joints.size(); ++i)
    if (joints[i].name == jointName) return static_cast<int>(i);
  return -1;
}

int Skeleton::ChannelOf(std::string_view channel) const {
  // The two root names are tested before the joints, which is why ReadSkeleton refuses joints with
  // these names: their angles could not be addressed.
  if (channel == "rootX") return static_cast<int>(RootXChannel());
  if (channel == "rootY") return static_cast<int>(RootYChannel());
  return IndexOf(channel);
}

bool ReadSkeleton(const DataValue& value, std::string_view file, Skeleton& out, std::string& error) {
  Reader r{file, error};
  if (!r.Object(value, "skeleton")) return false;
  // Everything is read into a local skeleton and moved to out at the end, so a failure leaves the
  // caller's skeleton as it was.
  Skeleton s;
  const DataValue* joints = nullptr;
  if (!r.String(value, "name", "", s.name) || !r.Array(value, "joints", "", joints, true)) return false;
  if (joints->items.empty()) return r.Fail("joints", "at least one joint", joints);
  for (size_t i = 0; i < joints->items.size(); ++i) {
    const DataValue& j = joints->items[i];
    const std::string field = Item("joints", i);
    if (!r.Object(j, field)) return false;
    Joint joint;
    std::string parent;
    if (!r.String(j, "name", field, joint.name, true) || !r.String(j, "parent", field, parent) ||
        !r.Pair(j, "offset", field, joint.offset.x, joint.offset.y) ||
        !r.Float(j, "restAngle", field, joint.restAngle) || !r.Float(j, "length", field, joint.length) ||
        !r.Float(j, "radius", field, joint.radius) || !r.String(j, "part", field, joint.part) ||
        !r.Int(j, "depth", field, joint.depth) || !r.Pair(j, "limits", field, joint.lowerLimit, joint.upperLimit))
      return false;
    // The joint is not in the list yet, so the lookup sees just the earlier ones and a name cannot
    // clash with itself.
    if (joint.name == "rootX" || joint.name == "rootY" || s.IndexOf(joint.name) >= 0)
      return r.Fail(Member(field, "name"), "a joint name not used before (nor rootX or rootY)", j.Find("name"));
    if (joint.length < 0) return r.Fail(Member(field, "length"), "a length of 0 or more", j.Find("length"));
    if (!(joint.radius > 0)) return r.Fail(Member(field, "radius"), "a radius above 0", j.Find("radius"));
    if (joint.lowerLimit > joint.upperLimit)
      return r.Fail(Member(field, "limits"), "a lower limit not above the upper one", j.Find("limits"));
    if (i == 0) {
      if (!parent.empty())
        return r.Fail(Member(field, "parent"), "no parent for the first (root) joint", j.Find("parent"));
    } else {
      // The search covers just the joints already listed. A parent's index is therefore below its
      // child's, and the hierarchy cannot form a cycle. A later joint that gives no parent fails
      // here too, so the skeleton has a single root.
      joint.parent = s.IndexOf(parent);
      if (joint.parent < 0)
        return r.Fail(Member(field, "parent"), "the name of a joint listed before", j.Find("parent"));
    }
    s.joints.push_back(std::move(joint));
  }
  out = std::move(s);
  return true;
}

bool LoadSkeleton(const std::string& path, Skeleton& out, std::string& error) {
  DataValue value;
  return ReadDataFile(path, value, error) && ReadSkeleton(value, path, out, error);
}

// ---------------------------------------------------------------------------------------------
// Poses and clips

void Pose::Reset(size_t channels) {
  // The zeros matter as well as the cleared flags: Evaluate reads unset channels as 0 when it
  // blends, and additive layers add onto them.
  values.assign(channels, 0.0f);
  set.assign(channels, 0);
}

// Here t is a position in the cycle, where 1 is the whole clip, not seconds. The pose must already
// have been Reset to the skeleton's channel count; channels the clip does not drive keep their
// values and flags.
void AnimationClip::Sample(float t, Pose& pose) const {
  if (keys.empty()) return;
  if (!std::isfinite(t)) t = 0;
  if (loop) {
    // Keeps the fractional part, for negative times too: 2.25 becomes 0.25 and -0.25 becomes 0.75.
    t -= std::floor(t);
  } else {
    // A clip without loop holds its first pose before the start and its last pose after the end.
    t = std::clamp(t, 0.0f, 1.0f);
  }
  // The segment holding t: from key i to key i + 1, or from the last key back round to the first.
  size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].time <= t) ++i;
  // This is the last key at or before t. ReadClip requires the first key at time 0 and rising
  // times after it, so key 0 is a valid start. With keys at 0 and 0.5, a t of exactly 0.5 picks
  // the second.
  const Key& a = keys[i];
  const Key* b = nullptr;
  float span = 0;
  if (i + 1 < keys.size()) {
    b = &keys[i + 1];
    span = b->time - a.time;
  } else if (loop && keys.size() > 1) {
    // Past the last key a loop blends back to the first, which counts as lying at time 1. With the
    // last key at 0.8 and t at 0.9 the span is 0.2, and the blend is halfway.
    b = &keys.front();
    span = 1 - a.time;
  }
  float e = 0;
  // The span is 0 when a looping clip has a key at time 1 and t was rounded up to 1, as a tiny
  // negative time is in float. Then the key's own values are used and nothing is divided by zero.
  if (b && span > 0) e = EaseValue(ease, (t - a.time) / span);
  for (size_t c = 0; c < channels.size(); ++c) {
    // The values of a key run parallel to the clip's channel list, so c indexes both, while
    // channels[c] gives the place in the pose.
    const float va = a.values[c];
    const float v = b ? va + (b->values[c] - va) * e : va;
    pose.values[static_cast<size_t>(channels[c])] = v;
    pose.set[static_cast<size_t>(channels[c])] = 1;
  }
}

namespace {

// Turns channel names into pose indices while loading, so that sampling needs no name lookups. The
// first key decides which channels the clip drives and in which order; later keys have to give the
// same ones.
bool ReadClip(const DataValue& value, std::string_view file, std::string_view field, const Skeleton& skeleton,
              AnimationClip& out, std::string& error) {
  Reader r{file, error};
  if (!r.Object(value, field)) return false;
  AnimationClip clip;
  std::string ease;
  const DataValue* keys = nullptr;
  if (!r.String(value, "name", field, clip.name, true) || !r.Float(value, "length", field, clip.length) ||
      !r.Bool(value, "loop", field, clip.loop) || !r.String(value, "ease", field, ease) ||
      !r.Array(value, "keys", field, keys, true))
    return false;
  // Evaluate divides by this length to turn seconds into cycles.
  if (!(clip.length > 0))
    return r.Fail(Member(field, "length"), "a cycle length above 0 seconds", value.Find("length"));
  if (!ease.empty() && !ParseEase(ease, clip.ease))
    return r.Fail(Member(field, "ease"), "an ease name such as Linear, InOutSine or OutBack", value.Find("ease"));
  const std::string keysField = Member(field, "keys");
  if (keys->items.empty()) return r.Fail(keysField, "at least one key", keys);
  std::vector<std::string> names;  // the channels, as the first key names them
  for (size_t k = 0; k < keys->items.size(); ++k) {
    const DataValue& key = keys->items[k];
    const std::string keyField = Item(keysField, k);
    if (!r.Object(key, keyField)) return false;
    AnimationClip::Key out_key;
    if (!r.Float(key, "time", keyField, out_key.time, true)) return false;
    // With -1 for the first key, the comparison has a value to work on before there is a previous
    // key.
    const float before = k == 0 ? -1 : clip.keys.back().time;
    // Starting at 0 means Sample finds a key at or before its time, and strictly rising times keep
    // the spans between neighbouring keys above 0.
    if ((k == 0 && out_key.time != 0) || (k > 0 && !(out_key.time > before)) || out_key.time > 1)
      return r.Fail(Member(keyField, "time"),
                    k == 0 ? "0 for the first key" : "a time after the previous key's, at most 1", key.Find("time"));
    const DataValue* pose = key.Find("pose");
    const std::string poseField = Member(keyField, "pose");
    if (!pose || !pose->IsObject() || pose->members.empty())
      return r.Fail(poseField, "an object of channel values (joint angles, rootX, rootY)", pose);
    if (k == 0) {
      for (const auto& [name, v] : pose->members) {
        const int channel = skeleton.ChannelOf(name);
        if (channel < 0) return r.Fail(Member(poseField, name), "a joint of the skeleton, rootX or rootY", &v);
        clip.channels.push_back(channel);
        names.push_back(name);
      }
    }
    // Equal counts, together with the lookup by name below, rule out both extra and missing
    // channels. If the first key gives hip and knee, a key with hip, knee and foot fails here,
    // while one with hip and foot fails below on knee.
    if (pose->members.size() != clip.channels.size())
      return r.Fail(poseField, "the same channels as the first key (" + std::to_string(clip.channels.size()) + ")",
                    pose);
    out_key.values.resize(clip.channels.size());
    // Values are stored in the first key's order, whatever order this key lists them in, so that
    // values[c] belongs to channels[c] in all keys of the clip.
    for (size_t c = 0; c < clip.channels.size(); ++c) {
      const std::string& name = names[c];
      const DataValue* v = pose->Find(name);
      if (!v) return r.Fail(Member(poseField, name), "a value (every key gives the first key's channels)", nullptr);
      if (!detail::AsFiniteFloat(*v, out_key.values[c])) return r.Fail(Member(poseField, name), "a finite number", v);
    }
    clip.keys.push_back(std::move(out_key));
  }
  out = std::move(clip);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// State machines

int AnimationStateMachine::ParameterIndex(std::string_view parameterName) const {
  // The index returned also addresses the controller's values_, which SetStateMachine fills in the
  // same order.
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameterName) return static_cast<int>(i);
  return -1;
}

int AnimationStateMachine::StateIndex(int layer, std::string_view stateName) const {
  // A layer out of range gives the same -1 as an unknown state name.
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

namespace {

bool ReadParameters(const DataValue& value, Reader& r, AnimationStateMachine& m) {
  const DataValue* params = value.Find("parameters");
  if (!params) return true;
  if (!r.Object(*params, "parameters")) return false;
  auto add = [&](std::string name, AnimationStateMachine::ParameterKind kind, float def, std::string_view field,
                 const DataValue* at) {
    // The three kinds share one set of names, so a float cannot reuse the name of a trigger. That
    // lets a lookup go by name first and check the kind afterwards.
    if (name.empty() || m.ParameterIndex(name) >= 0) return r.Fail(field, "a parameter name not used before", at);
    m.parameters.push_back({std::move(name), kind, def});
    return true;
  };
  if (const DataValue* triggers = params->Find("triggers")) {
    if (!triggers->IsArray()) return r.Fail("parameters.triggers", "a list of names", triggers);
    for (size_t i = 0; i < triggers->items.size(); ++i) {
      const DataValue& t = triggers->items[i];
      const std::string field = Item("parameters.triggers", i);
      if (!t.IsString()) return r.Fail(field, "a name", &t);
      if (!add(t.text, AnimationStateMachine::ParameterKind::Trigger, 0, field, &t)) return false;
    }
  }
  if (const DataValue* floats = params->Find("floats")) {
    if (!floats->IsObject()) return r.Fail("parameters.floats", "an object of names and defaults", floats);
    for (const auto& [name, v] : floats->members) {
      float def = 0;
      const std::string field = Member("parameters.floats", name);
      if (!detail::AsFiniteFloat(v, def)) return r.Fail(field, "a finite number", &v);
      if (!add(name, AnimationStateMachine::ParameterKind::Float, def, field, &v)) return false;
    }
  }
  if (const DataValue* bools = params->Find("bools")) {
    if (!bools->IsObject()) return r.Fail("parameters.bools", "an object of names and defaults", bools);
    for (const auto& [name, v] : bools->members) {
      const std::string field = Member("parameters.bools", name);
      if (!v.IsBool()) return r.Fail(field, "true or false", &v);
      // Bools are kept as 1 or 0, which lets the controller hold values of all kinds in one array
      // of floats.
      if (!add(name, AnimationStateMachine::ParameterKind::Bool, v.boolean ? 1.f : 0.f, field, &v)) return false;
    }
  }
  return true;
}

// Resolves names to indices, so the machine's parameters and clips must be complete before this is
// called. The layer may be partly filled on failure, and the caller then drops it.
bool ReadLayer(const DataValue& value, std::string_view field, Reader& r, AnimationStateMachine& m,
               AnimationStateMachine::Layer& layer) {
  using M = AnimationStateMachine;
  if (!r.Object(value, field)) return false;
  std::string blend, defaultState;
  const DataValue* states = nullptr;
  const DataValue* transitions = nullptr;
  // A negative value stands for "not given", since 0 is a valid fade that switches at once.
  float enterFade = -1;
  if (!r.String(value, "name", field, layer.name, true) || !r.Float(value, "weight", field, layer.weight) ||
      !r.String(value, "blend", field, blend) || !r.String(value, "default", field, defaultState) ||
      !r.Array(value, "states", field, states, true) || !r.Array(value, "transitions", field, transitions, false) ||
      !r.Float(value, "enterByTrigger", field, enterFade))
    return false;
  if (layer.weight < 0 || layer.weight > 1)
    return r.Fail(Member(field, "weight"), "a weight from 0 to 1", value.Find("weight"));
  if (blend == "additive") {
    layer.blend = M::Blend::Additive;
  } else if (!blend.empty() && blend != "override") {
    return r.Fail(Member(field, "blend"), "\"override\" or \"additive\"", value.Find("blend"));
  }
  const std::string statesField = Member(field, "states");
  if (states->items.empty()) return r.Fail(statesField, "at least one state", states);
  for (size_t i = 0; i < states->items.size(); ++i) {
    const DataValue& s = states->items[i];
    const std::string sf = Item(statesField, i);
    if (!r.Object(s, sf)) return false;
    M::State state;
    std::string clip, offset;
    if (!r.String(s, "name", sf, state.name, true) || !r.String(s, "clip", sf, clip) ||
        !r.Float(s, "speed", sf, state.speed) || !r.String(s, "cycleOffset", sf, offset))
      return false;
    for (const M::State& other : layer.states)
      if (other.name == state.name)
        return r.Fail(Member(sf, "name"), "a state name not used before in the layer", s.Find("name"));
    // A state may have no clip. It then sets no channels, and the layers below show through while
    // it plays.
    if (!clip.empty()) {
      for (size_t c = 0; c < m.clips.size(); ++c)
        if (m.clips[c].name == clip) state.clip = static_cast<int>(c);
      if (state.clip < 0)
        return r.Fail(Member(sf, "clip"), "the name of a clip in the machine's clip files", s.Find("clip"));
    }
    if (!offset.empty()) {
      // The offset is added to the state's time when it is sampled, so a trigger or bool is
      // refused here even if its name exists.
      state.cycleOffsetParameter = m.ParameterIndex(offset);
      if (state.cycleOffsetParameter < 0 ||
          m.parameters[static_cast<size_t>(state.cycleOffsetParameter)].kind != M::ParameterKind::Float)
        return r.Fail(Member(sf, "cycleOffset"), "the name of a float parameter", s.Find("cycleOffset"));
    }
    layer.states.push_back(std::move(state));
  }
  // Used once the states are all read, so that the default and the transitions can name a state
  // wherever it stands in the list.
  auto stateIndex = [&](std::string_view name) {
    for (size_t i = 0; i < layer.states.size(); ++i)
      if (layer.states[i].name == name) return static_cast<int>(i);
    return -1;
  };
  if (!defaultState.empty()) {
    layer.defaultState = stateIndex(defaultState);
    if (layer.defaultState < 0)
      return r.Fail(Member(field, "default"), "the name of a state of the layer", value.Find("default"));
  }
  if (transitions) {
    const std::string tf = Member(field, "transitions");
    for (size_t i = 0; i < transitions->items.size(); ++i) {
      const DataValue& t = transitions->items[i];
      const std::string f = Item(tf, i);
      if (!r.Object(t, f)) return false;
      M::Transition tr;
      std::string from, to, trigger, boolean;
      bool onEnd = false;
      if (!r.String(t, "from", f, from) || !r.String(t, "to", f, to, true) || !r.String(t, "trigger", f, trigger) ||
          !r.String(t, "bool", f, boolean) || !r.Bool(t, "value", f, tr.value) || !r.Bool(t, "onEnd", f, onEnd) ||
          !r.Float(t, "fade", f, tr.fade))
        return false;
      if (tr.fade < 0) return r.Fail(Member(f, "fade"), "a fade of 0 seconds or more", t.Find("fade"));
      // Leaving out "from" means the same as "*": the transition can start from whichever state is
      // playing.
      if (!from.empty() && from != "*") {
        tr.from = stateIndex(from);
        if (tr.from < 0) return r.Fail(Member(f, "from"), "\"*\" or the name of a state of the layer", t.Find("from"));
      }
      tr.to = stateIndex(to);
      if (tr.to < 0) return r.Fail(Member(f, "to"), "the name of a state of the layer", t.Find("to"));
      // Each condition adds 0 or 1. A trigger together with a bool gives 2 and is refused, as is a
      // transition without a condition; "onEnd": false counts as none.
      const int conditions = !trigger.empty() + !boolean.empty() + onEnd;
      if (conditions != 1) return r.Fail(f, "exactly one of \"trigger\", \"bool\" or \"onEnd\": true", &t);
      if (!trigger.empty()) {
        tr.when = M::Transition::When::Trigger;
        tr.parameter = m.ParameterIndex(trigger);
        if (tr.parameter < 0 || m.parameters[static_cast<size_t>(tr.parameter)].kind != M::ParameterKind::Trigger)
          return r.Fail(Member(f, "trigger"), "the name of a trigger parameter", t.Find("trigger"));
      } else if (!boolean.empty()) {
        tr.when = M::Transition::When::BoolIs;
        tr.parameter = m.ParameterIndex(boolean);
        if (tr.parameter < 0 || m.parameters[static_cast<size_t>(tr.parameter)].kind != M::ParameterKind::Bool)
          return r.Fail(Member(f, "bool"), "the name of a bool parameter", t.Find("bool"));
      } else {
        tr.when = M::Transition::When::ClipEnd;
        const M::State& src = tr.from >= 0 ? layer.states[static_cast<size_t>(tr.from)] : M::State{};
        // The tests run in this order because the later ones use the earlier ones' indices. A loop
        // is refused because it has no end, and "*" because it names no clip to check.
        if (tr.from < 0 || src.clip < 0 || m.clips[static_cast<size_t>(src.clip)].loop)
          return r.Fail(Member(f, "onEnd"), "a \"from\" state that plays a clip without loop", t.Find("onEnd"));
      }
      // The order of this list is the order of priority: ApplyTransitions takes the first
      // transition that fires and leads to another state.
      layer.transitions.push_back(tr);
    }
  }
  // States named after triggers are entered from anywhere by their trigger.
  if (enterFade >= 0) {
    for (size_t s = 0; s < layer.states.size(); ++s) {
      const int p = m.ParameterIndex(layer.states[s].name);
      if (p < 0 || m.parameters[static_cast<size_t>(p)].kind != M::ParameterKind::Trigger) continue;
      // These come after the transitions written in the file, so a written one wins when both
      // could fire in the same evaluation. The -1 lets them start from whichever state is playing.
      layer.transitions.push_back({-1, static_cast<int>(s), M::Transition::When::Trigger, p, true, enterFade});
    }
  }
  return true;
}

}  // namespace

// The order of reading matters: clips need the skeleton to resolve their channels, and layers need
// the parameters and clips to resolve theirs. The machine is built apart and handed to out at the
// end, so a failure leaves out unchanged.
bool ReadAnimationStateMachine(const DataValue& value, std::string_view file, const std::string& folder,
                               std::shared_ptr<const AnimationStateMachine>& out, std::string& error) {
  Reader r{file, error};
  if (!r.Object(value, "machine")) return false;
  auto m = std::make_shared<AnimationStateMachine>();
  std::string skeletonFile;
  const DataValue* clipFiles = nullptr;
  const DataValue* layers = nullptr;
  if (!r.String(value, "name", "", m->name) || !r.String(value, "skeleton", "", skeletonFile, true) ||
      !r.Array(value, "clips", "", clipFiles, false) || !r.Array(value, "layers", "", layers, true))
    return false;
  if (!IsNameInsideFolder(skeletonFile))
    return r.Fail("skeleton", "a skeleton file name inside the machine's folder", value.Find("skeleton"));
  const std::filesystem::path base(folder);
  auto skeleton = std::make_shared<Skeleton>();
  if (!LoadSkeleton((base / skeletonFile).string(), *skeleton, error)) return false;
  m->skeleton = skeleton;
  if (!ReadParameters(value, r, *m)) return false;
  if (clipFiles) {
    for (size_t i = 0; i < clipFiles->items.size(); ++i) {
      const DataValue& f = clipFiles->items[i];
      if (!f.IsString() || !IsNameInsideFolder(f.text))
        return r.Fail(Item("clips", i), "a clip file name inside the machine's folder", &f);
      const std::string path = (base / f.text).string();
      DataValue clips;
      if (!ReadDataFile(path, clips, error)) return false;
      const DataValue* list = clips.IsObject() ? clips.Find("clips") : nullptr;
      if (!list || !list->IsArray()) {
        // Built by hand instead of through r.Fail, which would name the machine's file; the
        // mistake is in the clip file.
        error = FieldError(path, "clips", "a list of clips", list ? list : &clips);
        return false;
      }
      for (size_t c = 0; c < list->items.size(); ++c) {
        AnimationClip clip;
        if (!ReadClip(list->items[c], path, Item("clips", c), *skeleton, clip, error)) return false;
        // Names must differ across all clip files of the machine, not just within one, because
        // states refer to a clip by its bare name.
        for (const AnimationClip& other : m->clips)
          if (other.name == clip.name) {
            error = FieldError(path, Item("clips", c) + ".name", "a clip name not used before",
                               list->items[c].Find("name"));
            return false;
          }
        // From here on the clip's index is fixed. States store that index, so clips must not be
        // reordered or removed later.
        m->clips.push_back(std::move(clip));
      }
    }
  }
  if (layers->items.empty()) return r.Fail("layers", "at least one layer", layers);
  for (size_t i = 0; i < layers->items.size(); ++i) {
    AnimationStateMachine::Layer layer;
    if (!ReadLayer(layers->items[i], Item("layers", i), r, *m, layer)) return false;
    m->layers.push_back(std::move(layer));
  }
  out = std::move(m);
  return true;
}

bool LoadAnimationStateMachine(const std::string& path, std::shared_ptr<const AnimationStateMachine>& out,
                               std::string& error) {
  DataValue value;
  if (!ReadDataFile(path, value, error)) return false;
  // File names inside the machine are taken relative to the folder that holds it, not to the
  // working directory.
  return ReadAnimationStateMachine(value, path, std::filesystem::path(path).parent_path().string(), out, error);
}

// ---------------------------------------------------------------------------------------------
// The animation controller

using Kind = AnimationStateMachine::ParameterKind;

// Shares the machine and takes over the parameter values and the progress of the layers, so the
// copy plays on from the same point. The pose buffers are left out because Evaluate resizes and
// clears them before use.
AnimationController::AnimationController(const AnimationController& other)
    : Component(other),
      rigRoot(other.rigRoot),
      machine_(other.machine_),
      values_(other.values_),
      layers_(other.layers_),
      speed_(other.speed_) {}  // the copy finds its own bones

// Restarts playback from the default states, even when given the machine already in use, and has
// the bones looked up again at the next write. With a null machine Evaluate does nothing.
void AnimationController::SetStateMachine(std::shared_ptr<const AnimationStateMachine> machine) {
  machine_ = std::move(machine);
  values_.clear();
  layers_.clear();
  bones_.clear();
  bonesResolved_ = false;
  if (!machine_) return;
  PROCESSION_ASSERT(machine_->skeleton, "give the machine its skeleton (LoadAnimationStateMachine does)");
  // Keeps values_ parallel to the machine's parameters. A trigger starts lowered whatever default
  // it carries.
  for (const auto& p : machine_->parameters) values_.push_back(p.kind == Kind::Trigger ? 0.f : p.defaultValue);
  for (const auto& l : machine_->layers) {
    LayerState state;
    state.current = l.defaultState;
    state.weight = l.weight;
    layers_.push_back(state);
  }
  pose_.Reset(machine_->skeleton->ChannelCount());
}

int AnimationController::Parameter(std::string_view name, Kind kind) const {
  const int index = machine_ ? machine_->ParameterIndex(name) : -1;
  // A name of the wrong kind counts as unknown: SetBool on a float parameter warns and changes
  // nothing. Callers test for -1 before they index values_.
  if (index >= 0 && machine_->parameters[static_cast<size_t>(index)].kind == kind) return index;
  const char* kindName = kind == Kind::Trigger ? "trigger" : kind == Kind::Float ? "float" : "bool";
  WarnOnce(std::string(name), std::string("no ") + kindName + " parameter '" + std::string(name) + "'");
  return -1;
}

void AnimationController::WarnOnce(std::string key, const std::string& what) const {
  // Setters are often called on each frame, so a mistake is reported once per key. For parameters
  // the key is the bare name, so asking for it later as another kind adds no second warning.
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(std::move(key));
  Log::Warning("Animation controller on " + (GetSceneObject() ? GetSceneObject()->Name() : std::string("?")) + ": " +
               what + " in " + (machine_ ? "machine '" + machine_->name + "'" : std::string("an unassigned machine")) +
               "; ignored.");
}

void AnimationController::SetTrigger(std::string_view name) {
  // Stays raised until the end of the next Evaluate, so raising it twice before that has the
  // effect of raising it once.
  if (int i = Parameter(name, Kind::Trigger); i >= 0) values_[static_cast<size_t>(i)] = 1;
}
void AnimationController::ResetTrigger(std::string_view name) {
  // Withdraws a trigger that the next Evaluate has not yet seen.
  if (int i = Parameter(name, Kind::Trigger); i >= 0) values_[static_cast<size_t>(i)] = 0;
}
void AnimationController::SetFloat(std::string_view name, float value) {
  if (int i = Parameter(name, Kind::Float); i >= 0) values_[static_cast<size_t>(i)] = value;
}
float AnimationController::GetFloat(std::string_view name) const {
  const int i = Parameter(name, Kind::Float);
  return i >= 0 ? values_[static_cast<size_t>(i)] : 0;
}
void AnimationController::SetBool(std::string_view name, bool value) {
  if (int i = Parameter(name, Kind::Bool); i >= 0) values_[static_cast<size_t>(i)] = value ? 1.f : 0.f;
}
bool AnimationController::GetBool(std::string_view name) const {
  const int i = Parameter(name, Kind::Bool);
  return i >= 0 && values_[static_cast<size_t>(i)] != 0;
}

float AnimationController::GetLayerWeight(int layer) const {
  if (layer < 0 || layer >= LayerCount()) {
    WarnOnce("#" + std::to_string(layer), "no layer " + std::to_string(layer));
    return 0;
  }
  return layers_[static_cast<size_t>(layer)].weight;
}

void AnimationController::SetLayerWeight(int layer, float weight) {
  if (layer < 0 || layer >= LayerCount()) {
    WarnOnce("#" + std::to_string(layer), "no layer " + std::to_string(layer));
    return;
  }
  // Kept from 0 to 1, so that an override layer blends between the pose below and its own and does
  // not overshoot either. A value that is not finite switches the layer off.
  layers_[static_cast<size_t>(layer)].weight = std::isfinite(weight) ? Clamp01(weight) : 0;
}

// A negative speed is allowed and runs the clips backwards. A value that is not finite would spoil
// the stored times for good, so it stops playback instead.
void AnimationController::SetSpeed(float speed) { speed_ = std::isfinite(speed) ? speed : 0; }

std::string_view AnimationController::CurrentStateName(int layer) const {
  // The view points into the machine's own string, so a caller that keeps the name beyond the
  // machine's lifetime has to copy it.
  if (!machine_ || layer < 0 || layer >= LayerCount()) return {};
  return machine_->layers[static_cast<size_t>(layer)]
      .states[static_cast<size_t>(layers_[static_cast<size_t>(layer)].current)]
      .name;
}

float AnimationController::NormalizedTime(int layer) const {
  // The time is not wrapped: in a looping state 2.3 means two full passes and 0.3 of the third.
  return layer >= 0 && layer < LayerCount() ? layers_[static_cast<size_t>(layer)].time : 0;
}

bool AnimationController::IsInTransition(int layer) const {
  return layer >= 0 && layer < LayerCount() && layers_[static_cast<size_t>(layer)].previous >= 0;
}

uint64_t AnimationController::StateChangeCount(int layer) const {
  // Lets a caller notice a change that happened between two looks, even if the layer is back in
  // the state seen before.
  return layer >= 0 && layer < LayerCount() ? layers_[static_cast<size_t>(layer)].changes : 0;
}

void AnimationController::StartState(LayerState& layer, int state, float fade) {
  if (fade > 0) {
    // The state being left has to be saved before current is overwritten. If a fade was still
    // running, its older state is dropped and the new fade starts from the state that was coming
    // in.
    layer.previous = layer.current;
    layer.previousTime = layer.time;
  } else {
    layer.previous = -1;
  }
  layer.current = state;
  layer.time = 0;
  layer.fade = 0;
  layer.fadeLength = fade;
  ++layer.changes;
}

// Starts at most one transition per call. It looks at the time reached in the previous evaluation,
// since Evaluate advances the clips afterwards.
void AnimationController::ApplyTransitions(int layerIndex, LayerState& layer) {
  using When = AnimationStateMachine::Transition::When;
  const auto& def = machine_->layers[static_cast<size_t>(layerIndex)];
  for (const auto& t : def.transitions) {
    if (t.from >= 0 && t.from != layer.current) continue;
    bool fires = false;
    switch (t.when) {
      case When::Trigger: fires = values_[static_cast<size_t>(t.parameter)] != 0; break;
      case When::BoolIs: fires = (values_[static_cast<size_t>(t.parameter)] != 0) == t.value; break;
      // The end is noticed in the evaluation after the one that reached it, so the last pose is
      // shown at least once.
      case When::ClipEnd: fires = layer.time >= 1; break;
    }
    if (!fires) continue;
    // Asked for the state it already plays: it goes on without restarting.
    if (t.to == layer.current) continue;
    // Trigger values are left raised here, because further layers may react to the same trigger;
    // Evaluate lowers them after the last layer.
    StartState(layer, t.to, t.fade);
    return;
  }
}

void AnimationController::SampleState(int layerIndex, int state, float time, Pose& into) const {
  const auto& s = machine_->layers[static_cast<size_t>(layerIndex)].states[static_cast<size_t>(state)];
  // Leaves the pose's channels unset, which Evaluate takes as "this state has no say in them".
  if (s.clip < 0) return;
  // The offset counts in cycles: 0.25 samples a quarter of the clip further on. It changes this
  // local copy of the time alone, so it neither adds up over frames nor affects when the clip
  // ends.
  if (s.cycleOffsetParameter >= 0) time += values_[static_cast<size_t>(s.cycleOffsetParameter)];
  machine_->clips[static_cast<size_t>(s.clip)].Sample(time, into);
}

// Works through the layers from first to last, each blended onto the result of those before it.
// Within a layer, transitions come first, then time, then sampling. Triggers are lowered after the
// last layer, and the bones are written at the end.
void AnimationController::Evaluate(float seconds) {
  if (!machine_) return;
  if (!std::isfinite(seconds)) seconds = 0;
  const size_t channels = machine_->skeleton->ChannelCount();
  pose_.Reset(channels);
  const float dt = seconds * speed_;
  for (int i = 0; i < LayerCount(); ++i) {
    LayerState& layer = layers_[static_cast<size_t>(i)];
    const auto& def = machine_->layers[static_cast<size_t>(i)];
    // Comes before the advance, so a state just entered already receives this evaluation's time.
    ApplyTransitions(i, layer);
    auto advance = [&](int state, float& time) {
      const auto& s = def.states[static_cast<size_t>(state)];
      // Turns seconds into cycles: 0.1 seconds at speed 2 in a clip of 0.5 seconds adds 0.4. A
      // state without a clip keeps its time.
      if (s.clip >= 0) time += dt * s.speed / machine_->clips[static_cast<size_t>(s.clip)].length;
    };
    advance(layer.current, layer.time);
    if (layer.previous >= 0) {
      advance(layer.previous, layer.previousTime);
      // The absolute value lets a fade finish when playback runs backwards. At speed 0 the fade
      // stands still along with the clips.
      layer.fade += std::abs(dt);
      if (layer.fade >= layer.fadeLength) layer.previous = -1;
    }
    // Placed after the transitions and the advance, so a layer with no weight keeps its states and
    // times current and joins in step when its weight is raised.
    if (layer.weight <= 0) continue;

    const bool additive = def.blend == AnimationStateMachine::Blend::Additive;
    layerPose_.Reset(channels);
    SampleState(i, layer.current, layer.time, layerPose_);
    if (layer.previous >= 0) {
      fromPose_.Reset(channels);
      SampleState(i, layer.previous, layer.previousTime, fromPose_);
      const float f = layer.fadeLength > 0 ? std::clamp(layer.fade / layer.fadeLength, 0.f, 1.f) : 1.f;
      for (size_t c = 0; c < channels; ++c) {
        if (!fromPose_.set[c] && !layerPose_.set[c]) continue;
        // A channel driven by just one of the two states fades to or from this value instead of
        // jumping. With 10 below and 30 in the new state, halfway through the fade gives 20. For
        // an additive layer 0 is the value that changes nothing.
        const float under = additive ? 0 : pose_.values[c];  // unset channels of pose_ hold 0
        const float a = fromPose_.set[c] ? fromPose_.values[c] : under;
        const float b = layerPose_.set[c] ? layerPose_.values[c] : under;
        layerPose_.values[c] = a + (b - a) * f;
        // The blended channel counts as set even if the new state does not drive it, so that the
        // old state's share still reaches the pose below.
        layerPose_.set[c] = 1;
      }
    }
    for (size_t c = 0; c < channels; ++c) {
      // A channel this layer leaves unset keeps what the layers before it produced.
      if (!layerPose_.set[c]) continue;
      const float v = layerPose_.values[c];
      // With 10 in the pose, 30 in the layer and a weight of 0.5, an additive layer gives 25 and
      // an override layer gives 20.
      pose_.values[c] =
          additive ? pose_.values[c] + v * layer.weight : pose_.values[c] + (v - pose_.values[c]) * layer.weight;
      pose_.set[c] = 1;
    }
  }
  // Triggers last one evaluation.
  for (size_t p = 0; p < values_.size(); ++p)
    if (machine_->parameters[p].kind == Kind::Trigger) values_[p] = 0;
  WriteBones();
}

void AnimationController::ResolveBones() {
  // Set even if bones are missing, so the search is not repeated on each write. Objects added to
  // the rig later are not picked up until a machine is set again.
  bonesResolved_ = true;
  bones_.clear();
  SceneObject* root = rigRoot ? rigRoot.Get() : GetSceneObject();
  for (const Joint& j : machine_->skeleton->joints) {
    SceneObject* bone = root ? FindBone(*root, j.name) : nullptr;
    // A joint without a bone still gets an entry, which keeps bones_ parallel to the skeleton's
    // joints.
    bones_.emplace_back(bone);
  }
}

void AnimationController::WriteBones() {
  if (!bonesResolved_) ResolveBones();
  const Skeleton& skeleton = *machine_->skeleton;
  for (size_t j = 0; j < skeleton.joints.size(); ++j) {
    SceneObject* bone = bones_[j].Get();
    // A rig may lack some of the joints; those are passed over and the rest still move.
    if (!bone) continue;
    const Joint& joint = skeleton.joints[j];
    Vec2 at = joint.offset;
    // Just the root joint takes the rootX and rootY channels. The other joints sit at their fixed
    // offsets and are animated by rotation alone.
    if (joint.parent < 0) at = at + Vec2{pose_.values[skeleton.RootXChannel()], pose_.values[skeleton.RootYChannel()]};
    // Keeps the z the bone already has, since the pose describes x and y. The x and y are written
    // anew each time, so a change made elsewhere to a bone's place in the plane does not last.
    bone->SetLocalPosition({at.x, at.y, bone->LocalPosition().z});
    // Clip angles are relative to the rest angle, so a channel that no layer set, which holds 0,
    // puts the bone at rest.
    bone->SetLocalRotation(BoneRotation(joint.restAngle + pose_.values[j]));
  }
}

void AnimationController::Update() { Evaluate(Time::Delta()); }

// ---------------------------------------------------------------------------------------------
// Multi-parent constraint

namespace {
Quat Normalised(Quat q) {
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // Rotations that cancel out can sum to length 0, where a division would give NaN in the target's
  // rotation.
  return n > 0 ? Quat{q.x / n, q.y / n, q.z / n, q.w / n} : Quat{};
}
}  // namespace

// The captured offsets are not copied, so the copy measures its own from where its target and
// sources stand at its first use.
MultiParentConstraint::MultiParentConstraint(const MultiParentConstraint& other)
    : Component(other),
      constrainedObject(other.constrainedObject),
      maintainOffset(other.maintainOffset),
      weight(other.weight),
      sources_(other.sources_) {}

void MultiParentConstraint::SetSources(std::vector<Source> sources) {
  // The same objects in the same order keep their offsets, so a caller can pass the list again
  // with new weights without shifting the target. A change or a reorder would pair offsets with
  // the wrong sources, so they are captured afresh.
  bool same = sources.size() == sources_.size();
  for (size_t i = 0; same && i < sources.size(); ++i) same = sources[i].object == sources_[i].object;
  sources_ = std::move(sources);
  if (!same) offsetsCaptured_ = false;
}

void MultiParentConstraint::SetSourceWeight(size_t index, float weight) {
  // An index past the end is ignored. Offsets do not depend on weights and stay valid.
  if (index < sources_.size()) sources_[index].weight = weight;
}

void MultiParentConstraint::CaptureOffsets() {
  offsetsCaptured_ = true;
  // Sized and filled before the early return, because Apply indexes both arrays for each source it
  // uses, even when no offset is to be kept.
  offsetPositions_.assign(sources_.size(), Vec3{});
  offsetRotations_.assign(sources_.size(), Quat{});
  SceneObject* target = constrainedObject ? constrainedObject.Get() : GetSceneObject();
  if (!target || !maintainOffset) return;
  for (size_t i = 0; i < sources_.size(); ++i) {
    SceneObject* s = sources_[i].object.Get();
    if (!s) continue;
    // Stores the target's place and rotation as seen from the source, so that Apply can rebuild
    // them after the source has moved or turned. With an unrotated source at x = 10 and the target
    // at 12 the offset is 2; once the source is at 20, the target goes to 22.
    const Quat inv = s->Rotation().Inverse();
    offsetPositions_[i] = inv.Rotate(target->Position() - s->Position());
    offsetRotations_[i] = inv * target->Rotation();
  }
}

void MultiParentConstraint::Apply() {
  SceneObject* target = constrainedObject ? constrainedObject.Get() : GetSceneObject();
  if (!target) return;
  // Has to come before the loop, which reads the offset arrays. It also covers a call made before
  // the first frame.
  if (!offsetsCaptured_) CaptureOffsets();
  float total = 0;
  Vec3 position;
  Quat first{}, sum{0, 0, 0, 0};
  bool haveFirst = false;
  for (size_t i = 0; i < sources_.size(); ++i) {
    SceneObject* s = sources_[i].object.Get();
    const float w = sources_[i].weight;
    // Written as a negated test so that a NaN weight is skipped along with zero and negative ones.
    if (!s || !(w > 0)) continue;
    const Quat sr = s->Rotation();
    // Sums are weighted here and divided by the total afterwards, so the weights need not add up
    // to 1: weights of 1 and 3 count as a quarter and three quarters.
    position = position + (s->Position() + sr.Rotate(offsetPositions_[i])) * w;
    Quat q = sr * offsetRotations_[i];
    if (!haveFirst) {
      first = q;
      haveFirst = true;
    }
    // Same hemisphere as the first, so that the blend takes the short way round.
    if (q.x * first.x + q.y * first.y + q.z * first.z + q.w * first.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    sum = {sum.x + q.x * w, sum.y + q.y * w, sum.z + q.z * w, sum.w + q.w * w};
    total += w;
  }
  const float w = std::isfinite(weight) ? Clamp01(weight) : 0;
  // With no usable source the target stays where it is, and the division by total below cannot
  // meet a zero.
  if (!(total > 0) || w <= 0) return;
  const Vec3 at = target->Position();
  // Blends from where the target stands at the time of the call, so a weight of 0.5 moves it half
  // of the remaining distance.
  target->SetPosition(at + (position / total - at) * w);
  // The rotation sum is not divided by total, since normalising removes the scale anyway.
  Quat q = Normalised(sum);
  if (w < 1) {
    Quat from = target->Rotation();
    // A quaternion and its negative describe the same rotation. Flipping the sign here keeps the
    // blend from the current rotation on the shorter way, as was done among the sources.
    if (from.x * q.x + from.y * q.y + from.z * q.z + from.w * q.w < 0) from = {-from.x, -from.y, -from.z, -from.w};
    q = Normalised({from.x + (q.x - from.x) * w, from.y + (q.y - from.y) * w, from.z + (q.z - from.z) * w,
                    from.w + (q.w - from.w) * w});
  }
  target->SetRotation(q);
}

void MultiParentConstraint::OnFirstFrame() {
  // Fixes the offsets at the starting layout, before the sources move. If Apply has already
  // captured them, they are kept.
  if (!offsetsCaptured_) CaptureOffsets();
}

void MultiParentConstraint::Update() { Apply(); }

}  // namespace procession
