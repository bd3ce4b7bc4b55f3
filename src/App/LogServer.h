#pragma once
// Tracking events of the online layer. Until the tracking recorder is complete the calls
// are kept in order, so that the callers' events can be checked.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

struct LoggedServerEvent {
  int type = 0;
  int keyType1 = 0;
  nlohmann::json value1;
  int keyType2 = 0;
  nlohmann::json value2;
  int64_t wallMs = 0;
};

// Records one tracking event; true when recorded.
bool LogServer(int type, int keyType1, const nlohmann::json& value1, int keyType2,
               const nlohmann::json& value2, int64_t wallMs);
const std::vector<LoggedServerEvent>& LoggedServerEvents();
void ResetLoggedServerEventsForTesting();
