/*
 * Checks how the base address of each module is chosen and how it reaches requests. Built-in
 * addresses per environment come first, a director reply then replaces them by key, and in a
 * "-custom" environment the bundle's own address beats the reply. The module table is shared
 * state, so a test that needs bundle settings writes the plist before startCore(), and applies
 * replies after it. The last test follows the new addresses into requests that were queued while
 * only placeholders were known.
 */
#include <gtest/gtest.h>

#include "App/ServerURLs.h"
#include "OnlineTestSupport.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;

const char* const kModules[] = {"m2u", "user",    "drm",     "product", "director", "tracking", "cipgl",
                                "s2s", "friends", "avatars", "akamai",  "torrik",   "vxg"};

// Starting from json::array() matters: an empty list then gives an empty array and not null, and
// every push_back adds one object with "key" and "value".
json directorReply(std::initializer_list<std::pair<const char*, const char*>> entries) {
  json data = json::array();
  for (auto& [k, v] : entries) data.push_back({{"key", k}, {"value", v}});
  return data;
}

class ServerURLs : public OnlineCoreTest {};

TEST_F(ServerURLs, BuiltInAddressesOfEveryModuleForEachEnvironment) {
  const std::string dev = GetDefaultServerURL("dev", "director");
  EXPECT_EQ(GetDefaultServerURL("test", "director"), dev);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(dev.rfind("http://", 0), 0u);
  EXPECT_NE(dev.find(":8079"), std::string::npos);
  const std::string integration = GetDefaultServerURL("int", "director");
  EXPECT_NE(integration.find(":8081"), std::string::npos);
  EXPECT_EQ(integration.rfind("http://", 0), 0u);
  const std::string stage = GetDefaultServerURL("stage", "director");
  const std::string live = GetDefaultServerURL("live", "director");
  EXPECT_EQ(stage.rfind("https://", 0), 0u);
  EXPECT_EQ(live.rfind("https://", 0), 0u);
  EXPECT_NE(stage, live);
  // Environment names are matched exactly: another case, a trailing space, an empty name or an
  // unknown one all fall back to the live address.
  for (const char* other : {"Dev", "stage ", "LIVE", "", "prod"})
    EXPECT_EQ(GetDefaultServerURL(other, "director"), live);

  for (const char* env : {"dev", "test", "int", "stage", "live"}) {
    SCOPED_TRACE(env);
    // Each pass runs over the table left by the previous one, so this call has to overwrite the
    // old director address, for example stage by live.
    InitModuleBaseURLs(env);
    for (const char* m : kModules) {
      // Only the director has a real address before a reply; the rest hold a placeholder, and the
      // one for akamai also carries a path.
      const std::string expected = std::string(m) == "director" ? GetDefaultServerURL(env, "director")
                                   : std::string(m) == "akamai" ? "http://<not-specified>/akamai/"
                                                                : "http://<not-specified>";
      EXPECT_EQ(GetModuleBaseURL(m), expected) << m;
    }
  }
}

TEST_F(ServerURLs, DirectorReplyReplacesModulesWithCustomOverrides) {
  json plist = infoPlist();
  // The "-custom" ending is what lets the two bundle addresses below take part.
  plist["ServerEnvironment"] = "stage-custom";
  plist["FriendsServerURL"] = "http://127.0.0.1:9/friends-local";
  plist["TorrikServerURL"] = "http://127.0.0.1:9/tk-local";
  writeInfoPlist(plist);
  startCore();
  const std::string director = GetModuleBaseURL("director");
  ReplaceModuleURLsFromDirector(directorReply({{"zentari.user", "http://u"},
                                               {"zentari.m2u", "http://m"},
                                               {"friends.url", "http://f"},
                                               {"avatars.url", "http://a"},
                                               {"vxg.url", "http://v"}}));
  EXPECT_EQ(GetUserServerURL(), "http://u");
  EXPECT_EQ(GetModuleBaseURL("m2u"), "http://m");
  EXPECT_EQ(GetFriendsServerURL(), "http://127.0.0.1:9/friends-local");  // the bundle wins in "-custom"
  EXPECT_EQ(GetAvatarsServerURL(), "http://a");
  EXPECT_EQ(GetVXGServerURL(), "http://v");
  EXPECT_EQ(GetTorrikServerURL(), "http://<not-specified>");  // no reply key: the override is not used
  // The reply has no entry for the director, so the address captured before the call must still
  // stand.
  EXPECT_EQ(GetModuleBaseURL("director"), director);
  // A later reply without "friends.url" leaves it alone.
  ReplaceModuleURLsFromDirector(directorReply({{"zentari.user", "http://u2"}}));
  EXPECT_EQ(GetFriendsServerURL(), "http://127.0.0.1:9/friends-local");
  EXPECT_EQ(GetUserServerURL(), "http://u2");
}

