#pragma once
// A fresh online core per test: a virtual clock and run loop, temporary bundle and home
// folders, and an Info.plist written into the bundle.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/CoreController.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

namespace onlinetest {

// One event as a test listener heard it.
struct Heard {
  int listener;
  int event;
  int requestId;
  nlohmann::json data;
};

class OnlineCoreTest : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The Info.plist the core reads on its first start (tests change it before starting).
  virtual nlohmann::json infoPlist() const;
  void writeInfoPlist(const nlohmann::json& plist);
  // Starts the core. Its start-up refresh is dropped unless the test keeps it: most tests
  // want the queue to themselves.
  CoreController& startCore(bool keepStartUpRefresh = false);
  CoreController& controller() { return *GetCoreController(); }
  CoreUserInfo& userInfo() { return *GetCoreUserInfo(); }
  // A queued record for the rewriting tests.
  static nlohmann::json record(int state, int requestId, const std::string& url, const char* body = nullptr);

  testsupport::TempDir bundle;
  testsupport::TempDir home;
};

// A JSON answer of the fake server.
testsupport::FakeServer::Reply JsonReply(const nlohmann::json& body);

// An online core whose requests go to a fake server on loopback.
class FakeServerCoreTest : public OnlineCoreTest {
 protected:
  void TearDown() override;
  // Starts the core as one that has run before: free space, hardware id 77, user id
  // "U5", and the named modules' requests going to the fake server.
  CoreController& startKnownCore(std::initializer_list<const char*> modules);
  // Runs the loop until done or the time (virtual, held while the server answers) is up.
  bool await(const std::function<bool()>& done, int seconds = 30);

  testsupport::FakeServer server;
};


// The sign-in services on a fake server: each call answers its reply (a success by
// default, for user "U9", account 4242, leaderboard user 900123) until a test replaces
// it; requests are counted per call.
class SignInServices {
 public:
  using Reply = testsupport::FakeServer::Reply;
  explicit SignInServices(testsupport::FakeServer& server);
  // Calls: latestUid, encryptedToken, tokenSignIn, manualSignIn, accountSignIn, authToken,
  // anonUid, isUidAnon, torrikGetUser, torrikPostUser, torrikToken, pushToken, ipLocation,
  // register, changePassword, galleries, userInfo, zentariIds, profile (of account 42),
  // visibility (of 42 to 4242), privacy (of 4242), torrikIds (the leaderboard ids of user
  // ids), userAvatars (of account 1), galleryAvatars (of gallery 31).
  void set(const std::string& call, Reply reply);
  // Every call back to its success, counts and queued answers dropped.
  void reset();
  // Answers the next `times` requests of the call with the reply, then the call's own.
  void setFor(const std::string& call, int times, Reply reply);
  size_t count(const std::string& call) const;
  std::vector<testsupport::FakeServer::Request> requestsOf(const std::string& call) const;
  // The call a queued record goes to ("" when none of these).
  static std::string callOfRecord(const nlohmann::json& record);
  static Reply json(const nlohmann::json& body);
  static Reply xml(const std::string& body);
  // The identity service's XML document, carried in a JSON "data" text.
  static Reply identityXml(const std::string& document);
  // A gallery list holding the default gallery (31), for the galleries call.
  static Reply defaultGalleryList();
  // The leaderboard's error element with its code and type.
  static Reply torrikError(const std::string& code, const std::string& type);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace onlinetest
