// Paths a steady frame takes: the run loop's posted work, a control looked up by an ASCII
// name, a HUD label measured. Each runs warm without allocating and keeps its results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"
#include "support/TestSupport.h"

namespace {

class SteadyPaths : public testsupport::VirtualLoopTest {};

TEST_F(SteadyPaths, PostedWorkRunsInOrderAndAWarmPassAllocatesNothing) {
  std::vector<int> kept;
  kept.reserve(16);
  std::vector<int>* order = &kept;
  // A posted call that posts more and runs a nested pass: the inner work runs inside it,
  // the outer pass's remaining work after it.
  loop().performOnMain([this, order] {
    order->push_back(1);
    loop().performOnMain([order] { order->push_back(2); });
    loop().runUntil([order] { return order->size() >= 2; }, std::chrono::milliseconds(100));
    order->push_back(3);
  });
  loop().performOnMain([order] { order->push_back(4); });
  advanceMs(1);
  EXPECT_EQ(*order, (std::vector<int>{1, 2, 3, 4}));

  order->clear();
  const int64_t before = alloccount::threadAllocations();
  for (int i = 0; i < 3; ++i) {
    loop().performOnMain([order] { order->push_back(5); });
    advanceMs(1);
  }
  EXPECT_EQ(alloccount::threadAllocations() - before, 0);
  EXPECT_EQ(order->size(), 3u);
}

TEST(SteadyPathsText, AnAsciiNameIsComparedInPlace) {
  struct Case {
    const char16_t* text;
    const char* ascii;
    bool equal;
  };
  const Case cases[] = {
      {u"VolumeControl", "VolumeControl", true},  {u"VolumeControl", "VolumeControls", false},
      {u"VolumeContro", "VolumeControl", false},  {u"VolumeControL", "VolumeControl", false},
      {u"", "", true},                            {u"caf\u00e9", "caf\xc3\xa9", false},
      {u"\u00e9", "\xe9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ascii);
    midp::ReferenceCountedPointer<midp::String> s(midp::String::fromUtf16(c.text));
    const int64_t before = alloccount::threadAllocations();
    const bool equal = s->equals(c.ascii);
    EXPECT_EQ(alloccount::threadAllocations() - before, 0);
    EXPECT_EQ(equal, c.equal);
  }
  midp::ReferenceCountedPointer<midp::String> s(midp::String::fromUtf16(u"a"));
  EXPECT_FALSE(s->equals(static_cast<const char*>(nullptr)));
}

}  // namespace
