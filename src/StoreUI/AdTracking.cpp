/*
 * Queues advertising events, stores them between runs and builds the JSON body that reports them.
 * The track calls all go through one queue method, which applies the server's switches and the
 * size limit. A report takes three steps: prepareEventsData copies the queue as it writes the
 * body, the caller posts it, and removePostedAdEvents takes out what that copy held, so events
 * queued in between stay. The queue is written to storage only by saveAdEvents and is read back
 * when the tracker is made.
 */
#include "StoreUI/AdTracking.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

#include "App/CoreController.h"
#include "App/CoreData.h"
#include "App/CoreMain.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreUserInfo.h"
#include "App/LogServer.h"
#include "App/RecordCoding.h"
#include "App/ServerSwitches.h"
#include "App/SocialLocalFunctions.h"
#include "host/device/Advertising.h"
#include "host/device/Device.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/InfoPlist.h"
#include "host/uikit/Pasteboard.h"
#include "online/social/IdentityModule.h"

namespace {
constexpr const char* kAdEventsFile = "adtrackingevents";
constexpr const char* kAdEventClass = "AdTrackingEvent";

std::unique_ptr<AdTracking>& adTrackingSlot() {
  static std::unique_ptr<AdTracking> slot;
  return slot;
}

// Turns seconds into whole milliseconds, rounding to the nearest: 12.3456 becomes 12346. A missing
// or non-finite time takes the formatter's no-value path, because rounding infinity or NaN to an
// integer has no defined result.
std::string adTrackingStamp(const std::optional<double>& seconds) {
  if (!seconds || !std::isfinite(*seconds)) return FormatTrackingTimestamp(std::nullopt);
  return FormatTrackingTimestamp(static_cast<int64_t>(std::llround(*seconds * 1000.0)));
}

// The local zone's abbreviation and its seconds east of GMT, now.
std::pair<std::string, long> adTrackingZone() {
  const std::time_t now = static_cast<std::time_t>(host::nowWallMs() / 1000);
  std::tm local{};
  char text[16] = {};
  // If the local time can't be worked out, the report carries an empty zone name and an offset of
  // 0.
  if (!localtime_r(&now, &local)) return {std::string(), 0};
  std::strftime(text, sizeof text, "%Z", &local);
  return {text, local.tm_gmtoff};
}
}  // namespace

nlohmann::json AdTrackingEvent::encode() const {
  namespace rc = recordcoding;
  nlohmann::json out = rc::begin(kAdEventClass);
  rc::putIntText(out, "type", mType);
  rc::putText(out, "name", mName);
  // A value is written only along with its key type, so a value that has no key type is not
  // stored.
  if (mKeyType01) {
    rc::putText(out, "keyType01", mKeyType01);
    rc::putText(out, "keyValue01", mKeyValue01);
  }
  if (mKeyType02) {
    rc::putText(out, "keyType02", mKeyType02);
    rc::putText(out, "keyValue02", mKeyValue02);
  }
  rc::putDate(out, "timestamp", mTimestamp);
  return out;
}

std::optional<AdTrackingEvent> AdTrackingEvent::decode(const nlohmann::json& coded) {
  namespace rc = recordcoding;
  // Anything but an object marked with this event class is refused, and loadAdEvents then gives up
  // the whole archive.
  if (!coded.is_object() || rc::classOf(coded) != kAdEventClass) return std::nullopt;
  AdTrackingEvent e;
  e.mType = rc::getIntText(coded, "type");
  e.mName = rc::getText(coded, "name");
  e.mKeyType01 = rc::getText(coded, "keyType01");
  e.mKeyValue01 = rc::getText(coded, "keyValue01");
  e.mKeyType02 = rc::getText(coded, "keyType02");
  e.mKeyValue02 = rc::getText(coded, "keyValue02");
  e.mTimestamp = rc::getDate(coded, "timestamp");
  return e;
}

AdTracking& AdTracking::sharedInstance() {
  if (!adTrackingSlot()) adTrackingSlot().reset(new AdTracking());
  return *adTrackingSlot();
}

bool AdTracking::hasInstance() { return adTrackingSlot() != nullptr; }

// References handed out by sharedInstance dangle after this; the next sharedInstance call makes a
// new tracker, which loads the stored queue again.
void AdTracking::destroyInstance() { adTrackingSlot().reset(); }

AdTracking::AdTracking() {
  // A failed load starts the tracker with an empty queue.
  if (!loadAdEvents()) mEventsList.clear();
  // Straight from the controller: the tracker is made inside the core's own start (its
  // launch event), where a nested start check would run the start twice.
  CoreController* controller = GetCoreController();
  mMACAddress = controller ? controller->getMACAddress(false) : std::string();
}

