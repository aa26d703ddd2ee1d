/*
 * Covers the two kinds of event list. An InspectorEvent can tie a listener to a component and
 * passes over it once that component is destroyed; a Delegate hands out a handle for removing a
 * handler. Both call their listeners in the order they were added.
 */
#include "platform/core/events.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"
#include "support/engine_fixture.h"

namespace procession {
namespace {

using namespace procession::testing;

class EventsTest : public EngineFixture {};

TEST_F(EventsTest, InspectorEventSkipsDestroyedTargetsAndRunsInOrder) {
  auto& a = engine.CreateObject("a");
  auto& p = AddProbe(a, "a");
  std::vector<int> calls;
  InspectorEvent ev;
  ev.AddListener([&] { calls.push_back(1); });
  ev.AddListener(Ref<Probe>(&p), [&](Probe&) { calls.push_back(2); });
  ev.AddListener([&] { calls.push_back(3); });
  ev.Invoke();
  engine.Destroy(a);
  // Destruction takes effect only at the end of a step, so the second Invoke needs this to find
  // the target gone.
  engine.Step();
  ev.Invoke();
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 1, 3}));
}

TEST(DelegateTest, HandlersRunInOrderAndCanBeRemoved) {
  Delegate<int> d;
  std::vector<int> seen;
  auto h1 = d.Add([&](int v) { seen.push_back(v); });
  d.Add([&](int v) { seen.push_back(v * 10); });
  d(1);
  d.Remove(h1);
  d(2);
  // The first call gives 1 and 1 * 10; with h1 removed, the second gives only 2 * 10.
  EXPECT_EQ(seen, (std::vector<int>{1, 10, 20}));
}

}  // namespace
}  // namespace procession
