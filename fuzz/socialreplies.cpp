// Facebook graph results: the bytes parsed as JSON, reduced to the first element of an
// array as the agent does, then read as the signed-in user and as a friend list ("data").
// Whatever the values' kinds: no crash, no exception, a gender of 0, 1 or 2.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/social/FacebookUser.h"

namespace {
void check(const FacebookUser& u) {
  if (u.gender < 0 || u.gender > 2) std::abort();
  (void)u.encode().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nlohmann::json result = nlohmann::json::parse(data, data + size, nullptr, false);
  if (result.is_discarded()) return 0;
  if (result.is_array() && !result.empty()) result = result[0];
  check(FacebookUser::initWithFacebookDictionaryContents(result));
  if (result.is_object() && result.contains("data") && result["data"].is_array())
    for (const auto& f : result["data"]) check(FacebookUser::initWithFacebookDictionaryContents(f));
  return 0;
}
