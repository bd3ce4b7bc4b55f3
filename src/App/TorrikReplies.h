#pragma once
// The leaderboard service's replies (states 54 to 68 and 70; 69 is the caller's): XML,
// except the message template of state 68, which is JSON. Each reply updates the social
// session and the identity cache, queues or starts its follow-up and reports its events.
#include <cstdint>
#include <optional>
#include <string>

// Always 0.
int TorrikResponseHandler(int state, const std::string& reply, int requestId);

// "d.h:mm:ss" (any number of days and hours, two-digit minutes and seconds) as seconds;
// nullopt for any other text.
std::optional<int64_t> ParseTorrikExpiration(const std::string& text);
