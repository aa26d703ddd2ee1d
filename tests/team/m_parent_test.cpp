/*
 * Checks that a prop changes its parent by moving weight between the three sources of a
 * constraint. Requests such as hand and back log at once but leave the weights alone; the next
 * update applies the latest request and returns to idle.
 */
#include "team/m_parent.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/motion/animation.h"

namespace procession {
namespace {

class MParentTest : public ::testing::Test {
 protected:
  MParentTest() {
    SceneObject& con = engine.CreateObject("Prop Constraint");
    // The prop is given the object that carries the constraint, not the component itself.
    constraint = &con.AddComponent<MultiParentConstraint>();
    std::vector<MultiParentConstraint::Source> sources;
    // Source order fixes the meaning of the weight indices: 0 ground, 1 hand, 2 back. The starting
    // weight of 0.5 matches no applied result, so an untouched source shows up.
    for (const char* name : {"Ground", "Hand", "Back"}) sources.push_back({&engine.CreateObject(name), 0.5f});
    constraint->SetSources(sources);
    prop = &engine.CreateObject("Prop").AddComponent<mParent>();
    prop->mParentCon = &con;
  }
  std::vector<float> Weights() const {
    std::vector<float> w;
    for (const auto& s : constraint->Sources()) w.push_back(s.weight);
    return w;
  }

  Engine engine;
  MultiParentConstraint* constraint = nullptr;
  mParent* prop = nullptr;
};

TEST_F(MParentTest, StartsOnTheGroundParentAndLogsIt) {
  LogCapture log;
  engine.Step(0.25);  // the first frame asks for the ground; the update of the same step applies it
  EXPECT_EQ(Weights(), (std::vector<float>{1, 0, 0}));
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].text, "ground");
  EXPECT_EQ(prop->PendingMode(), mParent::Mode::Idle);
}

TEST_F(MParentTest, OnlyTheLastRequestBeforeAnUpdateIsAppliedOnce) {
  engine.Step(0.25);
  LogCapture log;
  prop->hand();
  prop->back();
  EXPECT_EQ(Weights(), (std::vector<float>{1, 0, 0})) << "nothing changes before the next update";
  engine.Step(0.25);
  EXPECT_EQ(Weights(), (std::vector<float>{0, 0, 1}));
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0].text, "hand");
  EXPECT_EQ(log.Lines()[1].text, "back");

  // Sets a weight no request would produce; if the update applied the old request again, it would
  // return to 0.
  constraint->SetSourceWeight(0, 0.5f);  // an applied change is not applied again
  engine.Step(0.25);
  EXPECT_EQ(Weights(), (std::vector<float>{0.5f, 0, 1}));
}

}  // namespace
}  // namespace procession
