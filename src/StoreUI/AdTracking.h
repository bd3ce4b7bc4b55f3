#pragma once
// The advertising-event tracker: events queued by the game and the online layer until the
// core's scheduler posts them.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

class AdTracking {
 public:
  static AdTracking& sharedInstance();
  static bool hasInstance();
  static void destroyInstance();

  void addAdEvent(nlohmann::json event) { events_.push_back(std::move(event)); }
  bool areThereEventsToPost() const { return !events_.empty(); }
  // The body of the post: {"events": [...]}.
  std::string prepareEventsData() const;
  // The post succeeded: the events it carried are gone.
  void clearAdEvents() { events_.clear(); }
  // The server's switches: all advertising events off, or the listed event types off.
  // Queued events of switched-off types are dropped.
  void setDisabledEvents(bool allDisabled, const nlohmann::json& eventTypes);
  bool areAllEventsDisabled() const { return allDisabled_; }
  const nlohmann::json& disabledEventTypes() const { return disabledTypes_; }
  // Application starts (kind 101 or 102 with its name) and resumes, kept in call order
  // until the advertising service's reports are built.
  void trackAppStart(int kind, const std::string& name) {
    starts_.push_back({{"kind", kind}, {"name", name}});
  }
  void trackAppResume(const std::string& name) { starts_.push_back({{"kind", "resume"}, {"name", name}}); }
  const std::vector<nlohmann::json>& trackedStarts() const { return starts_; }
  // Counts the saves; the queued events are not kept across runs yet.
  void saveAdEvents() { ++saves_; }
  int saveCount() const { return saves_; }
  size_t count() const { return events_.size(); }
  // A purchase for advertising attribution: currency code and price text ("" for free).
  // Kept in call order until the advertising service's reports are built.
  void trackItemPurchased(const std::string& currency, const std::string& price) {
    purchases_.push_back({{"currency", currency}, {"price", price}});
  }
  const std::vector<nlohmann::json>& trackedPurchases() const { return purchases_; }
  // A new account for advertising attribution, kept in call order like the purchases.
  void trackUserRegistered(const std::string& name) { registrations_.push_back(name); }
  const std::vector<std::string>& trackedRegistrations() const { return registrations_; }

 private:
  std::vector<nlohmann::json> events_;
  std::vector<nlohmann::json> starts_;
  std::vector<nlohmann::json> purchases_;
  std::vector<std::string> registrations_;
  int saves_ = 0;
  bool allDisabled_ = false;
  nlohmann::json disabledTypes_ = nlohmann::json::array();
};
