/*
 * Checks the 2D animation code from its data files up to the scene objects it moves. The reading
 * tests load a skeleton, clips and a state machine and match the error text of bad ones; the
 * controller tests then set parameters, call Evaluate with a time step and compare the resulting
 * pose and bone rotations with hand-worked values. The small rig and its clips use linear easing
 * and round numbers so that those values can be traced. Further tests run the shipped machines and
 * a constraint that makes one object follow several weighted sources.
 */
#include "platform/motion/animation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/io/assets.h"
#include "platform/io/data_file.h"

namespace procession {
namespace {

namespace fs = std::filesystem;

// A three-joint rig: a root with an arm, and the arm's hand.
constexpr const char* kSkeleton = R"({"name": "tiny", "joints": [
  {"name": "root", "offset": [0, 1], "length": 0.5},
  {"name": "arm", "parent": "root", "offset": [0, 0.5], "restAngle": 90, "length": 0.4},
  {"name": "hand", "parent": "arm", "offset": [0, 0.4]}]})";

// "swing": the arm from 0 to 40 and back; "lift": the hand at 10 then 30; "raise": rootY up, once.
constexpr const char* kClips = R"({"clips": [
  {"name": "swing", "length": 1, "ease": "Linear", "keys": [
    {"time": 0, "pose": {"arm": 0, "root": 0}}, {"time": 0.5, "pose": {"arm": 40, "root": 10}}]},
  {"name": "lift", "length": 2, "ease": "Linear", "keys": [
    {"time": 0, "pose": {"hand": 10}}, {"time": 0.5, "pose": {"hand": 30}}]},
  {"name": "raise", "length": 0.5, "loop": false, "ease": "Linear", "keys": [
    {"time": 0, "pose": {"rootY": 0}}, {"time": 1, "pose": {"rootY": 0.2}}]}]})";

// Tests address the layers by index: 0 Base, 1 Over, 2 Add, 3 Toggle. "enterByTrigger" lets a
// trigger named like a Base state fade to that state over 0.5 s. Toggle names no default and so
// starts in its first state, "Off". Over and Add begin at weight 0, so they leave the pose alone
// until a test raises them.
constexpr const char* kMachine = R"({"name": "tiny", "skeleton": "skeleton.json", "clips": ["clips.json"],
  "parameters": {"triggers": ["Swing", "Still", "Raise"], "floats": {"Offset": 0}, "bools": {"Up": false}},
  "layers": [
    {"name": "Base", "weight": 1, "default": "Still", "enterByTrigger": 0.5,
     "states": [{"name": "Still"}, {"name": "Swing", "clip": "swing", "cycleOffset": "Offset"},
                {"name": "Raise", "clip": "raise"}, {"name": "Raised"}],
     "transitions": [{"from": "Raise", "to": "Raised", "onEnd": true, "fade": 0}]},
    {"name": "Over", "weight": 0, "states": [{"name": "Lift", "clip": "swing"}]},
    {"name": "Add", "weight": 0, "blend": "additive", "states": [{"name": "Lift", "clip": "lift"}]},
    {"name": "Toggle", "weight": 1, "states": [{"name": "Off"}, {"name": "On", "clip": "lift"}],
     "transitions": [{"from": "Off", "to": "On", "bool": "Up", "value": true, "fade": 0},
                     {"from": "On", "to": "Off", "bool": "Up", "value": false, "fade": 0}]}]})";

// Puts the skeleton, clips and machine into one temporary folder, because the machine names the
// other two files relative to its own place. A test can overwrite one of them before it loads the
// machine.
class AnimationFiles : public ::testing::Test {
 protected:
  // `text` with its one `from` replaced by `to`.
  static std::string Replace(std::string text, const std::string& from, const std::string& to) {
    // A text that is not found fails the test; otherwise a change to the constants above could
    // leave a bad-file case testing an unmodified file.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "procession-anim-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    Write("skeleton.json", kSkeleton);
    Write("clips.json", kClips);
    Write("machine.json", kMachine);
  }
  void TearDown() override { fs::remove_all(folder); }
  // The temporary stream closes at the end of the statement, so the file is complete before
  // anything reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(folder / name) << text; }
  std::string Path(const std::string& name) const { return (folder / name).string(); }

  std::shared_ptr<const AnimationStateMachine> Machine() {
    std::shared_ptr<const AnimationStateMachine> m;
    std::string error;
    // A failed load is reported with its reason, and the caller then gets a null machine.
    EXPECT_TRUE(LoadAnimationStateMachine(Path("machine.json"), m, error)) << error;
    return m;
  }

