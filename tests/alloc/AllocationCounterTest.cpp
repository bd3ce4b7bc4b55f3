// The counter the benchmarks and the allocation tests read: every form of operator new is
// counted, on the thread that allocates, and C allocations are not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "AllocationCounter.h"

namespace {

struct alignas(64) Wide {
  char bytes[64];
};

// Through a volatile pointer, so the compiler cannot drop a new and delete pair.
template <typename T>
T* kept(T* p) {
  static void* volatile sink;
  sink = p;
  return static_cast<T*>(sink);
}

TEST(AllocationCounter, CountsEveryFormOfNewOnTheAllocatingThread) {
  struct Case {
    const char* name;
    void (*allocate)();
    int64_t expected;
  };
  const Case cases[] = {
      {"scalar", [] { delete kept(new int(1)); }, 1},
      {"array", [] { delete[] kept(new int[8]); }, 1},
      {"aligned", [] { delete kept(new Wide()); }, 1},
      {"aligned array", [] { delete[] kept(new Wide[3]); }, 1},
      {"nothrow", [] { delete kept(new (std::nothrow) int(2)); }, 1},
      {"library", [] { std::vector<int> v(100); std::string s(200, 'x'); kept(v.data()); kept(s.data()); }, 2},
      {"malloc", [] { std::free(kept(std::malloc(64))); }, 0},
      {"none", [] {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t thread = alloccount::threadAllocations(), all = alloccount::allAllocations();
    alloccount::start();
    c.allocate();
    EXPECT_EQ(alloccount::stop(), c.expected);
    EXPECT_EQ(alloccount::threadAllocations() - thread, c.expected);
    EXPECT_GE(alloccount::allAllocations() - all, c.expected);
  }
}

TEST(AllocationCounter, ThreadCountsAreApartAndStartStopSeesEveryThread) {
  const int64_t mine = alloccount::threadAllocations();
  int64_t other = -1;
  alloccount::start();
  std::thread t([&other] {
    const int64_t before = alloccount::threadAllocations();
    for (int i = 0; i < 5; ++i) delete kept(new int(i));
    other = alloccount::threadAllocations() - before;
  });
  t.join();
  const int counted = alloccount::stop();
  EXPECT_EQ(other, 5);
  // The thread's own start-up may allocate on either side; the five are the other's.
  EXPECT_GE(counted, 5);
  EXPECT_LE(alloccount::threadAllocations() - mine, counted - 5);
  // Stopped: nothing more is added to the start/stop count.
  delete kept(new int(0));
  EXPECT_EQ(alloccount::stop(), counted);
}

}  // namespace
