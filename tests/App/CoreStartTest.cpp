/*
 * Starts the core under Info.plist files written for each case and checks what it then reports
 * through its global getters, its request queue and the captured log. A first CheckMTXController
 * call makes the core, a second one arms its timer, and advanceMs then moves time on so that the
 * timer can tick. Core, user info and bundle values are process-wide, so a test that tries several
 * bundles calls ResetOnlineCoreForTesting, writes the next plist and starts again, in that order.
 * A bundle version of the wrong form stops the sequence before a core exists.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreIdentity.h"
#include "App/MTX_Module.h"
#include "App/ServerURLs.h"
#include "OnlineTestSupport.h"
#include "StoreUI/WexoTargetedCrossPromotion.h"
#include "host/device/DeviceNetwork.h"
#include "host/foundation/Directories.h"
#include "host/net/UrlConnection.h"
#include "online/social/Social_Info.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;

class CoreStart : public OnlineCoreTest {};

// Counts matches that may overlap, because each search resumes one character after the last match
// began: "aa" occurs twice in "aaa". The log tests use it to tell one message from a repeated one.
size_t CountOf(const std::string& all, const std::string& what) {
  size_t n = 0;
  for (size_t p = all.find(what); p != std::string::npos; p = all.find(what, p + 1)) ++n;
  return n;
}

TEST_F(CoreStart, FirstCallCreatesTheCoreAndTheNextStartsItsTimer) {
  testsupport::LogCapture log;
  EXPECT_EQ(GetCoreController(), nullptr);
  CheckMTXController();
  CoreController* c = GetCoreController();
  ASSERT_NE(c, nullptr);
  // Making the core and starting it are separate steps: after the first call the object exists but
  // has neither a timer nor a started process.
  EXPECT_FALSE(c->bProcessStarted);
  EXPECT_FALSE(c->processTimer);
  EXPECT_EQ(GetCoreUserInfo()->m_AppVersion, "1.2.3");
  EXPECT_EQ(GetCoreUserInfo()->m_LangCode, "en");
  EXPECT_NE(GetSocialInfo(), nullptr);
  ASSERT_TRUE(ChainedRequestManager::hasInstance());
  EXPECT_EQ(ChainedRequestManager::getInstance().count(), 1u);  // the start-up refresh
  ChainedRequestManager::destroyInstance();  // its calls are not what this test watches
  EXPECT_TRUE(WexoTargetedCrossPromotion::exists());
  EXPECT_TRUE(std::filesystem::exists(home / "Caches/korvaCache"));
  EXPECT_EQ(CountOf(log.joined(), "Attempting to start server"), 0u);

  CheckMTXController();
  // The log is captured for the whole test, so the counts add up: 0 after the first call, 1 after
  // the second, and still 1 after the third, which shows that a running core is not started again.
  EXPECT_EQ(CountOf(log.joined(), "Attempting to start server"), 1u);
  ASSERT_TRUE(c->processTimer && c->processTimer->isValid());
  advanceMs(170);
  EXPECT_TRUE(c->bProcessStarted);
  CheckMTXController();
  EXPECT_EQ(CountOf(log.joined(), "Attempting to start server"), 1u);

  // A service call finds the running core; the start-up refresh took id 1.
  EXPECT_EQ(QueueModuleRequest(0x10000, 1, json::object(), -1), 2);
  // The same pointer as at the start: the service call used the existing core and did not make
  // another.
  EXPECT_EQ(GetCoreController(), c);
  EXPECT_EQ(c->requestsQ.size(), 2u);  // the module request behind its injected director request

  // The shutdown empties the queue and leaves state 7: the next tick ends the timer and
  // nothing restarts it.
  c->requestsQ.clear();
  c->addState(7, 0);
  EXPECT_EQ(c->iCurrState, 7);
  advanceMs(200);
  EXPECT_FALSE(c->processTimer->isValid());
  CheckMTXController();
  EXPECT_FALSE(c->processTimer->isValid());
}

// Reads the settings under a full bundle and then under one that holds nothing but a version. Text
// values are converted on the way: "YES" is read back as true and "120" as the number 120.
TEST_F(CoreStart, InfoPlistKeysAndTheirDefaults) {
  json plist = infoPlist();
  plist["MTXMinimizeMod"] = "YES";
  plist["CacheTime"] = "120";
  writeInfoPlist(plist);
  testsupport::LogCapture log;
  startCore();
  EXPECT_TRUE(IsDebugEnabled());
  EXPECT_TRUE(GetMTXMinimizeMod());
  EXPECT_EQ(GetCacheTime(), 120);
  EXPECT_TRUE(log.contains("QRLN::WARNING: Debug is enabled."));
  EXPECT_TRUE(log.contains("WARNING: MTXMinimizeMod is TRUE."));
  EXPECT_TRUE(log.contains("QRLN SDK Version: 4.6.2"));
  EXPECT_TRUE(HasPaidItems());
  EXPECT_EQ(GetCatalogueStateList(), (std::vector<std::string>{"26", "35", "36", "38"}));
  EXPECT_EQ(GetRequestFilterConfiguration(), -1);
  EXPECT_EQ(controller().getNextRequestId(), 2);  // the refresh has 1

  ResetOnlineCoreForTesting();
  // This replaces the whole plist, so the values below are the defaults for missing keys. The
  // version also shows that a component may have more than one digit.
  writeInfoPlist({{"CFBundleVersion", "10.0.99"}});
  startCore();
  EXPECT_FALSE(IsDebugEnabled());
  EXPECT_FALSE(GetMTXMinimizeMod());
  EXPECT_EQ(GetCacheTime(), 3600);
  EXPECT_EQ(GetServerEnvironment(), "live");
}

TEST_F(CoreStart, ServerEnvironmentChoosesTheDirectorAndTheCustomFlag) {
  // The suffix "-custom" is split off into the flag: "int-custom" gives the environment "int" with
  // custom true, while "dev" stays as it is. The director's address is then looked up by the
  // shortened name.
  struct Case {
    json value;
    std::string environment;
    bool custom;
    bool warning;
  } cases[] = {
      {"int-custom", "int", true, false}, {"dev", "dev", false, false}, {json(), "live", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.environment);
    ResetOnlineCoreForTesting();
    json plist = infoPlist();
    // A null case means that the key is absent, not that a null is written; this is the case that
    // falls back to "live" and logs the warning.
    if (c.value.is_null())
      plist.erase("ServerEnvironment");
    else
      plist["ServerEnvironment"] = c.value;
    writeInfoPlist(plist);
    testsupport::LogCapture log;
    startCore();
    EXPECT_EQ(GetServerEnvironment(), c.environment);
    EXPECT_EQ(IsCustomServerEnvironment(), c.custom);
    EXPECT_EQ(log.contains("ServerEnvironment is not specified in the info.plist file"), c.warning);
    EXPECT_EQ(GetModuleBaseURL("director"), GetDefaultServerURL(c.environment, "director"));
  }
}

// The bundle's director is a placeholder on a reserved domain: the start-up refresh and
// its retries end as failed connections at once, with one info line and no name lookup.
TEST_F(CoreStart, UnconfiguredDirectorRunsOfflineWithoutTouchingTheNetwork) {
  // The recorded activity is cleared first, so that the empty lists at the end speak for this run
  // alone.
  host::net::resetNetworkActivity();
  testsupport::LogCapture log;
  CoreController& c = startCore(true);
  EXPECT_TRUE(host::net::isUnconfiguredServerURL(GetModuleBaseURL("director")));
  advanceMs(130000);  // past two 60 s failure windows
  EXPECT_TRUE(IsDirectorLookupFailed());
  EXPECT_GE(c.getNextRequestId(), 3);  // the refresh and at least one retry were sent
  EXPECT_EQ(CountOf(log.joined(), "is not configured; running offline"), 1u);
  EXPECT_EQ(CountOf(log.joined(), "Connection Error"), 0u);
  EXPECT_TRUE(host::net::networkActivity().lookups.empty());
  EXPECT_TRUE(host::net::networkActivity().connects.empty());
}

// A damaged bundle version refuses the layer with one error line naming the file and the
// key; nothing aborts, no core is made, and later calls stay quiet.
TEST_F(CoreStart, BundleVersionMustHaveThreeDecimalComponents) {
  // The cases are too few parts, too many parts, an empty part, a letter within a part, an empty
  // text, a number instead of a text, and a missing key.
  for (const json& bad :
       {json("1.2"), json("1.2.3.4"), json("1..3"), json("1.2a.3"), json(""), json(5), json()}) {
    SCOPED_TRACE(bad.dump());
    ResetOnlineCoreForTesting();
    json plist = infoPlist();
    if (bad.is_null())
      plist.erase("CFBundleVersion");
    else
      plist["CFBundleVersion"] = bad;
    writeInfoPlist(plist);
    testsupport::LogCapture log;
    CheckMTXController();
    // The second call is deliberate: with it, a count of one proves that the error line is not
    // written again.
    CheckMTXController();
    EXPECT_FALSE(IsBundleIdentityUsable());
    EXPECT_EQ(GetCoreController(), nullptr);
    EXPECT_EQ(CountOf(log.joined(), "BundleVersion not in #.#.# format"), 1u);
    EXPECT_TRUE(log.contains("Info.plist: key CFBundleVersion"));
  }
  // After a reset a good version is accepted, so the refusal does not outlast the state it was
  // found in.
  ResetOnlineCoreForTesting();
  writeInfoPlist(infoPlist());
  CheckMTXController();
  EXPECT_TRUE(IsBundleIdentityUsable());
  EXPECT_NE(GetCoreController(), nullptr);
}

TEST_F(CoreStart, DisableUdidFlagCountChoosesTheDeviceIdentifiers) {
  // A fixed address keeps the result independent of the network hardware of the machine that runs
  // the test.
  host::device::setHardwareAddressOverride(
      std::optional<std::array<uint8_t, 6>>(std::array<uint8_t, 6>{2, 0, 0, 0, 0, 0}));
  struct Case {
    json count;
    // A missing count acts like 1 and keeps both identifiers; 2 drops the hardware address, and 3
    // drops the random id as well.
    bool mac;
    bool random;
  } cases[] = {{json(), true, true}, {1, true, true}, {2, false, true}, {3, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count.dump());
    ResetOnlineCoreForTesting();
    json plist = infoPlist();
    if (!c.count.is_null()) plist["DisableUDIDFlagCount"] = c.count;
    writeInfoPlist(plist);
    CoreController& core = startCore();
    EXPECT_FALSE(core.mUDIDString);
    EXPECT_EQ(core.mMACAddress.has_value(), c.mac);
    EXPECT_EQ(core.mRandomDeviceId.has_value(), c.random);
    if (c.random) {
      EXPECT_EQ(GetCoreUserInfo()->m_DeviceId, core.mRandomDeviceId);
    }
  }
}

// Two numeric codes are each padded to three digits and joined, so "1" and "5" give "001005". A
// longer code is not cut: "310" and "4100" give "3104100". Without codes a known name can still
// supply the value, as "Verizon" does, and otherwise the result is six zeros.
TEST_F(CoreStart, CarrierCodes) {
  CoreController& core = startCore();
  struct Case {
    host::device::CarrierInfo carrier;
    const char* code;
  } cases[] = {{{"1", "5", "Other"}, "001005"},
               {{std::nullopt, std::nullopt, "Verizon"}, "000012"},
               {{std::nullopt, "", "Other"}, "000000"},
               {{"310", "4100", std::nullopt}, "3104100"},
               {{}, "000000"}};
  for (const auto& c : cases) {
    host::device::setCarrierInfoOverride(c.carrier);
    EXPECT_EQ(core.getCarrierName(), c.code);
  }
}

TEST_F(CoreStart, SavedUserIdAtDeviceIdChangeIsKeptInTheProductFile) {
  // The user info has to exist before the start, because the saved id must already be in it when
  // the core starts.
  CheckMTXUserInfo();
  GetCoreUserInfo()->m_QZUID = "4711";
  startCore();
  EXPECT_EQ(GetCoreUserInfo()->m_QZUIDAtNoUdidUpdate, "4711");
  ResetOnlineCoreForTesting();
  CheckMTXUserInfo();
  // With "0" as the current id, the second start cannot have taken "4711" from memory, and it does
  // not overwrite the stored value either.
  GetCoreUserInfo()->m_QZUID = "0";
  startCore();
  EXPECT_EQ(GetCoreUserInfo()->m_QZUIDAtNoUdidUpdate, "4711");  // read back from "mtxprods"
}

}  // namespace
