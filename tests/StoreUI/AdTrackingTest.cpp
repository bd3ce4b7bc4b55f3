// The advertising-event queue (limits, server rules, post body, archive) and the
// cross-promotion tags in the user defaults.
#include <gtest/gtest.h>

#include <filesystem>

#include "App/CoreData.h"
#include "App/CoreScheduler.h"
#include "App/ServerSwitches.h"
#include "OnlineTestSupport.h"
#include "StoreUI/AdTracking.h"
#include "StoreUI/WexoTargetedCrossPromotion.h"
#include "host/device/Advertising.h"
#include "host/device/DeviceNetwork.h"
#include "host/foundation/KeyedArchive.h"
#include "host/foundation/UserDefaults.h"
#include "host/uikit/Pasteboard.h"
#include "online/social/IdentityModule.h"

namespace {
using nlohmann::json;

// Drives the advertising-event tracker and the cross-promotion tags through their process-wide
// singletons, on a started core with fixed device values. A test queues events with the track
// calls, then looks at them in three forms: the live queue, the JSON body of a post and the saved
// archive. No request is awaited: the server's answer is given by calling the network callback
// directly, after the body has been prepared. Dropping a singleton stands for the end of a run, so
// the next access has to rebuild it from what was stored.
class AdTrackingTest : public onlinetest::OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    host::UserDefaults::resetStandard();
    host::uikit::removeAllPasteboards();
    host::device::setAdvertisingIdentityOverride(AdIdentity());
    // The zero and one-digit bytes show the padding: the body must give this address as
    // 0A-1B-00-00-00-FF.
    host::device::setHardwareAddressOverride(std::optional<std::array<uint8_t, 6>>({{0x0a, 0x1b, 0, 0, 0, 0xff}}));
    startCore();
    // The core's start may have queued its launch already.
    tracker().clearAdEvents();
  }
  void TearDown() override {
    host::uikit::removeAllPasteboards();
    host::device::setAdvertisingIdentityOverride(std::nullopt);
    // The token is process-wide; left set, it would reach the bodies prepared by later tests.
    IdentityModuleSetAuthToken(std::nullopt);
    host::UserDefaults::resetStandard();
    OnlineCoreTest::TearDown();
  }
  static host::device::AdvertisingIdentity AdIdentity() {
    return {true, "AD-UUID", true};
  }
  static AdTracking& tracker() { return AdTracking::sharedInstance(); }
  static std::vector<int> types() {
    std::vector<int> out;
    for (const auto& e : tracker().events()) out.push_back(e.mType);
    return out;
  }
  // Preparing the body is more than a read: a later successful answer removes the events that were
  // in the last prepared body.
  json body() { return json::parse(tracker().prepareEventsData()); }
  // The archive's events as written to "adtrackingevents".
  json archived() {
    auto value = LoadDataForKey("adtrackingevents", true);
    // Without an archive this is a null value of size 0, so a size check fails cleanly where an
    // empty optional would be dereferenced.
    return value ? *value : json();
  }
};

TEST_F(AdTrackingTest, TheQueueHoldsFiftyAndFollowsTheServersRules) {
  for (int i = 0; i < 51; ++i) tracker().trackAppStart(102, "Launch");
  EXPECT_EQ(tracker().events().size(), 50u) << "the 51st event is dropped, the queue not shortened";
  tracker().clearAdEvents();
  EXPECT_FALSE(tracker().areThereEventsToPost());
  tracker().trackAppStart(101, "Launch");
  tracker().trackAppResume("Resume");
  tracker().trackUserRegistered("ann");
  tracker().trackAppResume("Resume");
  // trackAppStart takes its type from the caller; a resume is 103, a registration 104 and a
  // purchase 105. The order is that of the calls.
  EXPECT_EQ(types(), (std::vector<int>{101, 103, 104, 103}));

  // Type 103 switched off: queued resumes go, later ones are not queued, others stay.
  tracker().setDisabledEvents(false, json::array({"103", 7}));
  EXPECT_EQ(types(), (std::vector<int>{101, 104}));
  tracker().trackAppResume("Resume");
  tracker().trackItemPurchased("USD", "0.99");
  EXPECT_EQ(types(), (std::vector<int>{101, 104, 105}));
  ASSERT_TRUE(tracker().disabledEventTypes());
  // The rules may mix texts and numbers: "103" and 7 are both kept as text, and "103" still
  // matches the integer type 103.
  EXPECT_EQ(*tracker().disabledEventTypes(), (std::vector<std::string>{"103", "7"}));

  // Everything off: nothing new is queued, but the queue is kept for a later post. A
  // rules reply without a list reads as an empty list.
  tracker().setDisabledEvents(true, nullptr);
  tracker().trackAppStart(102, "Launch");
  EXPECT_EQ(types(), (std::vector<int>{101, 104, 105}));
  // The new rules replace the earlier list of "103" and "7" and are not merged with it.
  EXPECT_EQ(*tracker().disabledEventTypes(), std::vector<std::string>());
  EXPECT_TRUE(tracker().areThereEventsToPost());
}