void AdTracking::queue(int type, const std::string& name, std::optional<std::string> keyType01,
                       std::optional<std::string> keyValue01, std::optional<std::string> keyType02,
                       std::optional<std::string> keyValue02) {
  if (mAdEventsDisabled) return;
  const std::string typeText = std::to_string(type);
  // Types are compared as decimal text, the form in which setDisabledEvents keeps them. Until that
  // has been called there is no list and no type is filtered.
  if (mDisabledEventsList &&
      std::find(mDisabledEventsList->begin(), mDisabledEventsList->end(), typeText) != mDisabledEventsList->end())
    return;
  // A full queue drops the newcomer: the oldest events are the attribution that matters.
  if (mEventsList.size() >= kMaxEvents) return;
  AdTrackingEvent e;
  e.mType = type;
  e.mName = name;
  e.mKeyType01 = std::move(keyType01);
  e.mKeyValue01 = std::move(keyValue01);
  e.mKeyType02 = std::move(keyType02);
  e.mKeyValue02 = std::move(keyValue02);
  // Wall-clock milliseconds kept as seconds with a fraction; adTrackingStamp turns them back into
  // milliseconds for the report.
  e.mTimestamp = static_cast<double>(host::nowWallMs()) / 1000.0;
  mEventsList.push_back(std::move(e));
}

