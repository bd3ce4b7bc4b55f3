// Random numbers, selection lists and the array searches the game shares.
#include <gtest/gtest.h>

#include <set>

#include "platform/engine/AppEngine.h"

using midp::array;

namespace {

// Checks the engine's random numbers, selection lists and array searches directly, without files.
// The random tests depend on the seed being set first; the list and search functions are static
// and work only on the arrays passed in. A selection list is one integer array with a five-entry
// header, its count at index 0, and its items from index 5.
template <class T>
array<T> arrayOf(std::initializer_list<int> values) {
  array<T> a(static_cast<int32_t>(values.size()));
  int32_t i = 0;
  for (int v : values) a[i++] = static_cast<T>(v);
  return a;
}

TEST(SharedRandom, RangesIncludeBothEndsAndRepeatWithTheSeed) {
  AppEngine engine;
  engine.setRandomSeed(5);
  std::set<int32_t> seen;
  // 3000 draws over 100 values make a missing one very unlikely, and the fixed seed gives the same
  // draws in each run.
  for (int i = 0; i < 3000; ++i) seen.insert(engine.randomPercent());
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 99);
  EXPECT_EQ(engine.randomRange(5, 5), 5);
  AppEngine other;
  engine.setRandomSeed(9);
  other.setRandomSeed(9);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(engine.randomRange(-3, 3), other.randomRange(-3, 3));
}

TEST(SelectionLists, HeaderScrollingAndCapacity) {
  array<int32_t> list(8);
  // A value planted to prove that the header is really reset.
  list[4] = 77;
  AppEngine::initSelectionList(list, 2086);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 2086);
  EXPECT_EQ(list[4], -1);
  AppEngine::scrollSelectionList(list);
  EXPECT_EQ(list[3], 0) << "no window: nothing moves";

  EXPECT_TRUE(AppEngine::selectionListAdd(list, 10));
  EXPECT_TRUE(AppEngine::selectionListAdd(list, 11));
  // The array has 8 places and the items start at index 5, so this third one takes the last, index
  // 7.
  EXPECT_TRUE(AppEngine::selectionListAdd(list, 12));
  EXPECT_FALSE(AppEngine::selectionListAdd(list, 13)) << "no room past the array's end";
  EXPECT_EQ(list[0], 3);
  EXPECT_TRUE(AppEngine::selectionListContains(list, 12));
  list[0] = 1;
  EXPECT_FALSE(AppEngine::selectionListContains(list, 12)) << "stale values past the count";

  array<int32_t> copy(8);
  AppEngine::copySelectionList(copy, list);
  EXPECT_EQ(copy[5], 10);
  // With the count at 1, indexes 0 to 5 are copied.
  EXPECT_EQ(copy[6], 0) << "only count + 5 ints are copied";

  AppEngine::resetSelectionList(list, 1, 4);
  // With a window of 4, position 6 is in view once the first row shown is 3, as rows 3 to 6 fit.
  list[2] = 6;
  AppEngine::scrollSelectionList(list);
  EXPECT_EQ(list[3], 3);
  list[2] = 1;
  AppEngine::scrollSelectionList(list);
  EXPECT_EQ(list[3], 1);
}

TEST(ArraySearches, CountsAndIndexesWithMasksAndValues) {
  array<int8_t> bytes = arrayOf<int8_t>({0, 0, 5, 0, 7, -1, -1});
  EXPECT_EQ(AppEngine::nthIndexNotEqual(0, bytes, 0), 2);
  EXPECT_EQ(AppEngine::nthIndexNotEqual(1, bytes, 0), 4);
  // The values that are not 0 sit at indexes 2, 4, 5 and 6, so there is no fifth.
  EXPECT_EQ(AppEngine::nthIndexNotEqual(4, bytes, 0), -1);
  EXPECT_EQ(AppEngine::countEqualBytes(-1, bytes), 2);

  array<int16_t> shorts = arrayOf<int16_t>({1, 6, 0, -32768, 4});
  EXPECT_EQ(AppEngine::indexOfFlag(4, shorts), 1);
  EXPECT_EQ(AppEngine::indexOfFlagFrom(4, shorts, 2), 4);
  EXPECT_EQ(AppEngine::indexOfFlagFrom(4, shorts, 5), -1);
  // One shared bit is enough: 6 and 4 match by 0x4 and -32768 by 0x8000, so the second match is
  // index 3.
  EXPECT_EQ(AppEngine::nthIndexWithFlag(1, shorts, 0x8004), 3);
  EXPECT_EQ(AppEngine::countWithFlag(0x8004, shorts), 3);
  EXPECT_EQ(AppEngine::countWithFlagFrom(1, shorts, 9), 0);
  EXPECT_EQ(AppEngine::countEqualShorts(-32768, shorts), 1);
}

}  // namespace
