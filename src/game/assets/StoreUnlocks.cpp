/*
 * Keeps a set of positive sell ids in a text file and holds no copy in memory: each query reads
 * and parses the file again. Taking a new id reads the list, appends the id and rewrites the whole
 * file, and the listener is called after that, so a listener that asks isUnlocked() already finds
 * the id.
 */
#include "game/assets/StoreUnlocks.h"

#include <algorithm>
#include <sstream>

#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"

namespace midp {

StoreUnlocks* StoreUnlocks::getInstance() {
  static StoreUnlocks unlocks{std::string()};
  return &unlocks;
}

StoreUnlocks::StoreUnlocks(std::string file) : file_(std::move(file)) {}

std::string StoreUnlocks::file() const {
  // Worked out at each call, so the shared instance uses whatever documents directory is current
  // at that moment.
  return file_.empty() ? host::joinPath(host::documentsDirectory(), "unlocks") : file_;
}

std::vector<int32_t> StoreUnlocks::getUnlockedSellIds() const {
  std::vector<int32_t> ids;
  // One sell id a line; a damaged line is skipped, not fatal.
  std::istringstream in(host::readWholeFile(file()).value_or(""));
  std::string line;
  while (std::getline(in, line)) {
    // Nine digits at most (999999999) fit an int32_t, so std::stol cannot throw here; a sign, a
    // space or a carriage return rejects the line too.
    if (line.empty() || line.size() > 9 || line.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto id = static_cast<int32_t>(std::stol(line));
    // Zeros and repeats are left out, so the next take() of a new id writes the file back without
    // them.
    if (id > 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return ids;
}

bool StoreUnlocks::take(int32_t sellId) {
  if (sellId <= 0) return false;
  std::vector<int32_t> ids = getUnlockedSellIds();
  if (std::find(ids.begin(), ids.end(), sellId) != ids.end()) {
    if (listener_) listener_(sellId);
    return true;
  }
  ids.push_back(sellId);
  std::string text;
  for (int32_t id : ids) text += std::to_string(id) + "\n";
  if (!host::writeFileReplacing(file(), text)) {
    ZLOG_WARN("store unlock %d could not be kept", sellId);
    return false;
  }
  if (listener_) listener_(sellId);
  return true;
}

void StoreUnlocks::setTakenListener(const void* owner, std::function<void(int32_t)> listener) {
  listenerOwner_ = owner;
  listener_ = std::move(listener);
}

void StoreUnlocks::clearTakenListener(const void* owner) {
  if (owner != listenerOwner_) return;
  listenerOwner_ = nullptr;
  listener_ = nullptr;
}

bool StoreUnlocks::isUnlocked(int32_t sellId) const {
  const std::vector<int32_t> ids = getUnlockedSellIds();
  return std::find(ids.begin(), ids.end(), sellId) != ids.end();
}

}  // namespace midp
