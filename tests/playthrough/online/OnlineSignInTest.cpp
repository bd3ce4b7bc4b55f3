// Sign-in and the friend list against the local online server's sample data. The social
// overlay and its account screens, where a player would sign in, are opened by no path of
// the game, so these steps drive the online layer in-process as the overlay would, against
// the same routes the fakeservices program serves from content/online.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/ServerURLs.h"
#include "App/ServiceFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "OnlineTestSupport.h"
#include "fakeservices/OnlineContentRoutes.h"
#include "host/foundation/Directories.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/Social_Info.h"

namespace {
using nlohmann::json;
using onlinetest::Heard;

// Each step sends a request through a wrapper that returns a request id, and answerTo() waits
// until an event carrying that id has been heard. SetUp() loads the sample account and its routes,
// starts the core against them and registers the listener that fills `heard`, so it must finish
// before a step sends anything. The expected ids, names and token come from the same `account` the
// routes serve, not from literals. The last test needs no server: it swaps the process's directory
// roots and restores them.
class OnlineSignIn : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    std::string error;
    ASSERT_TRUE(fakeservices::addOnlineContentRoutes(server, ZIBS_ONLINE_DIR, 1234, &error)) << error;
    ASSERT_TRUE(fakeservices::readOnlineAccount(ZIBS_ONLINE_DIR, &account, &error)) << error;
    startKnownCore({"user", "friends", "avatars", "drm", "m2u", "product", "torrik", "tracking", "cipgl", "s2s",
                    "director", "akamai", "vxg"});
    controller().storeQZDeviceId(std::string("LOCAL-DEVICE-1"));
    controller().mQZDeviceId = "LOCAL-DEVICE-1";
    IdentityModuleInit();
    // The steps pass the same listener number, 4, with their requests; with another number their
    // answers would not be collected here.
    RegisterEventListener([this](int e, int r, const json& d) { heard.push_back({4, e, r, d}); }, 4);
    controller().StartMTXTimer();
  }
  // Returns the last event heard for the request, or null when the wait ends without one. An
  // answer that came before the call is found too, as the whole of `heard` is searched. The
  // pointer is into that vector, so use it before the next request: a further event may move the
  // elements.
  const Heard* answerTo(int id) {
    const Heard* found = nullptr;
    await([&] {
      for (const auto& h : heard)
        if (h.requestId == id) found = &h;
      return found != nullptr;
    });
    return found;
  }

  void TearDown() override {
    // Every call the steps made was answered by the sample data.
    EXPECT_FALSE(log.contains("Connection Error")) << log.joined();
    FakeServerCoreTest::TearDown();
  }

  testsupport::LogCapture log;
  fakeservices::OnlineAccount account;
  std::vector<Heard> heard;
};

TEST_F(OnlineSignIn, OnlyTheSampleAccountsCredentialsSignIn) {
  struct Row {
    const char* name;
    // Each row spoils one part of the valid credentials, so a refusal can be put down to that part
    // alone.
    std::string email, password;
  } refused[] = {
      {"wrong password", account.email, account.password + "x"},
      {"unknown e-mail", "someone@example.com", account.password},
      {"empty password", account.email, ""},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    const Heard* h = answerTo(AuthenticateManualForListener(row.email, row.password, 4));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->event, 168);
    EXPECT_EQ(host::describe(h->data["errorCode"]), "-20017");
    // Checked after every row, so the sign-in below starts from a signed-out state.
    EXPECT_FALSE(IdentityModuleIsLoggedIn());
  }
  const Heard* h = answerTo(AuthenticateManualForListener(account.email, account.password, 4));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->event, 169) << h->data.dump();
  EXPECT_TRUE(IdentityModuleIsLoggedIn());
  EXPECT_EQ(std::to_string(IdentityModuleGetSessionAccountId()), account.accountId);
  EXPECT_EQ(userInfo().m_QZUID, account.uid);
  EXPECT_EQ(QZMTX_KORVAData::getInstance().mEncryptedToken, account.encryptedToken());
}

TEST_F(OnlineSignIn, TheSignedInAccountSeesItsFriendsByName) {
  ASSERT_EQ(answerTo(AuthenticateManualForListener(account.email, account.password, 4))->event, 169);
  const Heard* h = answerTo(GetFriendListForListener(true, 4));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->event, 104) << h->data.dump();
  std::vector<std::string> names;
  for (const auto& u : h->data["friendsList"]) names.push_back(SocialUser::decode(u).displayname().value_or("?"));
  std::vector<std::string> expected;
  for (const auto& f : account.friends.friends) expected.push_back(f.name);
  // Compares count and order as well as names; a friend without a display name shows up as "?".
  EXPECT_EQ(names, expected);
  // Two empty lists would also compare equal, so the sample data must have at least one friend.
  ASSERT_FALSE(expected.empty());
  EXPECT_GT(server.requestCount("/friends/user/" + account.accountId + "/globalgroup/friendIds"), 0u);
}

// The home's online.json names the director only when it is a loopback HTTP address.
TEST(OnlineHomeSetting, TheDirectorComesFromTheHomeOnlyOnLoopback) {
  struct Row {
    const char* text;
    const char* director;  // null: the built-in one
  } rows[] = {
      {R"({"directorURL": "http://127.0.0.1:18080"})", "http://127.0.0.1:18080"},
      {R"({"directorURL": "http://localhost:9"})", "http://localhost:9"},
      {R"({"directorURL": "http://director.example:80"})", nullptr},
      {R"({"directorURL": "https://127.0.0.1:443"})", nullptr},
      {R"({"directorURL": "http://127.0.0.1:80/path"})", nullptr},
      {R"({"director": "http://127.0.0.1:18080"})", nullptr},
      {"not json", nullptr},
  };
  testsupport::TempDir root;
  const auto saved = host::directoryRoots();
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // A new folder for each row (0, 1, 2 and so on), so no row reads the online.json of the one
    // before.
    const auto home = root.path() / std::to_string(n++);
    std::filesystem::create_directories(home);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // lookup reads it.
    std::ofstream(home / "online.json") << row.text;
    host::setDirectoryRoots({root.path().string(), home.string()});
    const std::string director = GetDefaultServerURL("live", "director");
    if (row.director)
      EXPECT_EQ(director, row.director);
    else
      EXPECT_EQ(director.rfind("https://director.", 0), 0u) << director;
  }
  // The roots outlive this test. The loop uses only EXPECT checks, so a failed row still reaches
  // this line.
  host::setDirectoryRoots(saved);
}

}  // namespace
