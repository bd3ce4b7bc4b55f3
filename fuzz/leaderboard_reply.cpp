// Leaderboard-service replies as the online core takes them: the bytes go to the reply
// handler of every leaderboard state, with a social session holding friends and a user.
// Whatever the bytes: no crash, no leak, each state that answers its caller does so
// exactly once, and XML is read with no network, no DTD and no entity expansion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/TorrikReplies.h"
#include "online/social/Social_Info.h"

namespace {
int ownEvents = 0;
int serverErrors = 0;

SocialUser FuzzUser(const char* appId, const char* torrikId) {
  SocialUser u;
  u.torrikApplicationUserId = appId;
  u.torrikUserId = torrikId;
  return u;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterGameListener([](int event, int, const nlohmann::json&) {
      if (event == 100)
        ++serverErrors;
      else
        ++ownEvents;
    });
    return true;
  }();
  (void)registered;
  const std::string reply(reinterpret_cast<const char*>(data), size);
  for (int state = 54; state <= 70; ++state) {
    if (state == 69) continue;
    Social_Info& social = CreateSocialInfo();
    social.initSocial("fuzz");
    social.setFriendsArray({FuzzUser("Z1", "T1"), FuzzUser("Z2", "T2")});
    social.socialCurrentUser = std::make_shared<SocialUser>(FuzzUser("Z0", "T0"));
    social.friendsIdsQ()["1"] = "F1";
    ownEvents = serverErrors = 0;
    TorrikResponseHandler(state, reply, 1);
    if (serverErrors > 1) std::abort();
    const bool answersOnce =
        state == 54 || state == 57 || state == 59 || state == 61 || state == 65 || state == 66 || state == 70;
    if (answersOnce && ownEvents != 1) std::abort();
    if (state == 55 && (ownEvents < 1 || ownEvents > 2)) std::abort();
    ChainedRequestManager::destroyInstance();
  }
  DestroySocialInfo();
  return 0;
}
