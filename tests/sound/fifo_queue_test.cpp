/*
 * Checks that the queue keeps first-in, first-out order while it wraps and grows, and that steady
 * use does not enlarge its storage.
 */
#include "sound/fifo_queue.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

TEST(FifoQueue, KeepsOrderAcrossWrapAndGrowth) {
  FifoQueue<int> q;
  int next = 0, expected = 0;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < round % 13; ++i) q.Push(next++);
    for (int i = 0; i < round % 7 && !q.Empty(); ++i) ASSERT_EQ(q.Pop(), expected++);
  }
  while (!q.Empty()) ASSERT_EQ(q.Pop(), expected++);
  EXPECT_EQ(expected, next);
}

TEST(FifoQueue, KeepsItsStorageOnceGrown) {
  FifoQueue<int> q;
  for (int i = 0; i < 20; ++i) q.Push(i);
  const size_t capacity = q.Capacity();
  for (int round = 0; round < 1000; ++round) {
    q.Push(round);
    q.Pop();
  }
  EXPECT_EQ(q.Capacity(), capacity);
  EXPECT_EQ(q.Size(), 20u);
  // One push and one pop a round keep 20 entries, so the last 20 of 1000 pushes remain: 980 to
  // 999.
  EXPECT_EQ(q.At(0), 980);
  EXPECT_EQ(q.At(19), 999);
}

}  // namespace
}  // namespace procession
