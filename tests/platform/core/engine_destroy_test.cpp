/*
 * Covers when destruction takes effect and what is left afterwards. Destroy only marks an object
 * or component; the disable and destroy calls and the clearing of every Ref checked here come at
 * the end of a step, or of a later one when a delay is given. A Ref then tests false, while a
 * Record still gives access to the dead component's fields. The probes write their calls to the
 * fixture's log, which Take reads and empties, so the order of the calls can be compared exactly.
 */
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace procession {
namespace {

using namespace procession::testing;

class EngineDestroyTest : public EngineFixture {};

TEST_F(EngineDestroyTest, DestroyMidFrameTakesEffectAtTheEndOfTheFrameWithChildren) {
  auto& parent = engine.CreateObject("parent");
  auto& child = engine.CreateObject("child", &parent);
  AddProbe(parent, "p");
  AddProbe(child, "c");
  struct Killer : Component {
    Ref<SceneObject> victim;
    void Update() override {
      // The test on the Ref is what stops this after one frame: once the parent is gone the Ref
      // reads false and Update does nothing.
      if (victim) victim->GetEngine().Destroy(*victim);
    }
  };
  auto& killer = engine.CreateObject("killer").AddComponent<Killer>();
  // Lets the probes get their creation and first-frame calls over with, so that after Take only
  // the dooming step is in the log.
  engine.Step();
  Take();
  killer.victim = Ref<SceneObject>(&parent);
  Ref<SceneObject> childRef(&child);
  engine.Step();
  // Both still update in the frame they were doomed; the disabled calls precede the destroyed calls.
  EXPECT_EQ(Take(), (Lines{"p:update", "c:update", "p:disable", "c:disable", "p:destroy", "c:destroy"}));
  EXPECT_FALSE(killer.victim);
  EXPECT_FALSE(childRef);
  EXPECT_EQ(engine.Roots().size(), 1u);
}

TEST_F(EngineDestroyTest, ObjectAddedToADyingTreeIsDestroyedWithIt) {
  struct Spawner : Component {
    EngineFixture* test = nullptr;
    void OnDestroy() override {
      SceneObject& self = *GetSceneObject();
      // Adds a child to an object that is already being destroyed. The child gets its create and
      // enable calls, then is disabled and destroyed in the same step without an update.
      test->AddProbe(self.GetEngine().CreateObject("late", &self), "late");
    }
  };
  auto& o = engine.CreateObject("parent");
  o.AddComponent<Spawner>().test = this;
  engine.Destroy(o);
  engine.Step();
  EXPECT_EQ(Take(), (Lines{"late:create", "late:enable", "late:disable", "late:destroy"}));
  EXPECT_TRUE(engine.Roots().empty());
  engine.Step();  // nothing of the freed tree is left in the step's lists
  EXPECT_TRUE(Take().empty());
}

TEST_F(EngineDestroyTest, DestroyAfterDelayWaitsScaledTime) {
  auto& o = engine.CreateObject("a");
  Ref<SceneObject> ref(&o);
  engine.Destroy(o, 0.5f);
  // The two runs bracket the delay: 0.49 s is short of 0.5 s, and 0.02 s more brings the clock to
  // about 0.51 s.
  engine.Run(0.49);
  EXPECT_TRUE(ref);
  engine.Run(0.02);
  EXPECT_FALSE(ref);
}

TEST_F(EngineDestroyTest, NonFiniteDestroyDelayIsReportedAndTakesEffectAtTheEndOfTheFrame) {
  LogCapture capture;
  auto& o = engine.CreateObject("a");
  auto& q = engine.CreateObject("b").AddComponent<Quiet>();
  Ref<SceneObject> object(&o);
  Ref<Quiet> component(&q);
  // A delay that is NaN or infinite has no due moment, so it is treated as no delay. Each of the
  // two calls reports one error, one for an object and one for a component.
  engine.Destroy(o, NAN);
  engine.Destroy(q, INFINITY);
  engine.Step();
  EXPECT_FALSE(object);
  EXPECT_FALSE(component);
  EXPECT_EQ(capture.Count(LogLevel::Error), 2u);
}

TEST_F(EngineDestroyTest, DestroyingAComponentLeavesItsObject) {
  auto& o = engine.CreateObject("a");
  auto& p = AddProbe(o, "a");
  Ref<Probe> ref(&p);
  engine.Destroy(p);
  engine.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(o.GetComponent<Probe>(), nullptr);
  EXPECT_EQ(Take(), (Lines{"a:create", "a:enable", "a:first", "a:update", "a:disable", "a:destroy"}));
}

TEST_F(EngineDestroyTest, RecordStaysReadableAfterItsObjectIsGone) {
  auto& o = engine.CreateObject("marker");
  auto& p = AddProbe(o, "m");
  // The record must be taken while the component is still alive; it then outlasts the object.
  Record<Probe> record = p.RecordOf<Probe>();
  engine.Destroy(o);
  engine.Step();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->tag, "m");
  EXPECT_TRUE(record->IsDestroyed());
  // The fields stay readable, but the links to the object and its components are cut, so lookups
  // give null instead of dead objects.
  EXPECT_EQ(record->GetSceneObject(), nullptr);
  EXPECT_EQ(record->GetComponent<Probe>(), nullptr);
  record->StartRoutine("x", Routine{});  // operations on a record do nothing
  record->SetEnabled(false);
}

}  // namespace
}  // namespace procession
