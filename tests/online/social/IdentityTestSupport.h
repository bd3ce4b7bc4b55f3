#pragma once
// A started online core whose user, friends and avatar services are the fake server, the
// identity module initialised, and the events that reach the game's listener recorded.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "App/CoreEvents.h"
#include "App/OnlineTestSupport.h"
#include "App/ServerURLs.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAModule.h"

namespace identitytest {

using nlohmann::json;

struct SeenEvent {
  int event;
  int requestId;
  json data;
};

inline std::string ReplyFixture(const std::string& name) {
  std::ifstream in(std::string(ZIBS_IDENTITY_REPLIES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline testsupport::FakeServer::Reply XmlReply(const std::string& body) {
  testsupport::FakeServer::Reply r;
  r.contentType = "application/xml";
  r.body = body;
  return r;
}

class IdentityTest : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    startKnownCore({"user", "friends", "avatars"});
    RegisterEventListener([this](int e, int id, const json& d) { seen.push_back({e, id, d}); }, 0);
    IdentityModuleInit();
  }
  void signIn(uint64_t account = 1001, const std::string& token = "tok") {
    IdentityModuleSetLoggedIn(true, account);
    IdentityModuleSetAuthToken(token);
  }
  // Runs the loop until a request for the path arrived; returns the latest one.
  testsupport::FakeServer::Request awaitRequest(const std::string& path, size_t before) {
    EXPECT_TRUE(await([&] { return server.requestCount(path) > before; })) << path;
    testsupport::FakeServer::Request last;
    for (const auto& r : server.requests())
      if (r.path == path) last = r;
    return last;
  }
  const SeenEvent* awaitEvent(int event, int seconds = 30) {
    await([&] { return find(event) != nullptr; }, seconds);
    return find(event);
  }
  const SeenEvent* find(int event) const {
    for (const auto& e : seen)
      if (e.event == event) return &e;
    return nullptr;
  }
  // Replies that the module's parser produces, bypassing the handler.
  void captureParser() {
    IdentityModuleGetModule()->eventHandler = [this](int e, int id, const json& d, bool) {
      parsed.push_back({e, id, d});
    };
  }

  std::vector<SeenEvent> seen;
  std::vector<SeenEvent> parsed;
};

}  // namespace identitytest
