#pragma once
// The replies of the feed, social and leaderboard services: each path (and method, when
// one path serves two requests) with the reply file that answers it, read from a replies
// folder (tests/App/replies).
#include <string>
#include <vector>

#include "support/FakeServer.h"

namespace fakeservices {

struct CoreReplyRoute {
  const char* path;
  const char* method;  // "" for any
  const char* file;    // relative to the replies folder
};

const std::vector<CoreReplyRoute>& CoreReplyRoutes();

// Serves every route of the table from the folder; false when a file cannot be read.
bool AddCoreReplyRoutes(testsupport::FakeServer& server, const std::string& repliesDir,
                     std::string* error = nullptr);

}  // namespace fakeservices
