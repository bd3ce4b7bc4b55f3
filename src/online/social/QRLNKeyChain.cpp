/*
 * Keeps a device id in one of three keychain places, tried in a fixed order: the shared NA group,
 * the shared ROW group, then the application's own. Reading and removing stop at the first place
 * that succeeds. The work goes through the four primitives at the end, which report nothing found
 * and nothing done, so here storing and removing give false and reading gives nothing.
 */
#include "online/social/QRLNKeyChain.h"

#include <memory>

#include "App/CoreEvents.h"

namespace {
std::unique_ptr<QRLNKeyChain>& keyChainSlot() {
  static std::unique_ptr<QRLNKeyChain> slot;
  return slot;
}
// Kept apart from the slot so that it outlives destroyInstance: make, destroy, make counts 2.
int& keyChainsMade() {
  static int made = 0;
  return made;
}

struct KeyChainPlace {
  std::optional<std::string> group;
  const char* name;
};
// The methods and the log texts pick places by position, so the order must not change.
const KeyChainPlace kKeyChainPlaces[] = {{QRLNKeyChain::kSharedGroupNA, "NA"},
                                         {QRLNKeyChain::kSharedGroupROW, "ROW"},
                                         {std::nullopt, "Game Specific"}};
}  // namespace

QRLNKeyChain& QRLNKeyChain::getInstance() {
  if (!keyChainSlot()) {
    keyChainSlot() = std::make_unique<QRLNKeyChain>();
    ++keyChainsMade();
  }
  return *keyChainSlot();
}

void QRLNKeyChain::destroyInstance() { keyChainSlot().reset(); }
int QRLNKeyChain::instancesCreated() { return keyChainsMade(); }

// Both shared groups are searched before either is added to, so an id held in ROW is updated there
// and gets no second copy in NA. A failed update returns false without trying the next place.
bool QRLNKeyChain::storeDeviceId(const std::string& deviceId) {
  const auto& na = kKeyChainPlaces[0];
  const auto& row = kKeyChainPlaces[1];
  const auto& own = kKeyChainPlaces[2];
  if (checkExistingDataInKeychain(na.group)) {
    QRLNLog("QRLNKeyChain::Updating Device Id in NA Keychain");
    return updateDataInKeychain(deviceId, na.group);
  }
  if (checkExistingDataInKeychain(row.group)) {
    QRLNLog("QRLNKeyChain::Updating Device Id in ROW Keychain");
    return updateDataInKeychain(deviceId, row.group);
  }
  if (addDataInKeychain(deviceId, na.group)) {
    QRLNLog("QRLNKeyChain::Added Device Id in NA Keychain");
    return true;
  }
  if (addDataInKeychain(deviceId, row.group)) {
    QRLNLog("QRLNKeyChain::Added Device Id in ROW Keychain");
    return true;
  }
  // Reached when neither shared group held the id or would take it.
  if (checkExistingDataInKeychain(own.group)) {
    QRLNLog("QRLNKeyChain::Updating Device Id in Game Specific Keychain");
    return updateDataInKeychain(deviceId, own.group);
  }
  if (addDataInKeychain(deviceId, own.group)) {
    QRLNLog("QRLNKeyChain::Added Device Id in Game Specific Keychain");
    return true;
  }
  return false;
}

std::optional<std::string> QRLNKeyChain::getDeviceId() {
  static const char* const kFound[] = {"QRLNKeyChain::Device Id Found in NA Keychain",
                                       "QRLNKeyChain::Device Id Found in ROW Keychain",
                                       "QRLNKeyChain::Device Id Found in Game specific Keychain"};
  for (int i = 0; i < 3; ++i) {
    if (auto bytes = checkExistingDataInKeychain(kKeyChainPlaces[i].group)) {
      QRLNLog(kFound[i]);
      return bytes;
    }
  }
  return std::nullopt;
}

// Stops at the first removal; an id in a later place stays.
bool QRLNKeyChain::removeDeviceId() {
  if (removeDataInKeychain(kKeyChainPlaces[0].group)) return true;
  if (removeDataInKeychain(kKeyChainPlaces[1].group)) return true;
  return removeDataInKeychain(kKeyChainPlaces[2].group);
}

// No keychain on this platform: nothing is found, added, updated or removed.
std::optional<std::string> QRLNKeyChain::checkExistingDataInKeychain(const std::optional<std::string>&) {
  return std::nullopt;
}
bool QRLNKeyChain::addDataInKeychain(const std::string&, const std::optional<std::string>&) { return false; }
bool QRLNKeyChain::updateDataInKeychain(const std::string&, const std::optional<std::string>&) {
  return false;
}
bool QRLNKeyChain::removeDataInKeychain(const std::optional<std::string>&) { return false; }
