// Contacts-feed pages: the bytes read as a page, with a small and an unbounded entry
// limit. Whatever the values' kinds: no crash, no exception, the limit kept, a primary
// address or number always one of the entry's own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/social/ContactsService.h"

namespace {
void check(const host::social::ContactsFeed& feed, size_t limit) {
  if (feed.entries.size() > limit) std::abort();
  for (const auto& e : feed.entries) {
    if (const auto* p = e.primaryEmail();
        p && (p < e.emails.data() || p >= e.emails.data() + e.emails.size()))
      std::abort();
    if (const auto* p = e.primaryPhone();
        p && (p < e.phones.data() || p >= e.phones.data() + e.phones.size()))
      std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto feed = host::social::parseContactsFeed(text, 3)) check(*feed, 3);
  if (auto feed = host::social::parseContactsFeed(text)) check(*feed, 100000);
  return 0;
}
