// The shared random numbers, the selection lists of the menus and the simulation, and the
// searches over byte and short arrays with bit masks.
#include <algorithm>

#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"

namespace {
// Header of a selection list: count, kind, selected, first visible, visible rows.
constexpr int32_t kListHeader = 5;
}  // namespace

// Both ends are included: for 3 and 7 the draw is nextInt(5), giving 0 to 4, so the result is 3 to
// 7. An empty or one-value range returns low without using up a random number.
int32_t AppEngine::randomRange(int32_t low, int32_t high) {
  if (high <= low) return low;
  return low + random.nextInt(high + 1 - low);
}

void AppEngine::initSelectionList(const midp::array<int32_t>& list, int32_t kind) {
  resetSelectionList(list, kind, -1);
}

// Items start at index 5, behind the header. Old items stay in the array, but a count of 0 hides
// them from the searches. A visibleRows below 1, such as the -1 from initSelectionList, turns
// scrolling off.
void AppEngine::resetSelectionList(const midp::array<int32_t>& list, int32_t kind, int32_t visibleRows) {
  if (list.length < kListHeader) return;
  list[1] = kind;
  list[2] = 0;
  list[3] = 0;
  list[4] = visibleRows;
  list[0] = 0;
}

bool AppEngine::selectionListAdd(const midp::array<int32_t>& list, int32_t item) {
  if (list.length < kListHeader) return false;
  int32_t n = list[0];
  // An array of 8 holds three items: with n at 3, 5 + 3 reaches the length and the add is refused.
  if (n < 0 || kListHeader + n >= list.length) {
    ZLOG_WARN("selection list full (%d items); item %d not added", n, item);
    return false;
  }
  list[kListHeader + n] = item;
  list[0] = n + 1;
  return true;
}

bool AppEngine::selectionListContains(const midp::array<int32_t>& list, int32_t item) {
  if (list.length < kListHeader) return false;
  // The count is held to the array's end, so a count too large for the array cannot cause a read
  // past it.
  int32_t end = std::min(kListHeader + list[0], list.length);
  for (int32_t i = kListHeader; i < end; ++i)
    if (list[i] == item) return true;
  return false;
}

void AppEngine::copySelectionList(const midp::array<int32_t>& destination,
                                  const midp::array<int32_t>& source) {
  if (source.length < kListHeader) return;
  int32_t n = std::min({kListHeader + source[0], source.length, destination.length});
  for (int32_t i = 0; i < n; ++i) destination[i] = source[i];
}

void AppEngine::scrollSelectionList(const midp::array<int32_t>& list) {
  if (list.length < kListHeader || list[4] < 1) return;
  // Moves the window only as far as needed to show the selection. With 4 rows, first visible 2 and
  // selected 6, the first becomes 3 and rows 3 to 6 show.
  if (list[2] < list[3])
    list[3] = list[2];
  else if (list[2] >= list[3] + list[4])
    list[3] = std::max(0, list[2] - list[4] + 1);
}

int32_t AppEngine::indexOfFlagFrom(int32_t mask, const midp::array<int16_t>& a, int32_t start) {
  for (int32_t i = std::max(start, 0); i < a.length; ++i)
    if (a[i] & mask) return i;
  return -1;
}

int32_t AppEngine::nthIndexNotEqual(int32_t k, const midp::array<int8_t>& a, int32_t value) {
  for (int32_t i = 0; i < a.length; ++i)
    if (a[i] != value && k-- == 0) return i;
  return -1;
}

int32_t AppEngine::nthIndexWithFlag(int32_t k, const midp::array<int16_t>& a, int32_t mask) {
  for (int32_t i = 0; i < a.length; ++i)
    if ((a[i] & mask) && k-- == 0) return i;
  return -1;
}

// Bytes are compared as signed numbers, so a value outside -128 to 127 counts nothing.
int32_t AppEngine::countEqualBytes(int32_t value, const midp::array<int8_t>& a) {
  int32_t n = 0;
  for (int32_t i = 0; i < a.length; ++i) n += a[i] == value ? 1 : 0;
  return n;
}

int32_t AppEngine::countEqualShorts(int32_t value, const midp::array<int16_t>& a) {
  int32_t n = 0;
  for (int32_t i = 0; i < a.length; ++i) n += a[i] == value ? 1 : 0;
  return n;
}

int32_t AppEngine::countWithFlagFrom(int32_t mask, const midp::array<int16_t>& a, int32_t start) {
  int32_t n = 0;
  for (int32_t i = std::max(start, 0); i < a.length; ++i) n += (a[i] & mask) ? 1 : 0;
  return n;
}