// A purchase tracked while the post is under way is not lost with the posted events; a
// failed post removes nothing.
TEST_F(AdTrackingTest, ASuccessfulPostRemovesOnlyTheEventsItCarried) {
  tracker().trackAppStart(102, "Launch");
  tracker().trackAppResume("Resume");
  // This fixes the first batch at two events; the purchase that follows is outside it.
  ASSERT_EQ(body()["adEvents"].size(), 2u);
  tracker().trackItemPurchased("USD", "0.99");
  NetworkHandler_CallBack(80, R"({"resultCode":-5})", 901, 0, 0, std::nullopt, 0);
  EXPECT_EQ(types(), (std::vector<int>{102, 103, 105}));
  // The refused events are still queued, so the second batch holds them and the purchase.
  ASSERT_EQ(body()["adEvents"].size(), 3u);
  tracker().trackAppResume("Resume");
  NetworkHandler_CallBack(80, R"({"resultCode":0})", 902, 0, 0, std::nullopt, 0);
  // Of 102, 103, 105, 103 the first three were carried. The resume left over has the same type as
  // a posted one, so removal cannot go by type.
  EXPECT_EQ(types(), std::vector<int>{103});
}

TEST_F(AdTrackingTest, TheBodyCarriesEachOptionalKeyOnlyWhenItsConditionHolds) {
  tracker().trackAppStart(102, "Launch");
  tracker().trackItemPurchased("EUR", "");  // a free item
  tracker().trackUserRegistered("ann");

  // Nothing optional at hand: no pasteboard, no application id, no token, no birth date,
  // the address switch off, a system without the advertising class.
  host::device::setAdvertisingIdentityOverride(host::device::AdvertisingIdentity{false, "X", false});
  SetSendMacAddress(false, 1.0);
  // A pasteboard that exists but holds an empty text counts as none, so fbAttrId stays out of the
  // body.
  host::uikit::setPasteboardText("fb_app_attribution", "");
  json b = body();
  for (const char* absent : {"advertiserID", "fbAttrId", "fbAppId", "macAddress", "ageGateDob"})
    EXPECT_FALSE(b.contains(absent)) << absent;
  for (const char* present : {"bundleId", "sellId", "appName", "appVersion", "deviceId", "systemName", "systemVersion",
                              "deviceType", "countryCode", "appLanguage", "timezone", "gmtOffset", "now_timestamp",
                              "vendorID"})
    EXPECT_TRUE(b.contains(present)) << present;
  EXPECT_EQ(b["bundleId"], "com.zentari.zibs");
  EXPECT_EQ(b["appVersion"], "1.2.3");
  // Unlike the optional keys this one is present in both bodies, first as "N" and later as "Y".
  EXPECT_EQ(b["halvexUser"], "N");
  // The value depends on the clock, so only its length is checked; get also throws if it is not a
  // text.
  EXPECT_EQ(b["now_timestamp"].get<std::string>().size(), 15u);

  ASSERT_EQ(b["adEvents"].size(), 3u);
  const json& launch = b["adEvents"][0];
  EXPECT_EQ(launch["eventType"], "102");
  EXPECT_EQ(launch["eventName"], "Launch");
  for (const char* absent : {"eventKeyType01", "eventKeyValue01", "eventKeyType02", "eventKeyValue02"})
    EXPECT_FALSE(launch.contains(absent)) << absent;
  // Comparing the whole object also rejects extra keys. The empty price keeps its key pair: a
  // value set to an empty text is not the same as an unset one. The launch's timestamp is reused,
  // so both events must carry the same time.
  EXPECT_EQ(b["adEvents"][1],
            (json{{"eventType", "105"}, {"eventName", "Purchase"}, {"timestamp", launch["timestamp"]},
                  {"eventKeyType01", "tvalue"}, {"eventKeyValue01", "EUR"}, {"eventKeyType02", "fvalue"},
                  {"eventKeyValue02", ""}}));
  EXPECT_EQ(b["adEvents"][2]["eventKeyValue01"], "ann");
  EXPECT_FALSE(b["adEvents"][2].contains("eventKeyType02"));

  // Each at hand.
  host::device::setAdvertisingIdentityOverride(AdIdentity());
  SetSendMacAddress(true, 2.0);
  host::uikit::setPasteboardText("fb_app_attribution", "ATTR-1");
  // The whole list is read, extended and written back, so its other entries survive.
  json plist = infoPlist();
  plist["FacebookAppID"] = "4242";
  writeInfoPlist(plist);
  IdentityModuleSetAuthToken(std::string("token"));
  userInfo().m_AgeGateDateOfBirthYearMonth = "199001";
  // The tracker and its queue are unchanged since the first body, so these values must be looked
  // up at each preparation and not remembered.
  b = body();
  EXPECT_EQ(b["advertiserID"], "AD-UUID");
  EXPECT_EQ(b["fbAttrId"], "ATTR-1");
  EXPECT_EQ(b["fbAppId"], "4242");
  EXPECT_EQ(b["macAddress"], "0A-1B-00-00-00-FF");
  EXPECT_EQ(b["halvexUser"], "Y");
  EXPECT_EQ(b["ageGateDob"], "199001");
}

