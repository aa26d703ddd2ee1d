/*
 * Checks that the pool hands out indices from 0 upwards and gives back freed ones, last freed
 * first, before it grows.
 */
#include "platform/core/index_pool.h"

#include <gtest/gtest.h>

namespace procession {
namespace {

TEST(IndexPoolTest, ReusesTheMostRecentlyFreedIndexBeforeGrowing) {
  IndexPool pool;
  EXPECT_EQ(pool.Take(), 0u);
  EXPECT_EQ(pool.Take(), 1u);
  EXPECT_EQ(pool.Take(), 2u);
  pool.Free(0);
  pool.Free(2);
  EXPECT_EQ(pool.FreeCount(), 2u);
  EXPECT_EQ(pool.Take(), 2u);
  EXPECT_EQ(pool.Take(), 0u);
  EXPECT_EQ(pool.Take(), 3u);
  // Reused indices add nothing: six takes reached only 0 to 3.
  EXPECT_EQ(pool.Size(), 4u);
  EXPECT_EQ(pool.FreeCount(), 0u);
}

}  // namespace
}  // namespace procession
