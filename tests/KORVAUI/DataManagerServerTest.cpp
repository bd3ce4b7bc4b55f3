// The data manager against the real core and identity module on the loopback fake server
// (the overlay's identity replies of tools/fakeservices): the requests that already work
// end to end, answered by the server and posted by the batch.
#include <gtest/gtest.h>

#include <filesystem>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/ServiceFunctions.h"
#include "DataManagerOnServerFixture.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "OnlineTestSupport.h"
#include "fakeservices/OverlayRoutes.h"
#include "host/foundation/NotificationCenter.h"
#include "online/social/IdentityModule.h"

namespace {

// Sends data manager calls over the loopback server and checks what comes back, both as posted
// notifications and as text or profile state the data manager keeps. SetUp copies the text tables
// and adds the overlay routes before startSignedIn, since the fixture leaves the routes to its
// caller and wants them in place when the core starts. A test then makes its calls, waits with
// await until the server's counters or the posted list show the answers, and reads results after
// that.
class DataManagerOnServer : public korvatest::DataManagerOnServerFixture {
 protected:
  void SetUp() override {
    DataManagerOnServerFixture::SetUp();
    copyOverlayTextTables();
    fakeservices::addOverlayRoutes(server, "1001");
    startSignedIn({"user", "friends", "avatars"});
  }
  // The map's keys are request ids as text, so they are compared as numbers: 10 is newer than 9,
  // though it sorts first as text. Gives -1 when no request has this error event.
  int requestFor(int errorEvent) const {
    int newest = -1;
    for (const auto& [id, event] : KORVA_DataManager::getSharedInstance().requestIdCallbacks)
      if (event == std::to_string(errorEvent)) newest = std::max(newest, std::stoi(id));
    return newest;
  }
};

TEST_F(DataManagerOnServer, APrivacySaveIsAnsweredByTheServerAndPostsOnceAfterItsFirstResult) {
  dm().setUser(GetCurrentSocialUserForUI());
  dm().saveProfileSettings(8, {{"privacy", std::string("1")}});
  // A request the server has counted may still have its answer on the way, so this wait alone
  // can't show that a second post stays away.
  ASSERT_TRUE(await([&] {
    return server.requestCount("/friends/user/1001/visibility") > 0 &&
           server.requestCount("/user/api/core/changeEmailOptinStatus") > 0 &&
           count("DM_SAVE_SETTINGS_RETRIEVED") > 0;
  }));
  // Both answers are in once neither request is in flight; the second posts nothing.
  const int privacy = requestFor(267), visibility = requestFor(237);
  ASSERT_TRUE(await([&] { return !IsRequestIdInUse(privacy) && !IsRequestIdInUse(visibility); }));
  EXPECT_EQ(count("DM_SAVE_SETTINGS_RETRIEVED"), 1u);
  const auto& n = posted.back();
  EXPECT_EQ(*n.objectFor<nlohmann::json>("saveProfileSettings:values:"), nlohmann::json::array());
  // The translated value went to both requests: 1 for anything but public.
  for (const auto& r : server.requests())
    if (r.path == "/user/api/core/changeEmailOptinStatus") {
      EXPECT_NE(r.target.find("1"), std::string::npos);
    }
  EXPECT_EQ(dm().mMyProfile->getPrivacy(), 1);
}

TEST_F(DataManagerOnServer, DocumentsDiscoverabilityBlockingAndDecliningComeBackFromTheServer) {
  dm().setUser(GetCurrentSocialUserForUI());
  dm().fetchDocument(std::string("webterms"));
  dm().fetchDocument(std::string("webprivacy"));
  dm().fetchEmailDiscoverable();
  dm().fetchFBDiscoverable();
  dm().blockUser(std::string("4242"));
  dm().rejectFriend(std::string("2002"));
  // Six calls give six posts; the two documents share one notification name, which is why that
  // name is counted twice below.
  ASSERT_TRUE(await([&] { return posted.size() >= 6; }));
  EXPECT_EQ(dm().mTOSText, "<p>The webterms text.</p>");
  EXPECT_EQ(dm().mPrivacyText, "<p>The webprivacy text.</p>");
  EXPECT_TRUE(dm().mMyProfile->emailDiscoverable);
  EXPECT_EQ(dm().mMyProfile->facebookDiscoverable, 2);
  for (const auto& n : posted) {
    SCOPED_TRACE(n.name);
    if (n.name == "DM_USER_BLOCKED") {
      EXPECT_EQ(*n.objectFor<std::string>("blockUser:"), "1");
    }
    if (n.name == "DM_REJECT_FRIEND_FETCHED") {
      EXPECT_EQ(*n.objectFor<std::string>("rejectFriend:"), "1");
    }
  }
  EXPECT_EQ(count("DM_FETCH_HTML_DOCUMENT"), 2u);
  EXPECT_EQ(count("DM_USER_BLOCKED"), 1u);
  EXPECT_EQ(count("DM_REJECT_FRIEND_FETCHED"), 1u);
}

TEST_F(DataManagerOnServer, AnUnknownDocumentCompletesWithTheEmptyText) {
  dm().fetchDocument(std::string("nosuchdoc"));
  ASSERT_TRUE(await([&] { return !posted.empty(); }));
  // The call still ends with a result, an empty string, so a waiting screen gets its notification,
  // while mTOSText stays unset rather than becoming empty.
  EXPECT_EQ(*posted[0].objectFor<std::string>("fetchDocument:"), "");
  EXPECT_FALSE(dm().mTOSText);
}

}  // namespace
