#pragma once
// Store purchases that unlock something in the game and bring nothing to download: the
// sell ids the game has taken, kept in Documents so that they hold across starts (packs
// live in Caches, which the system may empty; an unlock must not vanish with them).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace midp {

class StoreUnlocks {
 public:
  // The record in the current home's Documents ("unlocks").
  static StoreUnlocks* getInstance();
  // A record on a given file (tests).
  explicit StoreUnlocks(std::string file);

  // Takes the unlock and keeps it; false when the sell id is not positive or the record
  // could not be written (the store then does not report the item delivered).
  bool take(int32_t sellId);
  bool isUnlocked(int32_t sellId) const;
  // Told of every unlock taken (new or already held), after it was kept, so a running game
  // opens what it unlocks at once. One listener, named by its owner; clearing with another
  // owner leaves it in place.
  void setTakenListener(const void* owner, std::function<void(int32_t)> listener);
  void clearTakenListener(const void* owner);
  // Read from the file at each call: it is small and asked for rarely.
  std::vector<int32_t> getUnlockedSellIds() const;

 private:
  std::string file() const;

  std::string file_;
  const void* listenerOwner_ = nullptr;
  std::function<void(int32_t)> listener_;
};

}  // namespace midp
