#pragma once
// The advertising-event tracker: the few events that matter for install attribution
// (first launch, launch, resume, registration, purchase), queued across runs in the
// Documents file "adtrackingevents" until the core's scheduler posts them.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

struct AdTrackingEvent {
  int mType = 0;  // 101 first launch, 102 launch, 103 resume, 104 registration, 105 purchase
  std::optional<std::string> mName;
  std::optional<std::string> mKeyType01, mKeyValue01;
  std::optional<std::string> mKeyType02, mKeyValue02;
  std::optional<double> mTimestamp;  // seconds since 1970 UTC

  // The keyed form: "type" as decimal text, "name", the key pairs only when their type is
  // set, and "timestamp".
  nlohmann::json encode() const;
  // Absent keys read as unset; nullopt when the value is not an event record.
  static std::optional<AdTrackingEvent> decode(const nlohmann::json& coded);
};

class AdTracking {
 public:
  static constexpr size_t kMaxEvents = 50;

  static AdTracking& sharedInstance();
  static bool hasInstance();
  static void destroyInstance();

  void trackAppStart(int type, const std::string& name);
  void trackAppResume(const std::string& name);
  void trackUserRegistered(const std::string& userName);
  // currency code and price text ("" for a free item).
  void trackItemPurchased(const std::string& currency, const std::string& price);

  // The server's posting rules: all events off, and the event types (decimal texts) that
  // are off. Queued events of disabled types are dropped.
  void setDisabledEvents(bool allDisabled, const nlohmann::json& eventTypes);
  bool areThereEventsToPost() const { return !mEventsList.empty(); }
  // The UTF-8 JSON body of the advertising post; the events it carries are kept as the
  // ones a successful post removes.
  std::string prepareEventsData() const;
  // A post succeeded: the events its body carried leave the queue, and events queued while
  // it was under way stay for the next post.
  void removePostedAdEvents();
  // True when the archive held a list of events, which becomes the queue.
  bool loadAdEvents();
  void saveAdEvents();
  void clearAdEvents() { mEventsList.clear(); }

  const std::vector<AdTrackingEvent>& events() const { return mEventsList; }
  bool areAllEventsDisabled() const { return mAdEventsDisabled; }
  const std::optional<std::vector<std::string>>& disabledEventTypes() const { return mDisabledEventsList; }
  const std::string& macAddress() const { return mMACAddress; }

 private:
  AdTracking();
  void queue(int type, const std::string& name, std::optional<std::string> keyType01,
             std::optional<std::string> keyValue01, std::optional<std::string> keyType02,
             std::optional<std::string> keyValue02);

  std::vector<AdTrackingEvent> mEventsList;
  mutable std::vector<AdTrackingEvent> mPostedEvents;
  std::optional<std::vector<std::string>> mDisabledEventsList;
  bool mAdEventsDisabled = false;
  std::string mMACAddress;
};
