#include "App/LogServer.h"

namespace {
std::vector<LoggedServerEvent>& loggedServerEvents() {
  static std::vector<LoggedServerEvent> events;
  return events;
}
}  // namespace

bool LogServer(int type, int keyType1, const nlohmann::json& value1, int keyType2,
               const nlohmann::json& value2, int64_t wallMs) {
  loggedServerEvents().push_back({type, keyType1, value1, keyType2, value2, wallMs});
  return true;
}

const std::vector<LoggedServerEvent>& LoggedServerEvents() { return loggedServerEvents(); }
void ResetLoggedServerEventsForTesting() { loggedServerEvents().clear(); }