void AdTracking::trackAppStart(int type, const std::string& name) {
  queue(type, name, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

void AdTracking::trackAppResume(const std::string& name) {
  queue(103, name, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

void AdTracking::trackUserRegistered(const std::string& userName) {
  queue(104, "Registration", std::string("username"), userName, std::nullopt, std::nullopt);
}

void AdTracking::trackItemPurchased(const std::string& currency, const std::string& price) {
  // The currency travels as the first pair under "tvalue" and the price as the second under
  // "fvalue", both as text exactly as given.
  queue(105, "Purchase", std::string("tvalue"), currency, std::string("fvalue"), price);
}

void AdTracking::setDisabledEvents(bool allDisabled, const nlohmann::json& eventTypes) {
  // This flag stops new events only; those already waiting stay unless their type is listed below.
  mAdEventsDisabled = allDisabled;
  std::vector<std::string> types;
  // Strings and integers both end as text and other elements are skipped, so [104, "105", true]
  // gives "104" and "105". Anything but an array gives an empty list, which lifts the previous
  // filter.
  if (eventTypes.is_array())
    for (const auto& t : eventTypes) {
      if (t.is_string())
        types.push_back(t.get<std::string>());
      else if (t.is_number_integer())
        types.push_back(std::to_string(t.get<long long>()));
    }
  // Copied rather than moved, because the erase below still searches types.
  mDisabledEventsList = types;
  mEventsList.erase(std::remove_if(mEventsList.begin(), mEventsList.end(),
                                   [&](const AdTrackingEvent& e) {
                                     return std::find(types.begin(), types.end(), std::to_string(e.mType)) !=
                                            types.end();
                                   }),
                    mEventsList.end());
}

// Though const, this records the copy that removePostedAdEvents works from, so calling it again
// before that replaces the earlier copy with the current queue.
std::string AdTracking::prepareEventsData() const {
  nlohmann::json body = nlohmann::json::object();
  auto plistText = [](const char* key) { return host::infoPlistString(key).value_or(""); };
  body["bundleId"] = plistText("CFBundleIdentifier");
  body["sellId"] = std::to_string(GetAppSellId());
  body["appName"] = plistText("CFBundleDisplayName");
  body["appVersion"] = plistText("CFBundleVersion");
  body["deviceId"] = GetQZDeviceId();
  body["systemName"] = host::deviceConfig().systemName;
  body["systemVersion"] = host::systemVersion();
  body["deviceType"] = host::deviceConfig().model;
  body["countryCode"] = host::localeCountryCode();
  body["appLanguage"] = GetLanguageCode();
  const auto [zone, offset] = adTrackingZone();
  body["timezone"] = zone;
  body["gmtOffset"] = std::to_string(offset);
  body["now_timestamp"] = FormatTrackingTimestamp(std::nullopt);
  const host::device::AdvertisingIdentity ad = host::device::advertisingIdentity();
  // Without the class the advertiserID key is left out of the body rather than sent empty;
  // vendorID, fbAttrId, fbAppId, macAddress and ageGateDob are likewise present only under their
  // own conditions.
  if (ad.classPresent) {
    QRLNLog("AdvertisingTrackingEnabled(" + std::to_string(ad.trackingEnabled ? 1 : 0) + ")");
    body["advertiserID"] = ad.uuid;
  }
  // The vendor identifier came with system 6.
  if (host::systemMajorVersion() >= 6) body["vendorID"] = host::vendorIdentifier();
  const host::uikit::PasteboardLookup board = host::uikit::pasteboardWithName("fb_app_attribution");
  if (board.exists) {
    if (board.text && !board.text->empty()) {
      QRLNLog("Facebook Attribution ID::" + *board.text);
      body["fbAttrId"] = *board.text;
    } else {
      QRLNLog("Warning :: Facebook Attribution ID is nil");
    }
  }
  if (auto appId = host::infoPlistString("FacebookAppID")) {
    QRLNLog("Facebook App ID::" + *appId);
    body["fbAppId"] = *appId;
  } else {
    QRLNLog("Cannot find Facebook App ID from main info plist for S2S");
  }
  if (IsSendMacAddressOn()) body["macAddress"] = mMACAddress;
  const auto token = IdentityModuleGetAuthToken();
  // Only whether a non-empty token exists is reported, not the token.
  body["halvexUser"] = token && !token->empty() ? "Y" : "N";
  if (const CoreUserInfo* info = GetCoreUserInfo(); info && info->m_AgeGateDateOfBirthYearMonth)
    body["ageGateDob"] = *info->m_AgeGateDateOfBirthYearMonth;
  nlohmann::json events = nlohmann::json::array();
  // The copy must match the events written below, since it decides what is later removed from the
  // queue.
  mPostedEvents = mEventsList;
  for (const AdTrackingEvent& e : mEventsList) {
    nlohmann::json item = {{"eventType", std::to_string(e.mType)},
                           {"eventName", e.mName.value_or("")},
                           {"timestamp", adTrackingStamp(e.mTimestamp)}};
    // A pair is sent only when its key type is set; a missing value then goes out as an empty
    // string.
    if (e.mKeyType01) {
      item["eventKeyType01"] = *e.mKeyType01;
      item["eventKeyValue01"] = e.mKeyValue01.value_or("");
    }
    if (e.mKeyType02) {
      item["eventKeyType02"] = *e.mKeyType02;
      item["eventKeyValue02"] = e.mKeyValue02.value_or("");
    }
    events.push_back(std::move(item));
  }
  body["adEvents"] = std::move(events);
  return JSONDataFromObject(body);
}

bool AdTracking::loadAdEvents() {
  const auto archived = LoadDataForKey(kAdEventsFile, true);
  // An absent or misshapen archive is a failure, while an empty array is a valid empty queue.
  if (!archived || !archived->is_array()) return false;
  // A damaged archive (an element that is no event) is dropped whole: a queue rebuilt from
  // half a file could post a purchase twice or under the wrong type.
  std::vector<AdTrackingEvent> events;
  for (const auto& coded : *archived) {
    auto e = AdTrackingEvent::decode(coded);
    if (!e) return false;
    events.push_back(std::move(*e));
  }
  // Events are appended as they come, so cutting the tail keeps the oldest, the same choice queue
  // makes when full.
  if (events.size() > kMaxEvents) events.resize(kMaxEvents);
  // The queue is replaced only once every element has decoded; a false return leaves it untouched.
  mEventsList = std::move(events);
  return true;
}

void AdTracking::saveAdEvents() {
  nlohmann::json list = nlohmann::json::array();
  for (const AdTrackingEvent& e : mEventsList) list.push_back(e.encode());
  // A failed save is only logged, and the queue stays in memory for a later try.
  if (!SaveDataForKey(kAdEventsFile, "NSMutableArray", list, true, false))
    QRLNLog("Could not save 'adtrackingevents'");
}

void AdTracking::removePostedAdEvents() {
  for (const AdTrackingEvent& posted : mPostedEvents) {
    const nlohmann::json coded = posted.encode();
    // Events are matched by their encoded form, and each posted one removes at most one match. If
    // two equal events were posted and a third equal one was queued since, one is left.
    auto it = std::find_if(mEventsList.begin(), mEventsList.end(),
                           [&](const AdTrackingEvent& e) { return e.encode() == coded; });
    // A posted event may already be gone, since setDisabledEvents can erase its type in the
    // meantime.
    if (it != mEventsList.end()) mEventsList.erase(it);
  }
  // Emptied so that a second call can't remove newer events that equal those already reported.
  mPostedEvents.clear();
}