  fs::path folder;
};

// ---------------------------------------------------------------------------------------------
// Reading

TEST(Skeleton, ReadsJointsWithTheirParentsAndChannels) {
  DataValue v;
  std::string error;
  ASSERT_TRUE(ParseDataText(kSkeleton, "s.json", v, error));
  Skeleton s;
  ASSERT_TRUE(ReadSkeleton(v, "s.json", s, error)) << error;
  ASSERT_EQ(s.joints.size(), 3u);
  // Parents are stored as indices into the joint list: 1 is "arm".
  EXPECT_EQ(s.joints[2].parent, 1);
  EXPECT_EQ(s.joints[1].restAngle, 90);
  // One channel for each of the three joints, with the joint's index as its number, followed by
  // two for the root's position. That puts rootY last, at 4.
  EXPECT_EQ(s.ChannelCount(), 5u);
  EXPECT_EQ(s.ChannelOf("hand"), 2);
  EXPECT_EQ(s.ChannelOf("rootY"), 4);
  EXPECT_EQ(s.ChannelOf("tail"), -1);
}

// The texts are all valid JSON, so the parser accepts them and the refusal comes from
// ReadSkeleton. A message may be just a part of the full error, since it is searched for rather
// than compared.
TEST(Skeleton, BadFilesNameTheFieldAndWhatWasExpected) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"joints": []})", "s.json: joints: expected at least one joint"},
      {R"({"joints": [{"name": "a"}, {"name": "a", "parent": "a"}]})",
       "joints[1].name: expected a joint name not used"},
      {R"({"joints": [{"name": "a"}, {"name": "b", "parent": "c"}]})",
       "joints[1].parent: expected the name of a joint"},
      {R"({"joints": [{"name": "a", "parent": "b"}]})", "joints[0].parent: expected no parent"},
      {R"({"joints": [{"name": "a", "length": -1}]})", "joints[0].length: expected a length of 0 or more"},
      {R"({"joints": [{"name": "a", "radius": 0}]})", "joints[0].radius: expected a radius above 0"},
      {R"({"joints": [{"name": "a", "limits": [10, -10]}]})", "joints[0].limits: expected a lower limit"},
      {R"({"joints": [{"name": "a", "offset": [1]}]})", "joints[0].offset: expected a pair"},
      {R"({"joints": [{"name": "rootX"}]})", "joints[0].name"},
  };
  for (const auto& c : cases) {
    DataValue v;
    std::string error;
    ASSERT_TRUE(ParseDataText(c.text, "s.json", v, error));
    Skeleton s;
    // A marker that is lost if the reader fills in the skeleton before it has checked the whole
    // file.
    s.name = "kept";
    EXPECT_FALSE(ReadSkeleton(v, "s.json", s, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(s.name, "kept") << "a bad file leaves the skeleton alone";
  }
}

TEST_F(AnimationFiles, BadClipsAndMachinesNameTheFileTheFieldAndWhatWasExpected) {
  // A clip without faults, for the cases where the fault lies in the machine or in using the same
  // name twice.
  const std::string clip =
      R"({"name": "c", "keys": [{"time": 0, "pose": {"arm": 0}}, {"time": 0.5, "pose": {"arm": 1}}]})";
  auto clips = [](const std::string& one) { return R"({"clips": [)" + one + "]}"; };
  const struct {
    // An empty machineText means the good machine from above, so the fault is in the clips. In the
    // cases with absolute or "../" names the path does lead to an existing file, which shows that
    // it is refused for its form and not because the file is missing.
    std::string clipsText, machineText, message;
  } cases[] = {
      {clips(R"({"name": "c", "keys": [{"time": 0.1, "pose": {"arm": 0}}]})"), "", "clips[0].keys[0].time: expected 0"},
      {clips(R"({"name": "c", "keys": [{"time": 0, "pose": {"arm": 0}}, {"time": 0, "pose": {"arm": 1}}]})"), "",
       "clips[0].keys[1].time: expected a time after"},
      {clips(R"({"name": "c", "keys": [{"time": 0, "pose": {"arm": 0}}, {"time": 0.5, "pose": {"hand": 1}}]})"), "",
       "clips[0].keys[1].pose.arm: expected a value"},
      {clips(R"({"name": "c", "keys": [{"time": 0, "pose": {"tail": 0}}]})"), "",
       "clips[0].keys[0].pose.tail: expected a joint"},
      {clips(R"({"name": "c", "ease": "Wobbly", "keys": [{"time": 0, "pose": {"arm": 0}}]})"), "",
       "clips[0].ease: expected an ease name"},
      {clips(R"({"name": "c", "length": 0, "keys": [{"time": 0, "pose": {"arm": 0}}]})"), "",
       "clips[0].length: expected a cycle length above 0"},
      {clips(clip + "," + clip), "", "clips[1].name: expected a clip name not used before"},
      {clips(clip),
       R"({"skeleton": "skeleton.json", "clips": ["clips.json"], "layers": [{"name": "L", "states": [{"name": "S", "clip": "x"}]}]})",
       "machine.json: layers[0].states[0].clip: expected the name of a clip"},
      {clips(clip),
       R"({"skeleton": "skeleton.json", "clips": ["clips.json"], "layers": [{"name": "L", "states": [{"name": "S"}], "transitions": [{"to": "S", "trigger": "T"}]}]})",
       "layers[0].transitions[0].trigger: expected the name of a trigger parameter"},
      {clips(clip),
       R"({"skeleton": "skeleton.json", "clips": ["clips.json"], "parameters": {"triggers": ["T"]}, "layers": [{"name": "L", "states": [{"name": "S", "clip": "c"}], "transitions": [{"from": "S", "to": "S", "onEnd": true}]}]})",
       "layers[0].transitions[0].onEnd: expected a \"from\" state that plays a clip without loop"},
      {clips(clip),
       R"({"skeleton": "skeleton.json", "clips": ["clips.json"], "parameters": {"triggers": ["T"], "bools": {"B": true}}, "layers": [{"name": "L", "states": [{"name": "S"}], "transitions": [{"to": "S", "trigger": "T", "bool": "B"}]}]})",
       "layers[0].transitions[0]: expected exactly one of"},
      {clips(clip), R"({"skeleton": "missing.json", "layers": []})", "missing.json"},
      {clips(clip), Replace(kMachine, "\"skeleton.json\"", "\"" + Path("skeleton.json") + "\""),
       "machine.json: skeleton: expected a skeleton file name inside the machine's folder"},
      {clips(clip), Replace(kMachine, "\"skeleton.json\"", "\"../" + folder.filename().string() + "/skeleton.json\""),
       "machine.json: skeleton: expected a skeleton file name inside the machine's folder"},
      {clips(clip), Replace(kMachine, "\"clips.json\"", "\"../" + folder.filename().string() + "/clips.json\""),
       "machine.json: clips[0]: expected a clip file name inside the machine's folder"},
      {clips(clip), Replace(kMachine, "\"clips.json\"", "\"" + Path("clips.json") + "\""),
       "machine.json: clips[0]: expected a clip file name inside the machine's folder"},
      {clips(clip), Replace(kMachine, "\"clips.json\"", "\"\""), "machine.json: clips[0]: expected a clip file name"},
      {clips(clip), R"({"skeleton": "skeleton.json", "layers": []})",
       "machine.json: layers: expected at least one layer"},
  };
  for (const auto& c : cases) {
    // Both files are written anew for each case, so nothing is left over from the case before.
    Write("clips.json", c.clipsText);
    Write("machine.json", c.machineText.empty() ? kMachine : c.machineText);
    std::shared_ptr<const AnimationStateMachine> m;
    std::string error;
    EXPECT_FALSE(LoadAnimationStateMachine(Path("machine.json"), m, error)) << c.clipsText << c.machineText;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The result pointer stays null, so a caller cannot go on with a half-read machine.
    EXPECT_EQ(m, nullptr);
  }
}

// ---------------------------------------------------------------------------------------------
// Clips

TEST(AnimationClip, SamplesEaseBetweenKeysWrapWhenLoopingAndHoldWhenNot) {
  AnimationClip clip;
  clip.ease = Ease::InOutSine;
  clip.channels = {0};
  // Two keys on one channel: 0 at the start of the cycle and 100 half way through it.
  clip.keys = {{0, {0}}, {0.5f, {100}}};
  Pose pose;
  pose.Reset(1);
  const struct {
    bool loop;
    // `t` counts cycles, not seconds. When looping, 1.25 and -0.75 both wrap to 0.25, half way up
    // to 100, which gives 50. Without the loop, times past the last key hold 100 and times before
    // the first hold 0.
    float t, value;
  } cases[] = {
      {true, 0, 0},
      {true, 0.25f, 50},         // InOutSine is halfway at the middle of a segment
      {true, 0.125f, 14.6447f},  // and eased elsewhere: (1 - cos(pi / 4)) / 2
      {true, 0.5f, 100},
      {true, 0.75f, 50},  // back from the last key to the first
      {true, 1.25f, 50},
      {true, -0.75f, 50},
      {false, 0.75f, 100},
      {false, 3, 100},
      {false, -1, 0},
  };
  for (const auto& c : cases) {
    clip.loop = c.loop;
    clip.Sample(c.t, pose);
    EXPECT_NEAR(pose.values[0], c.value, 1e-3) << c.loop << " " << c.t;
    // `set` marks the channels that a clip has written, apart from their values, since 0 is a
    // valid angle.
    EXPECT_TRUE(pose.set[0]);
  }
}

// ---------------------------------------------------------------------------------------------
// The controller

class ControllerTest : public AnimationFiles {
 protected:
  void SetUp() override {
    // The base class writes the files that Machine() reads at the end of this function.
    AnimationFiles::SetUp();
    engine.MakeCurrent();
    rig = &engine.CreateObject("rig");
    // Names and nesting repeat the skeleton's joints, because the controller finds its bones by
    // them.
    root = &engine.CreateObject("root", rig);
    arm = &engine.CreateObject("arm", root);
    hand = &engine.CreateObject("hand", arm);
    controller = &rig->AddComponent<AnimationController>();
    controller->SetStateMachine(Machine());
  }
  // For a turn about z the quaternion holds sin(a/2) in z and cos(a/2) in w, so twice their atan2
  // is the angle, here in degrees.
  static float Turn(const SceneObject& o) {
    const Quat q = o.LocalRotation();
    return 2 * std::atan2(q.z, q.w) * kRadToDeg;
  }
  // Channel 1 is the arm. This is the pose before the rest angle of 90 is added.
  float ArmPose() const { return controller->CurrentPose().values[1]; }

  Engine engine;
  SceneObject *rig, *root, *arm, *hand;
  AnimationController* controller;
};

TEST_F(ControllerTest, ThePoseIsWrittenIntoTheBonesOverTheirRest) {
  controller->SetTrigger("Swing");
  controller->Evaluate(0);  // enters Swing with a fade; jump past it
  // 0.75 s is longer than the 0.5 s fade, so the pose is pure "swing". The clip lasts 1 s, so this
  // is also 0.75 cycles.
  controller->Evaluate(0.75f);
  EXPECT_FALSE(controller->IsInTransition());
  EXPECT_NEAR(ArmPose(), 20, 1e-3) << "0.75 cycles: half way back from 40";
  EXPECT_NEAR(Turn(*arm), 90 + 20, 1e-3) << "rest angle plus the pose";
  // The root swings to 10 at the middle of the cycle and is half way back as well, which gives 5.
  EXPECT_NEAR(Turn(*root), 5, 1e-3);
  // Positions come from the joint offsets in the skeleton, since the objects were created without
  // any.
  EXPECT_EQ(arm->LocalPosition(), (Vec3{0, 0.5f, 0}));
  EXPECT_EQ(hand->LocalPosition(), (Vec3{0, 0.4f, 0}));
  EXPECT_NEAR(Turn(*hand), 0, 1e-6) << "no layer moves the hand";
}

TEST_F(ControllerTest, ATriggerCrossFadesToItsStateAndATriggerForThePlayingStateDoesNotRestartIt) {
  controller->SetTrigger("Swing");
  // One call takes the trigger and also advances time, so the fade is 0.25 / 0.5 = half done. The
  // clip is at 0.25 cycles, where the arm stands at 20.
  controller->Evaluate(0.25f);
  EXPECT_EQ(controller->CurrentStateName(), "Swing");
  EXPECT_TRUE(controller->IsInTransition());
  // Half way through the 0.5 s fade from the empty Still state (which leaves the arm at rest).
  EXPECT_NEAR(ArmPose(), 0.5f * 20, 1e-3);
  EXPECT_EQ(controller->StateChangeCount(), 1u);

  // Fired again every frame, as the driver does: the state plays on.
  for (int i = 0; i < 3; ++i) {
    controller->SetTrigger("Swing");
    controller->Evaluate(0.125f);
  }
  EXPECT_EQ(controller->StateChangeCount(), 1u);
  // 0.25 plus three steps of 0.125. A restart at the last trigger would have left 0.125 or less.
  EXPECT_NEAR(controller->NormalizedTime(), 0.625f, 1e-5);
  EXPECT_FALSE(controller->IsInTransition());

  // A different state is a real change, so the count goes from 1 to 2.
  controller->SetTrigger("Still");
  controller->Evaluate(0);
  EXPECT_EQ(controller->CurrentStateName(), "Still");
  EXPECT_EQ(controller->StateChangeCount(), 2u);
}

TEST_F(ControllerTest, TriggersLastOneEvaluation) {
  controller->SetTrigger("Swing");
  controller->Evaluate(0.01f);
  controller->SetTrigger("Swing");  // already playing: passed over, and not kept for later
  controller->Evaluate(0.01f);
  controller->SetTrigger("Still");
  controller->Evaluate(0.01f);
  // If the second "Swing" trigger were still waiting, this evaluation would leave "Still" again.
  controller->Evaluate(0.01f);
  EXPECT_EQ(controller->CurrentStateName(), "Still");

  controller->SetTrigger("Raise");
  // The trigger is withdrawn before an evaluation has seen it.
  controller->ResetTrigger("Raise");
  controller->Evaluate(0.01f);
  EXPECT_EQ(controller->CurrentStateName(), "Still") << "a reset trigger fires nothing";
}

TEST_F(ControllerTest, AClipThatEndsMovesOnAndBoolsSwitchBothWays) {
  controller->SetTrigger("Raise");
  controller->Evaluate(0);
  controller->Evaluate(0.25f);
  EXPECT_EQ(controller->CurrentStateName(), "Raise");
  // 0.25 + 0.3 is 0.55 s, beyond the end of the clip, which does not loop.
  controller->Evaluate(0.3f);  // past the 0.5 s clip
  // A further evaluation without time gives the onEnd transition its chance to run, whether the
  // controller checks for the end before or after it advances.
  controller->Evaluate(0);
  EXPECT_EQ(controller->CurrentStateName(), "Raised");

  EXPECT_EQ(controller->CurrentStateName(3), "Off");
  controller->SetBool("Up", true);
  EXPECT_TRUE(controller->GetBool("Up"));
  // The transitions of this layer have a fade of 0, so the new state is reached even with a time
  // step of 0.
  controller->Evaluate(0);
  EXPECT_EQ(controller->CurrentStateName(3), "On");
  controller->Evaluate(0);
  EXPECT_EQ(controller->StateChangeCount(3), 1u) << "a bool that stays true does not restart its state";
  controller->SetBool("Up", false);
  controller->Evaluate(0);
  EXPECT_EQ(controller->CurrentStateName(3), "Off");
}

TEST_F(ControllerTest, CycleOffsetShiftsThePhaseAndSpeedScalesTime) {
  controller->SetTrigger("Swing");
  controller->Evaluate(0.5f);  // through the fade, at 0.5 cycles
  controller->SetFloat("Offset", -0.25f);
  EXPECT_EQ(controller->GetFloat("Offset"), -0.25f);
  controller->Evaluate(0);
  // The offset is added when the clip is sampled: 0.5 - 0.25 is 0.25 cycles, half way up to 40.
  EXPECT_NEAR(ArmPose(), 20, 1e-3) << "sampled at 0.25 cycles";

  controller->SetSpeed(2);
  controller->Evaluate(0.125f);
  // Speed 2 turns 0.125 s into 0.25 s, and 0.5 + 0.25 is 0.75. The offset of -0.25 is not part of
  // the reported time, or this would be 0.5.
  EXPECT_NEAR(controller->NormalizedTime(), 0.75f, 1e-5);
  controller->SetSpeed(0);
  controller->Evaluate(10);
  EXPECT_NEAR(controller->NormalizedTime(), 0.75f, 1e-5) << "speed 0 stands still";
}

// Layers advance even at weight 0, so by the time a weight is raised, layers 1 and 2 have both run
// for 0.75 s. "lift" lasts 2 s and is at 0.375 cycles: three quarters of the way from 10 to 30,
// which is 25.
TEST_F(ControllerTest, LayersBlendOverrideAndAdditiveByTheirWeights) {
  controller->SetTrigger("Swing");
  controller->Evaluate(0.5f);
  controller->Evaluate(0.25f);  // base at 0.75 cycles: arm 20, root 5; the toggle layer adds nothing
  ASSERT_NEAR(ArmPose(), 20, 1e-3);
  const struct {
    int layer;
    float weight, arm, hand;
  } cases[] = {
      {1, 0.5f, 20, 0},      // the override layer plays "swing" from its own start: 0.75 cycles too
      {2, 0.5f, 20, 12.5f},  // additive: half of "lift" at 0.375 of its cycle (25) on the hand
      {2, 1.0f, 20, 25},
      {2, 2.0f, 20, 25},  // weights are clamped to 1
  };
  for (const auto& c : cases) {
    // Puts both layers back to 0 so that the cases do not add up.
    for (int l = 1; l <= 2; ++l) controller->SetLayerWeight(l, 0);
    controller->SetLayerWeight(c.layer, c.weight);
    // A step of 0 mixes the pose again with the new weights and leaves the clip times as they are,
    // so the expected numbers hold for each case.
    controller->Evaluate(0);
    EXPECT_NEAR(ArmPose(), c.arm, 1e-3) << c.layer << " " << c.weight;
    EXPECT_NEAR(controller->CurrentPose().values[2], c.hand, 1e-3) << c.layer << " " << c.weight;
    EXPECT_EQ(controller->GetLayerWeight(c.layer), std::min(c.weight, 1.0f));
  }
}

TEST_F(ControllerTest, OverrideLayerMovesItsChannelsTowardsItsPose) {
  controller->SetLayerWeight(1, 0.25f);
  controller->Evaluate(0.25f);  // base is Still (arm at rest); the layer's swing at 0.25 cycles: 20
  // A quarter of the way from 0 to 20. An override layer mixes towards its own value, while an
  // additive one adds to what is below it.
  EXPECT_NEAR(ArmPose(), 5, 1e-3);
}

TEST_F(ControllerTest, UnknownNamesAndLayersAreIgnoredWithOneWarningEach) {
  LogCapture log;
  // Three rounds of the same mistakes, to show that a repeat stays silent: a call made each frame
  // must not flood the log.
  for (int i = 0; i < 3; ++i) {
    controller->SetTrigger("Dance_9");
    controller->SetFloat("Swing", 1);  // a trigger, not a float
    controller->SetLayerWeight(7, 1);
    // A layer that does not exist reads as weight 0.
    EXPECT_EQ(controller->GetLayerWeight(7), 0);
  }
  // One each for the trigger, the float and the layer, instead of one for each call.
  EXPECT_EQ(log.Count(LogLevel::Warning), 3u);
  EXPECT_TRUE(log.Contains("no trigger parameter 'Dance_9'"));
  EXPECT_TRUE(log.Contains("no layer 7"));
  EXPECT_EQ(controller->LayerCount(), 4);
}

TEST_F(ControllerTest, ADisabledControllerWritesNothingAndItsTimeStandsStill) {
  controller->SetTrigger("Swing");
  // Here the engine's own frames drive the controller, as no test code calls Evaluate.
  engine.Run(0.25);
  const float before = controller->NormalizedTime();
  const Quat pose = arm->LocalRotation();
  controller->SetEnabled(false);
  // Clears the bone by hand; a controller that still wrote would turn it away from the identity
  // again.
  arm->SetLocalRotation({});
  engine.Run(0.25);
  EXPECT_EQ(controller->NormalizedTime(), before);
  EXPECT_EQ(arm->LocalRotation(), Quat{});
  controller->SetEnabled(true);
  engine.Run(0.01);
  // Time goes on from where it stopped, and the bone that was cleared is written again.
  EXPECT_GT(controller->NormalizedTime(), before);
  EXPECT_NE(arm->LocalRotation(), pose);
}

TEST_F(ControllerTest, BonesAreFoundOnceUntilRebound) {
  SceneObject& other = engine.CreateObject("other");
  // A second rig with the same joint names and nesting, so that the controller could bind to
  // either.
  SceneObject& otherArm = engine.CreateObject("arm", &engine.CreateObject("root", &other));
  controller->SetTrigger("Swing");
  // The first evaluation looks up the bones under `rig` and keeps them.
  controller->Evaluate(0.5f);
  controller->rigRoot = Ref<SceneObject>(&other);
  controller->Evaluate(0.25f);
  EXPECT_EQ(otherArm.LocalRotation(), Quat{}) << "still driving the bones it found first";
  // Drops the bones found before, so the next evaluation searches below the new rigRoot.
  controller->Rebind();
  controller->Evaluate(0);
  // The clip played on during the change: 0.5 + 0.25 is 0.75 cycles, so the arm is at 20 over its
  // rest of 90.
  EXPECT_NEAR(Turn(otherArm), 90 + 20, 1e-3);
}

TEST_F(ControllerTest, ACopyDrivesItsOwnBones) {
  controller->SetTrigger("Swing");
  controller->Evaluate(0.5f);
  // The copy takes over the state and time of the original, so 0.25 s more brings it to 0.75
  // cycles.
  SceneObject& copy = engine.Instantiate(*rig);
  auto* copied = copy.GetComponent<AnimationController>();
  ASSERT_NE(copied, nullptr);
  // Wipes the original's arm, so that any write by the copy's controller to the wrong rig would
  // show.
  arm->SetLocalRotation({});
  copied->Evaluate(0.25f);
  EXPECT_EQ(arm->LocalRotation(), Quat{}) << "the original's bones are left alone";
  EXPECT_NEAR(Turn(*copy.FindChild("root/arm")), 90 + 20, 1e-3);
}

// ---------------------------------------------------------------------------------------------
// The shipped rigs

std::shared_ptr<const AnimationStateMachine> Shipped(const char* name) {
  std::shared_ptr<const AnimationStateMachine> m;
  std::string error;
  EXPECT_TRUE(LoadAnimationStateMachine(AssetPath(std::string("animation/") + name).string(), m, error)) << error;
  return m;
}

TEST(ShippedRigs, BearersHaveTheControllerContractAndEveryDanceLooksDifferent) {
  Engine engine;
  engine.MakeCurrent();
  auto machine = Shipped("bearer.machine.json");
  ASSERT_NE(machine, nullptr);
  EXPECT_GE(machine->layers.size(), 7u);
  // These names are set by string, and an unknown one would just be ignored with a warning, so a
  // renamed parameter has to be caught here.
  for (const char* p : {"Dance_0", "Dance_1", "Dance_2", "Dance_3", "Walk_0", "Idle_0", "Running_0", "CycleOffset"})
    EXPECT_GE(machine->ParameterIndex(p), 0) << p;

  // Each dance sampled over its cycle: every pair differs by a clear margin on average.
  std::vector<std::vector<float>> samples(4);
  for (int d = 0; d < 4; ++d) {
    SceneObject& o = engine.CreateObject("dancer");
    auto& c = o.AddComponent<AnimationController>();
    // The four controllers share one machine, which is const; the playing state is kept in each
    // controller.
    c.SetStateMachine(machine);
    c.SetTrigger("Dance_" + std::to_string(d));
    c.Evaluate(1);  // through the cross-fade
    for (int k = 0; k < 16; ++k) {
      c.Evaluate(1.0f / 16);
      // Takes the joint angles alone. The root position channels come after the joints and are not
      // degrees, so they would distort the average.
      for (size_t j = 0; j < machine->skeleton->joints.size(); ++j) samples[d].push_back(c.CurrentPose().values[j]);
    }
  }
  // Compares each of the six pairs once.
  for (int a = 0; a < 4; ++a)
    for (int b = a + 1; b < 4; ++b) {
      float sum = 0;
      // Samples were stored in the same order for each dance, so index i is the same joint at the
      // same step on both sides.
      for (size_t i = 0; i < samples[a].size(); ++i) sum += std::abs(samples[a][i] - samples[b][i]);
      EXPECT_GT(sum / samples[a].size(), 8.0f) << "dances " << a << " and " << b << " differ by degrees on average";
    }
}

TEST(ShippedRigs, TheBodyInTheCoffinSitsUpAndClaps) {
  Engine engine;
  engine.MakeCurrent();
  auto machine = Shipped("coffin_body.machine.json");
  ASSERT_NE(machine, nullptr);
  EXPECT_GE(machine->layers.size(), 7u);
  SceneObject& o = engine.CreateObject("body");
  auto& c = o.AddComponent<AnimationController>();
  c.SetStateMachine(machine);
  // No trigger is set, so this is the state that the machine starts in.
  c.Evaluate(0.1f);
  EXPECT_EQ(c.CurrentStateName(), "Lie");
  c.SetTrigger("SitUp");
  c.Evaluate(0.1f);
  EXPECT_EQ(c.CurrentStateName(), "SitUp");
  // Clapping is a bool rather than a trigger, so it holds until it is cleared.
  c.SetBool("IsClapping", true);
  c.Evaluate(0.1f);
  EXPECT_EQ(c.CurrentStateName(), "Clap");
}

// ---------------------------------------------------------------------------------------------
// Multi-parent constraint

class ConstraintTest : public ::testing::Test {
 protected:
  ConstraintTest() {
    engine.MakeCurrent();
    ground.SetLocalPosition({0, 0, 0});
    hand.SetLocalPosition({2, 1, 0});
    back.SetLocalPosition({-2, 3, 0});
    prop.SetLocalPosition({0, 0.5f, 0});
    // All the weight is on the ground at first. The other two sources are listed with weight 0 so
    // that the prop has an offset to them as well once the first frame has run.
    constraint.SetSources({{Ref<SceneObject>(&ground), 1}, {Ref<SceneObject>(&hand), 0}, {Ref<SceneObject>(&back), 0}});
  }
  // Must stay the first member: members are initialised in the order of their declaration, and the
  // references below are made from the engine.
  Engine engine;
  SceneObject& ground = engine.CreateObject("ground");
  SceneObject& hand = engine.CreateObject("hand");
  SceneObject& back = engine.CreateObject("back");
  SceneObject& prop = engine.CreateObject("prop");
  MultiParentConstraint& constraint = prop.AddComponent<MultiParentConstraint>();
};

TEST_F(ConstraintTest, TheObjectFollowsItsWeightedSourcesKeepingItsOffsetToEach) {
  // This first frame records the offsets, while the hand is still unturned. The turn has to come
  // after it.
  engine.Step();
  hand.SetLocalEulerAngles({0, 0, 90});
  auto sources = constraint.Sources();
  sources[0].weight = 0;
  sources[1].weight = 1;
  // Handing the list back keeps the recorded offsets. Recorded anew, they would fit the turned
  // hand and the prop would not move at all.
  constraint.SetSources(sources);
  engine.Step();
  // Offset to the hand was (-2, -0.5); turned by the hand's 90 degrees it is (0.5, -2).
  const Vec3 p = prop.Position();
  // The hand stands at (2, 1); adding the turned offset (0.5, -2) gives (2.5, -1).
  EXPECT_NEAR(p.x, 2.5f, 1e-4);
  EXPECT_NEAR(p.y, -1, 1e-4);
  EXPECT_NEAR(prop.Rotation().ToEuler().z, 90, 1e-3);

  // Both weights are now 1 and are divided by their sum. The prop ends up midway between (0, 0.5),
  // its place by the ground, and (2.5, -1), its place by the hand.
  constraint.SetSourceWeight(0, 1);  // half ground, half hand
  engine.Step();
  EXPECT_NEAR(prop.Position().x, (0 + 2.5f) / 2, 1e-4);
  EXPECT_NEAR(prop.Position().y, (0.5f - 1) / 2, 1e-4);
  EXPECT_NEAR(prop.Rotation().ToEuler().z, 45, 1e-2);
}

TEST_F(ConstraintTest, ACopyKeepsTheSourcesAndCapturesItsOwnOffsetsOnItsFirstFrame) {
  engine.Step();  // the original holds its offset to the ground: (0, 0.5)
  SceneObject& copy = engine.Instantiate(prop);
  // Must happen before the next step, in which the copy records its offset of (3, 4) to the
  // ground. With the original's offset it would jump to (0, 0.5).
  copy.SetPosition({3, 4, 0});  // placed elsewhere, as a dropped prop is
  engine.Step();
  EXPECT_EQ(copy.Position(), (Vec3{3, 4, 0})) << "the copy stays where it was placed";
  ground.SetLocalPosition({1, 0, 0});
  engine.Step();
  EXPECT_EQ(copy.Position(), (Vec3{4, 4, 0})) << "and follows the shared ground from there";
  // The original moves by the same 1 from its own place, so the two offsets are held separately.
  EXPECT_EQ(prop.Position(), (Vec3{1, 0.5f, 0}));
}

TEST_F(ConstraintTest, WithoutWeightOrOffsetsTheObjectSitsOnItsSourceOrStays) {
  // Without offsets the prop goes to the source's own position.
  constraint.maintainOffset = false;
  constraint.SetSources({{Ref<SceneObject>(&back), 1}});
  engine.Step();
  EXPECT_EQ(prop.Position(), back.Position());
  constraint.weight = 0.5f;  // half way from where it stands
  prop.SetPosition({0, 1, 0});
  engine.Step();
  // Half way from (0, 1) to the source at (-2, 3).
  EXPECT_EQ(prop.Position(), (Vec3{-1, 2, 0}));
  constraint.weight = 1;
  // With no weight on any source there is no target to average, so the prop has to stay where it
  // was put.
  constraint.SetSourceWeight(0, 0);
  constraint.SetSourceWeight(5, 1);  // beyond the list: ignored
  prop.SetPosition({7, 7, 0});
  engine.Step();
  EXPECT_EQ(prop.Position(), (Vec3{7, 7, 0}));
}

}  // namespace
}  // namespace procession
