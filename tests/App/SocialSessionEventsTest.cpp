#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "OnlineTestSupport.h"
#include "online/social/Social_Info.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;

class SocialSessionEvents : public OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    startCore();
  }
};

// The end of a Facebook login, however it ends, takes its request out of the in-flight
// table; other events leave it there.
TEST_F(SocialSessionEvents, TheFacebookLoginRequestEndsWithItsLastEvent) {
  std::vector<int> seen;
  RegisterEventListener([&](int e, int, const json&) { seen.push_back(e); }, 0);
  for (int event : {Event_FBLoginDone, Event_FBLoginError, Event_LoginCancelled}) {
    SCOPED_TRACE(event);
    GetSocialInfo()->setFbLoginRequestId(31);
    controller().networkRequests["31"] = "31";
    controller().networkRequests["32"] = "32";
    PostEvent(Event_GeneralError, 31, json::object());
    EXPECT_EQ(controller().networkRequests.count("31"), 1u);
    DispatchEvent(event, 31, json::object(), false);
    EXPECT_EQ(controller().networkRequests.count("31"), 0u);
    EXPECT_EQ(controller().networkRequests.count("32"), 1u);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), event);
  }
}

}  // namespace