TEST_F(AdTrackingTest, TheArchiveKeepsTheQueueAcrossRunsWithoutUnsetKeyPairs) {
  tracker().trackAppStart(101, "Launch");
  tracker().trackItemPurchased("USD", "1.99");
  tracker().saveAdEvents();
  const json list = archived();
  ASSERT_EQ(list.size(), 2u);
  // The archive has its own key names, "type" and "keyType01" where the body has "eventType" and
  // "eventKeyType01"; the type is a text in both.
  EXPECT_EQ(list[0]["type"], "101");
  for (const char* absent : {"keyType01", "keyValue01", "keyType02", "keyValue02"})
    EXPECT_FALSE(list[0].contains(absent)) << absent;
  EXPECT_EQ(list[1]["keyValue02"], "1.99");

  const std::string before = tracker().prepareEventsData();
  // The next access builds a new tracker, which must fill its queue from the archive.
  AdTracking::destroyInstance();
  ASSERT_EQ(types(), (std::vector<int>{101, 105}));
  // Only the events are compared, since other fields, such as now_timestamp, belong to the moment
  // of preparation.
  EXPECT_EQ(json::parse(tracker().prepareEventsData())["adEvents"], json::parse(before)["adEvents"]);
  // An unset pair comes back unset, not as an empty text, which would put the key into later
  // bodies.
  EXPECT_FALSE(tracker().events()[0].mKeyType01);
}

