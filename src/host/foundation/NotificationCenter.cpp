/*
 * Keeps a table of observers by token and delivers a posted notification to the matching ones on
 * the posting thread. Registering and removing change the table under the mutex; posting collects
 * the matching tokens first, then looks each up again and calls it with the mutex released. A
 * handler may therefore add or remove observers, or post again.
 */
#include "host/foundation/NotificationCenter.h"

#include <map>
#include <vector>

namespace host {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

int NotificationCenter::addObserver(const std::string& name, Observer observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Tokens rise and are not reused, so the map's key order is the order of registration.
  int token = nextToken_++;
  observers_[token] = Entry{name, std::move(observer), nullptr, nullptr};
  return token;
}

int NotificationCenter::addObserver(const void* owner, const std::string& name, Observer observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  int token = nextToken_++;
  observers_[token] = Entry{name, std::move(observer), owner, nullptr};
  return token;
}

int NotificationCenter::addNotificationObserver(const void* owner, const std::string& name,
                                                NotificationObserver observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  int token = nextToken_++;
  observers_[token] = Entry{name, nullptr, owner, std::move(observer)};
  return token;
}

size_t NotificationCenter::removeObserver(const void* owner, const std::string& name) {
  // Entries registered without an owner hold null here, so a null owner with an empty name would
  // otherwise remove them all.
  if (!owner) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  return std::erase_if(observers_, [&](const auto& item) {
    return item.second.owner == owner && (name.empty() || item.second.name == name);
  });
}

void NotificationCenter::removeObserver(int token) {
  std::lock_guard<std::mutex> lock(mutex_);
  observers_.erase(token);
}

void NotificationCenter::post(const std::string& name, const nlohmann::json& userInfo) {
  Notification notification;
  notification.name = name;
  notification.userInfo = userInfo;
  postNotification(notification);
}

void NotificationCenter::postNotification(const Notification& notification) {
  const std::string& name = notification.name;
  // Tokens stay meaningful when handlers change the map, as iterators might not. With observers 1,
  // 2 and 3, if 1 removes 2 and adds 4, then 3 still runs and 4 waits for the next post.
  std::vector<int> tokens;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [token, entry] : observers_)
      if (entry.name.empty() || entry.name == name) tokens.push_back(token);
  }
  for (int token : tokens) {
    Observer fn;
    NotificationObserver whole;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = observers_.find(token);
      if (it == observers_.end()) continue;
      // Copied so that the function outlives its entry when the handler removes itself while
      // running.
      fn = it->second.observer;
      whole = it->second.notificationObserver;
    }
    if (whole)
      whole(notification);
    else if (fn)
      fn(name, notification.userInfo);
  }
}

size_t NotificationCenter::observerCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return observers_.size();
}

}  // namespace host
