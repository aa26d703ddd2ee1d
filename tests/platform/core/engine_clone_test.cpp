/*
 * Covers how Instantiate copies an object tree and how templates feed it. A copy gets its own
 * children and components; references that pointed into the source tree are moved to their
 * counterparts in the copy, and references to outside objects stay as they were. Templates are
 * built by a registered function on the first load, stay inactive and silent, and come alive only
 * as copies. Take reads and empties the fixture's log of probe calls, so each check sees just the
 * lines since the last one.
 */
#include "platform/core/engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_fixture.h"

namespace procession {
namespace {

using namespace procession::testing;

class EngineCloneTest : public EngineFixture {};

// ---------------------------------------------------------------------------------------------
// References, templates, copies and scenes

class Linker : public Component {
 public:
  Ref<SceneObject> inside;
  Ref<SceneObject> outside;
  Ref<Linker> sibling;
  std::vector<Ref<Probe>> probes;
  InspectorEvent onPoke;
  int value = 0;
};

TEST_F(EngineCloneTest, CopyRemapsReferencesInsideTheTreeAndKeepsOthers) {
  auto& outsider = engine.CreateObject("outsider");
  auto& root = engine.CreateObject("root");
  auto& child = engine.CreateObject("child", &root);
  auto& probe = AddProbe(child, "orig");
  auto& l = root.AddComponent<Linker>();
  auto& l2 = child.AddComponent<Linker>();
  l.inside = Ref<SceneObject>(&child);
  l.outside = Ref<SceneObject>(&outsider);
  l.sibling = Ref<Linker>(&l2);
  l.probes = {Ref<Probe>(&probe)};
  l.value = 7;
  int pokedOriginal = 0, pokedCopy = 0;
  // The original and the copied listener run the same lambda over the same two counters. Only the
  // probe passed in tells them apart, so the tag decides which counter goes up.
  l.onPoke.AddListener(Ref<Probe>(&probe), [&](Probe& p) { (p.tag == "orig" ? pokedOriginal : pokedCopy)++; });
  // Drops the lines logged while the source tree was set up, leaving the later check with the
  // copy's lines alone.
  Take();

  auto& copy = engine.Instantiate(root);
  auto* cl = copy.GetComponent<Linker>();
  ASSERT_NE(cl, nullptr);
  SceneObject* copyChild = copy.FindChild("child");
  ASSERT_NE(copyChild, nullptr);
  EXPECT_NE(copyChild, &child);
  EXPECT_EQ(cl->inside.Get(), copyChild);
  EXPECT_EQ(cl->outside.Get(), &outsider);
  EXPECT_EQ(cl->sibling.Get(), copyChild->GetComponent<Linker>());
  ASSERT_EQ(cl->probes.size(), 1u);
  EXPECT_EQ(cl->probes[0].Get(), copyChild->GetComponent<Probe>());
  EXPECT_EQ(cl->value, 7);
  // The copy's components are created after every field was copied.
  EXPECT_EQ(Take(), (Lines{"orig:create", "orig:enable"}));

  // The tag was copied as "orig" too, so it has to change before the events are invoked, or both
  // calls would count as the original's.
  copyChild->GetComponent<Probe>()->tag = "copy";
  cl->onPoke.Invoke();
  l.onPoke.Invoke();
  EXPECT_EQ(pokedOriginal, 1);
  EXPECT_EQ(pokedCopy, 1);
}

TEST_F(EngineCloneTest, TemplatesAreBuiltOnceAndCopiedLive) {
  int builds = 0;
  engine.RegisterTemplate("SYS Thing", [&](SceneObject& root) {
    ++builds;
    auto& p = root.AddComponent<Probe>();
    p.tag = "tpl";
    engine.CreateObject("part", &root);
  });
  SceneObject* tpl = engine.LoadTemplate("SYS Thing");
  ASSERT_NE(tpl, nullptr);
  // The second load returns the same object without running the builder again, so builds stays at
  // 1.
  EXPECT_EQ(engine.LoadTemplate("SYS Thing"), tpl);
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(tpl->IsTemplate());
  EXPECT_FALSE(tpl->ActiveInHierarchy());
  engine.Step();
  EXPECT_TRUE(Take().empty());  // a template is never created nor updated

  auto& live = engine.Instantiate(*tpl);
  EXPECT_FALSE(live.IsTemplate());
  EXPECT_TRUE(live.ActiveInHierarchy());
  EXPECT_NE(live.FindChild("part"), nullptr);
  // The tag set in the builder reaches the copy before its creation call, which therefore logs
  // "tpl".
  EXPECT_EQ(Take(), (Lines{"tpl:create", "tpl:enable"}));

  LogCapture capture;
  EXPECT_EQ(engine.LoadTemplate("SYS Nothing"), nullptr);
  EXPECT_TRUE(capture.Contains("No object template named \"SYS Nothing\""));
}

}  // namespace
}  // namespace procession
