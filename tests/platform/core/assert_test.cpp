/*
 * Checks the assertion macro in both of its build settings. With PROCESSION_ASSERTS on, a failed
 * condition ends the process with a message that holds the condition's text and the advice; with
 * it off, the condition is not even evaluated.
 */
#include "platform/core/assert.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"

namespace procession {
namespace {

#if PROCESSION_ASSERTS
TEST(AssertDeathTest, AFailedAssertionStopsWithTheConditionAndTheFix) {
  EXPECT_DEATH(PROCESSION_ASSERT(1 + 1 == 3, "make the sum right"),
               "assertion failed: 1 \\+ 1 == 3: make the sum right");
}

TEST(AssertDeathTest, StatedPreconditionsAreChecked) {
  Engine engine;
  auto& o = engine.CreateObject("o");
  // The record keeps the component readable after its object is gone, so the death comes from
  // Owner's own check.
  Record<Component> kept = o.AddComponent<Component>().RecordOf<Component>();
  engine.Destroy(o);
  engine.Step();
  EXPECT_DEATH(kept->Owner(), "Owner\\(\\) read after the component was destroyed");
  Ref<SceneObject> gone;
  EXPECT_DEATH(*gone, "dereferenced an empty or dead Ref");
}
#else
TEST(AssertTest, AnAssertionIsCompiledOutWithItsCondition) {
  int evaluated = 0;
  PROCESSION_ASSERT(++evaluated == 0, "never evaluated");
  EXPECT_EQ(evaluated, 0);
}
#endif

}  // namespace
}  // namespace procession