TEST_F(AdTrackingTest, ADamagedArchiveGivesAnEmptyQueue) {
  // A valid event, so that in the mixed array the 5 alone is at fault: one bad element discards
  // the whole archive, not just itself.
  const json good = AdTrackingEvent{102, "Launch", {}, {}, {}, {}, 1.0e9}.encode();
  const std::vector<std::pair<const char*, std::string>> damaged = {
      {"not an archive", "\x01garbage"},
      {"an archive of a text", host::archiveData("NSString", "events")},
      {"an event among other things", host::archiveData("NSMutableArray", json::array({good, 5}))},
      {"another class", host::archiveData("NSMutableArray", json::array({{{"$class", "MTXProduct"}}}))},
  };
  for (const auto& [what, bytes] : damaged) {
    // From the second round on, the old tracker still holds an event. It must not be saved as the
    // tracker goes, or it would replace these bytes and turn up in the new queue.
    ASSERT_TRUE(SaveBytesForKey("adtrackingevents", bytes, true, false));
    AdTracking::destroyInstance();
    EXPECT_FALSE(tracker().areThereEventsToPost()) << what;
    // A rejected archive must still leave a queue that takes new events.
    tracker().trackAppStart(102, "Launch");
    EXPECT_EQ(tracker().events().size(), 1u) << what;
  }
}

TEST_F(AdTrackingTest, CrossPromotionTagsLiveInTheUserDefaults) {
  // An earlier component would keep the tags it has already read, and the first-run case would not
  // be reached.
  WexoTargetedCrossPromotion::releaseComponent();
  auto stored = [] { return host::UserDefaults::standard().stringForKey(WexoTargetedCrossPromotion::kDefaultsKey); };
  // First run: all three "N", written at once.
  WexoTargetedCrossPromotion& tags = WexoTargetedCrossPromotion::getComponent();
  // The order matters: a JSON object with sorted keys would put FB first.
  EXPECT_EQ(stored(), R"({"SP":"N","OM":"N","FB":"N"})");
  EXPECT_EQ(tags.getTargetingFlag(), R"(SP="N"&OM="N"&FB="N")");

  // Tags are addressed by position: 0 is SP, 1 is OM and 2 is FB. Setting the same value twice
  // must not add a fourth entry.
  tags.updateTag(2, "Y");
  tags.updateTag(2, "Y");
  tags.updateTag(3, "Y");   // names no tag
  tags.updateTag(-1, "Y");  // nor this
  EXPECT_EQ(tags.getTargetingTags().size(), 3u);
  EXPECT_EQ(stored(), R"({"SP":"N","OM":"N","FB":"Y"})");

  // The next run reads them back in their order, from the file.
  WexoTargetedCrossPromotion::releaseComponent();
  // Releasing the component alone would let the defaults answer from memory; with both gone, the
  // "Y" can only come from storage.
  host::UserDefaults::resetStandard();
  EXPECT_EQ(WexoTargetedCrossPromotion::getComponent().getTargetingFlag(), R"(SP="N"&OM="N"&FB="Y")");

  // A stored text that is not an object: no tags, updates change nothing, the text stays.
  for (const char* text : {R"(["SP","Y"])", "not json", R"("SP")"}) {
    WexoTargetedCrossPromotion::releaseComponent();
    // The text is put in place before getComponent builds the new component, which takes its tags
    // from it.
    host::UserDefaults::standard().setObject(WexoTargetedCrossPromotion::kDefaultsKey, text);
    WexoTargetedCrossPromotion& odd = WexoTargetedCrossPromotion::getComponent();
    odd.updateTag(0, "Y");
    EXPECT_EQ(odd.getTargetingFlag(), "") << text;
    EXPECT_EQ(odd.tagValue(0), "") << text;
    EXPECT_EQ(stored(), text);
  }
  // An empty object: no tags until one is set.
  WexoTargetedCrossPromotion::releaseComponent();
  host::UserDefaults::standard().setObject(WexoTargetedCrossPromotion::kDefaultsKey, "{}");
  EXPECT_EQ(WexoTargetedCrossPromotion::getComponent().getTargetingFlag(), "");
  // Only the named tag is added. The "N" values are filled in when nothing is stored, not when the
  // stored object is empty.
  WexoTargetedCrossPromotion::getComponent().updateTag(0, "Y");
  EXPECT_EQ(WexoTargetedCrossPromotion::getComponent().getTargetingFlag(), R"(SP="Y")");
  WexoTargetedCrossPromotion::releaseComponent();
}

}  // namespace
