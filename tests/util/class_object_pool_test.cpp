/*
 * Checks a recycling object pool and an integer id issuer through fixed call sequences, where each
 * expectation depends on the state the earlier calls left behind.
 */
#include "util/class_object_pool.h"

#include <gtest/gtest.h>

#include "util/game_only_id_object.h"

namespace {

struct Item {
  int resets = 0;
  int inits = 0;
};

TEST(ClassObjectPoolTest, HooksRunOnCreateAndOnTake) {
  int initCalls = 0;
  VardelEngine::ClassObjectPool<Item> pool(
      4, [](Item& i) { ++i.resets; },
      [&](Item& i) {
        ++i.inits;
        ++initCalls;
      });
  auto first = pool.New();
  EXPECT_EQ(first->inits, 1);
  EXPECT_EQ(first->resets, 0);
  Item* raw = first.get();
  pool.Recycle(std::move(first));
  auto again = pool.New();
  EXPECT_EQ(again.get(), raw);
  EXPECT_EQ(again->inits, 1);
  EXPECT_EQ(again->resets, 1);
  pool.PreCreate(3);
  EXPECT_EQ(pool.Count(), 3);
  // The first New ran the init hook once and PreCreate(3) ran it three times; taking the recycled
  // item ran the reset hook instead, so the total is 4.
  EXPECT_EQ(initCalls, 4);
  pool.Recycle(nullptr);
  EXPECT_EQ(pool.Count(), 3);
  pool.ReleaseAll();
  EXPECT_EQ(pool.Count(), 0);
  EXPECT_THROW(pool.Pop(), std::out_of_range);
  VardelEngine::ClassObjectPool<Item> bare(0, nullptr, nullptr);
  EXPECT_EQ(bare.New()->inits, 0);
}

TEST(GameOnlyIDObjectTest, IssuesFromOneAndReusesOldestFirst) {
  VardelEngine::GameOnlyIDObject ids;
  EXPECT_EQ(ids.NewIndex(), 1);
  EXPECT_EQ(ids.NewIndex(), 2);
  ids.Recycle(1);
  ids.Recycle(2);
  EXPECT_EQ(ids.NewIndex(), 1);
  EXPECT_EQ(ids.NewIndex(), 2);
  EXPECT_EQ(ids.NewIndex(), 3);
  EXPECT_THROW(ids.Pop(), std::out_of_range);
  ids.maxIndex = 2147483646;
  // Starting one below the largest int, Create yields 0 rather than 2147483647, and the call after
  // it yields 1.
  EXPECT_EQ(ids.Create(), 0);
  EXPECT_EQ(ids.Create(), 1);
}

}  // namespace
