#pragma once
// The notification centre: observers register a function for a name and are called, in
// the order they registered, on the thread that posts.
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace host {

class NotificationCenter {
 public:
  using Observer = std::function<void(const std::string& name, const nlohmann::json& userInfo)>;

  static NotificationCenter& defaultCenter();

  // An empty name observes every notification. Returns a token for removeObserver.
  int addObserver(const std::string& name, Observer observer);
  // The same for an owner (any object's address), whose registrations can then be
  // removed by name, as screens leave their notices.
  int addObserver(const void* owner, const std::string& name, Observer observer);
  void removeObserver(int token);
  // Removes the owner's registrations for the name (every one when the name is empty);
  // answers how many went.
  size_t removeObserver(const void* owner, const std::string& name);
  // Calls the observers registered when the post starts; one removed meanwhile is skipped.
  void post(const std::string& name, const nlohmann::json& userInfo = nullptr);
  size_t observerCount() const;

 private:
  struct Entry {
    std::string name;
    Observer observer;
    const void* owner = nullptr;
  };
  mutable std::mutex mutex_;
  std::map<int, Entry> observers_;
  int nextToken_ = 1;
};

}  // namespace host
