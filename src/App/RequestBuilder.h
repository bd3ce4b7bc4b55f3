#pragma once
// Turns the state the controller is queuing into a request record and queues it.
#include <nlohmann/json.hpp>

void BuildRequest(int requestId, const nlohmann::json* parameters);
// Common header values sent with every request.
nlohmann::json CommonRequestHeaders();