TEST_F(ServerURLs, WithoutCustomEnvironmentTheReplyWins) {
  json plist = infoPlist();
  plist["FriendsServerURL"] = "http://127.0.0.1:9/friends-local";
  writeInfoPlist(plist);
  startCore();
  ReplaceModuleURLsFromDirector(directorReply({{"friends.url", "http://f"}}));
  EXPECT_EQ(GetFriendsServerURL(), "http://f");
}

TEST_F(ServerURLs, MissingModulesAreReportedInTheDebugLog) {
  startCore();
  testsupport::LogCapture log;
  // One entry is present but empty, the other is filled: the empty text is stored as it is, yet
  // still reported as missing.
  ReplaceModuleURLsFromDirector(directorReply({{"zentari.user", ""}, {"zentari.m2u", "http://m"}}));
  EXPECT_EQ(GetUserServerURL(), "");
  EXPECT_TRUE(log.contains("***   MODULE URLS ARE MISSING FROM GETDIRECTIONBYBUNDLE RESPONSE !!!"));
  EXPECT_TRUE(log.contains("***     Missing URL for (zentari.user)"));
  EXPECT_FALSE(log.contains("Missing URL for (zentari.m2u)"));
  int missing = 0;
  for (const auto& line : log.lines()) {
    if (line.find("Missing URL for") != std::string::npos) ++missing;
    // Picks out the lines of the starred box to check their width. The search for "Missing" is
    // case-sensitive, so it drops the per-module lines but not the upper-case heading.
    if (line.find("QRLN::***") == 0 && line.find("Missing") == std::string::npos &&
        line.find("bundle ID.") == std::string::npos) {
      EXPECT_EQ(line.size(), std::string("QRLN::").size() + 81) << line;
    }
  }
  // The 11 include zentari.user, whose value was empty, but not zentari.m2u.
  EXPECT_EQ(missing, 11);
}

TEST_F(ServerURLs, QueuedRequestsAreRewrittenByModulePath) {
  CoreController& c = startCore();
  const std::string placeholder = "http://<not-specified>";
  // Emptied so that indexes 0 to 2 below are exactly the three requests added here.
  c.requestsQ.clear();
  c.addRequestWithDictionary(record(33, 5, placeholder + "/user/api/core/getProfile?x=1"));
  c.addRequestWithDictionary(record(22, 6, placeholder + "/m2u/api/core/getBanner?x=1"));
  c.addRequestWithDictionary(record(99, 7, placeholder + "/frimbo-gallery/page"));
  ReplaceModuleURLsFromDirector(directorReply({{"zentari.user", "http://u"}, {"vxg.url", "http://v"}}));
  // Runs after the reply is stored. The path after the placeholder selects the module and is kept
  // with its query; m2u got no address, so its request stays on the placeholder.
  ApplyServerURLs();
  EXPECT_EQ(c.requestsQ[0]["url"], "http://u/user/api/core/getProfile?x=1");
  EXPECT_EQ(c.requestsQ[1]["url"], placeholder + "/m2u/api/core/getBanner?x=1");
  EXPECT_EQ(c.requestsQ[2]["url"], "http://v/frimbo-gallery/page");
}

}  // namespace
