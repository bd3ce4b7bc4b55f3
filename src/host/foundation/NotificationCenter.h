#pragma once
// The notification centre: observers register a function for a name and are called, in
// the order they registered, on the thread that posts.
#include <any>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace host {

// A notification that carries records, not only JSON: the poster (any object's address,
// or null), the JSON user info, and named values of any type.
struct Notification {
  std::string name;
  const void* object = nullptr;
  nlohmann::json userInfo;
  std::map<std::string, std::any> objects;

  // The value under key when it holds a T; null otherwise.
  template <typename T>
  const T* objectFor(const std::string& key) const {
    auto it = objects.find(key);
    return it == objects.end() ? nullptr : std::any_cast<T>(&it->second);
  }
  bool hasObject(const std::string& key) const { return objects.count(key) != 0; }
};

class NotificationCenter {
 public:
  using Observer = std::function<void(const std::string& name, const nlohmann::json& userInfo)>;
  using NotificationObserver = std::function<void(const Notification& notification)>;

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
  // Observers of whole notifications; removed like the others (token or owner and name).
  int addNotificationObserver(const void* owner, const std::string& name, NotificationObserver observer);
  // Calls the observers registered when the post starts; one removed meanwhile is skipped,
  // so an owner that stops observing the name in its handler runs at most once.
  void post(const std::string& name, const nlohmann::json& userInfo = nullptr);
  // The same with the poster and the named values; JSON observers get the user info.
  void postNotification(const Notification& notification);
  size_t observerCount() const;

 private:
  struct Entry {
    std::string name;
    Observer observer;
    const void* owner = nullptr;
    NotificationObserver notificationObserver;
  };
  mutable std::mutex mutex_;
  std::map<int, Entry> observers_;
  int nextToken_ = 1;
};

}  // namespace host
