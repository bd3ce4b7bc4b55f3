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
  void saveAdEvents() {}
  size_t count() const { return events_.size(); }

 private:
  std::vector<nlohmann::json> events_;
  bool allDisabled_ = false;
  nlohmann::json disabledTypes_ = nlohmann::json::array();
};
