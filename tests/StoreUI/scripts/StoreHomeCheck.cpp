// Checks what a run with the store left in a home:
//   store_home_check HOME SELL_ID TRANSACTION_ID
// The products archive ("mtxprods") holds the product as granted, and the simulated
// payment service's state file lists the transaction once among the finished ones and not
// among those still waiting. Failures go to stderr; status 1.
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "App/StoreCatalogue.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/KeyedArchive.h"

namespace {
int failures = 0;
void fail(const std::string& what) {
  std::fprintf(stderr, "store_home_check: %s\n", what.c_str());
  ++failures;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: store_home_check HOME SELL_ID TRANSACTION_ID\n");
    return 2;
  }
  const std::string home = argv[1], sellId = argv[2], transaction = argv[3];

  const auto bytes = host::readWholeFile(home + "/Documents/mtxprods");
  const auto archived = bytes ? host::unarchiveData(*bytes) : std::nullopt;
  if (!archived || !archived->root.is_array() || archived->root.size() < 2) {
    fail("Documents/mtxprods is missing or no products archive");
  } else {
    const nlohmann::json& cache = archived->root[1];
    if (!cache.is_object() || !cache.contains(sellId))
      fail("the products archive does not hold " + sellId);
    else if (!MTXProduct::decode(cache[sellId]).m_bGranted)
      fail("product " + sellId + " is not granted");
  }

  const auto text = host::readWholeFile(home + "/Library/StoreKit/state.json");
  const nlohmann::json state = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!state.is_object()) return fail("the payment service's state file is missing"), 1;
  for (const auto& t : state.value("transactions", nlohmann::json::array()))
    if (t.value("id", "") == transaction) fail("transaction " + transaction + " still waits to be finished");
  int finished = 0;
  for (const auto& t : state.value("finished", nlohmann::json::array())) finished += t.value("id", "") == transaction;
  if (finished != 1) fail("transaction " + transaction + " finished " + std::to_string(finished) + " times");
  return failures == 0 ? 0 : 1;
}
