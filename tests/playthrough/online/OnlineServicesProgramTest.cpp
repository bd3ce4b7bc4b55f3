// Sign-in and the leaderboard session against the fakeservices program itself: a process
// of its own on loopback serving content/online, as a run of the game meets it. What the
// server was asked comes from the request log it writes when it stops.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "App/CoreEvents.h"
#include "App/CoreNetwork.h"
#include "App/ServerURLs.h"
#include "App/ServiceFunctions.h"
#include "App/SocialServiceFunctions.h"
#include "App/SocialServiceWrappers.h"
#include "OnlineTestSupport.h"
#include "fakeservices/OnlineContentRoutes.h"
#include "host/foundation/FileIO.h"
#include "online/social/IdentityModule.h"
#include "online/social/Social_Info.h"

extern char** environ;

namespace {
using nlohmann::json;
using onlinetest::Heard;

class ServicesProgram {
 public:
  ServicesProgram(const testsupport::TempDir& dir, const std::vector<std::string>& extra)
      : portFile_((dir.path() / "port").string()), logFile_((dir.path() / "requests").string()) {
    std::vector<std::string> args = {ZIBS_FAKESERVICES, "--catalogue", ZIBS_STORE_CATALOGUE_DIR, "--online",
                                     ZIBS_ONLINE_DIR,   "--port-file", portFile_,               "--log",
                                     logFile_};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    for (int i = 0; pid_ > 0 && i < 300 && baseUrl.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      baseUrl = host::readWholeFile(portFile_).value_or("");
    }
  }
  ~ServicesProgram() { stop(); }
  // Stops the program; the paths it was asked, in order.
  std::vector<std::string> stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    std::vector<std::string> paths;
    std::ifstream log(logFile_);
    for (std::string line; std::getline(log, line);) paths.push_back(line);
    return paths;
  }

  std::string baseUrl;

 private:
  std::string portFile_, logFile_;
  pid_t pid_ = -1;
};

size_t countOf(const std::vector<std::string>& paths, const std::string& path) {
  return static_cast<size_t>(std::count(paths.begin(), paths.end(), path));
}

class OnlineServicesProgram : public onlinetest::OnlineCoreTest {
 protected:
  void start(const std::vector<std::string>& extra) {
    std::string error;
    ASSERT_TRUE(fakeservices::readOnlineAccount(ZIBS_ONLINE_DIR, &account, &error)) << error;
    program = std::make_unique<ServicesProgram>(dir, extra);
    ASSERT_FALSE(program->baseUrl.empty()) << "the fakeservices program did not start";
    CoreController& c = startCore();
    c.mFreeSpace = 1u << 30;
    userInfo().m_iHWID = 77;
    userInfo().m_QZUID = "U5";
    for (const char* m : {"user", "friends", "avatars", "drm", "m2u", "product", "torrik", "tracking", "cipgl", "s2s",
                          "director", "akamai", "vxg"})
      SetModuleBaseURL(m, program->baseUrl);
    controller().storeQZDeviceId(std::string("LOCAL-DEVICE-1"));
    controller().mQZDeviceId = "LOCAL-DEVICE-1";
    IdentityModuleInit();
    RegisterEventListener([this](int e, int r, const json& d) { heard.push_back({4, e, r, d}); }, 4);
    controller().StartMTXTimer();
  }
  void TearDown() override {
    if (CoreController* c = GetCoreController())
      for (auto& entry : c->networkObjsDict) entry.second->CancelRequest();
    program.reset();
    OnlineCoreTest::TearDown();
  }
  const Heard* answerTo(int id) {
    const Heard* found = nullptr;
    loop().runUntil(
        [&] {
          for (const auto& h : heard)
            if (h.requestId == id) found = &h;
          return found != nullptr;
        },
        std::chrono::seconds(60));
    return found;
  }

  testsupport::TempDir dir;
  std::unique_ptr<ServicesProgram> program;
  fakeservices::OnlineAccount account;
  std::vector<Heard> heard;
};

TEST_F(OnlineServicesProgram, TheSampleAccountSignsInWithItsNonAsciiPassword) {
  start({});
  ASSERT_TRUE(std::any_of(account.password.begin(), account.password.end(),
                          [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      << "the sample password has no accented letter";
  // The password with its accents dropped is another password.
  const Heard* refused = answerTo(AuthenticateManualForListener(account.email, "sample-word1234", 4));
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(refused->event, 168);
  const Heard* h = answerTo(AuthenticateManualForListener(account.email, account.password, 4));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->event, 169) << h->data.dump();
  EXPECT_TRUE(IdentityModuleIsLoggedIn());
  EXPECT_EQ(std::to_string(IdentityModuleGetSessionAccountId()), account.accountId);
  EXPECT_EQ(userInfo().m_QZUID, account.uid);
  // Both sign-ins reached the program (the signed-in user's token sign-in may follow).
  EXPECT_GE(countOf(program->stop(), "/user/api/iphone/authenticateUser"), 2u);
}

// The leaderboard session against keys of each lifetime, over five minutes: a key without
// one opens no session and is not asked for again; a key is renewed a minute before it
// expires, one that lives a minute or less when it expires, and never sooner than a second
// after the last: a key of one second about once a second, a key of an hour once.
struct KeyLifetime {
  const char* name;
  const char* expiry;
  int event;
  size_t leastTokens, mostTokens;
};

class LeaderboardKeyLifetime : public OnlineServicesProgram, public testing::WithParamInterface<KeyLifetime> {};

TEST_P(LeaderboardKeyLifetime, RenewsTheKeyBeforeItExpiresAndAtMostOnceASecond) {
  const KeyLifetime& row = GetParam();
  start({"--token-expiry", row.expiry});
  const Heard* h = answerTo(
      CallForListener(4, AuthenticateTorrik, std::string(account.uid), std::string("zentari"), std::string("AT-1")));
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->event, row.event) << h->data.dump();
  loop().runUntil([] { return false; }, std::chrono::minutes(5));
  EXPECT_EQ(GetSocialInfo()->isSocialNetworkConnected(), row.event == 94);
  const size_t tokens = countOf(program->stop(), "/tk/users/900700/token");
  EXPECT_GE(tokens, row.leastTokens);
  EXPECT_LE(tokens, row.mostTokens);
}

INSTANTIATE_TEST_SUITE_P(Lifetimes, LeaderboardKeyLifetime,
                         testing::Values(KeyLifetime{"None", "none", 95, 2, 2},  // asked, retried once, given up
                                         KeyLifetime{"OneSecond", "0.00:00:01", 94, 100, 301},
                                         KeyLifetime{"OneHour", "0.1:00:00", 94, 1, 1}),
                         [](const testing::TestParamInfo<KeyLifetime>& info) { return std::string(info.param.name); });

}  // namespace
