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
  int token = nextToken_++;
  observers_[token] = Entry{name, std::move(observer)};
  return token;
}

int NotificationCenter::addObserver(const void* owner, const std::string& name, Observer observer) {
  std::lock_guard<std::mutex> lock(mutex_);
  int token = nextToken_++;
  observers_[token] = Entry{name, std::move(observer), owner};
  return token;
}

size_t NotificationCenter::removeObserver(const void* owner, const std::string& name) {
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
  std::vector<int> tokens;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [token, entry] : observers_)
      if (entry.name.empty() || entry.name == name) tokens.push_back(token);
  }
  for (int token : tokens) {
    Observer fn;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = observers_.find(token);
      if (it == observers_.end()) continue;
      fn = it->second.observer;
    }
    fn(name, userInfo);
  }
}

size_t NotificationCenter::observerCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return observers_.size();
}

}  // namespace host
