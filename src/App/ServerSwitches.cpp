/*
 * Keeps six on/off switches in one static array, beside a table of their reply names and defaults.
 * StoreServerSwitches settles all six values from a reply and then passes them to the public
 * setters, which share switchSet as the readers share switchGet. Until a value is stored, a reader
 * answers from the table.
 */
#include "App/ServerSwitches.h"

#include <array>
#include <string>

#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"

namespace {

enum SwitchIndex { kLogin, kAutoLogin, kUI, kLogo, kSendUDID, kSendMac, kSwitchCount };

struct SwitchRow {
  const char* replyName;
  bool replyDefault;   // taken when a successful reply does not name the switch
  bool readerDefault;  // the reader's answer without a held value
};

// Rows are looked up by SwitchIndex, so their order must follow the enum, and a new switch needs
// an enumerator before kSwitchCount and a row in the same place.
constexpr std::array<SwitchRow, kSwitchCount> kSwitchRows = {{
    {"halvexLoginDisabled", false, false},
    {"halvexAutoLoginDisabled", false, false},
    {"halvexUIDisabled", false, false},
    {"halvexLogoDisabled", false, false},
    {"sendUDID", true, true},
    {"sendMacAddress", true, true},
}};

std::array<std::optional<QRLNCacheEntry>, kSwitchCount>& switchEntries() {
  static std::array<std::optional<QRLNCacheEntry>, kSwitchCount> entries;
  return entries;
}

void switchSet(SwitchIndex i, bool value, SwitchDate date) {
  auto& entry = switchEntries()[i];
  if (!entry) entry.emplace();
  // A stamped entry yields only to a strictly later date: held at 100, a call dated 100 or undated
  // is dropped and 100.5 is taken. An entry without a stamp takes any value.
  if (entry->mUpdateTimeStamp && (!date || *date - *entry->mUpdateTimeStamp <= 0)) return;
  entry->mData = value;
  entry->mUpdateTimeStamp = date;
}

bool switchGet(SwitchIndex i) {
  const auto& entry = switchEntries()[i];
  if (!entry || entry->mData.is_null()) return kSwitchRows[i].readerDefault;
  return host::boolValue(entry->mData);
}

}  // namespace

void SetHalvexLoginDisabled(bool value, SwitchDate date) { switchSet(kLogin, value, date); }
void SetHalvexAutoLoginDisabled(bool value, SwitchDate date) { switchSet(kAutoLogin, value, date); }
void SetHalvexUIDisabled(bool value, SwitchDate date) { switchSet(kUI, value, date); }
void SetHalvexLogoDisabled(bool value, SwitchDate date) { switchSet(kLogo, value, date); }
void SetSendUDID(bool value, SwitchDate date) { switchSet(kSendUDID, value, date); }
void SetSendMacAddress(bool value, SwitchDate date) { switchSet(kSendMac, value, date); }

bool IsHalvexLoginDisabled() { return switchGet(kLogin); }
bool IsHalvexAutoLoginDisabled() { return switchGet(kAutoLogin); }
bool IsHalvexUIDisabled() { return switchGet(kUI); }
bool IsHalvexLogoDisabled() { return switchGet(kLogo); }
bool IsSendMacAddressOn() { return switchGet(kSendMac); }

// Null until a value is stored; the table default is not applied here. The pointer leads into the
// static array, so later sets show through it until ReleaseServerSwitches.
const QRLNCacheEntry* GetSendUDIDEntry() {
  const auto& e = switchEntries()[kSendUDID];
  return e ? &*e : nullptr;
}
const QRLNCacheEntry* GetSendMacAddressEntry() {
  const auto& e = switchEntries()[kSendMac];
  return e ? &*e : nullptr;
}

void StoreServerSwitches(const nlohmann::json& reply) {
  std::array<bool, kSwitchCount> values{};
  // Because of these starting values, a reply without a switchPair array still writes all six
  // switches and can turn an earlier true back to false.
  for (int i = 0; i < kSwitchCount; ++i) values[i] = kSwitchRows[i].replyDefault;
  const nlohmann::json* pairs = nullptr;
  if (reply.is_object())
    if (auto it = reply.find("switchPair"); it != reply.end() && it->is_array()) pairs = &*it;
  if (pairs)
    for (const auto& pair : *pairs) {
      if (!pair.is_object()) continue;
      auto name = pair.find("switchName");
      if (name == pair.end() || !name->is_string()) continue;
      auto on = pair.find("switchOn");
      // A named switch without switchOn becomes false, even sendUDID, whose default is true. For a
      // repeated name the last pair wins.
      for (int i = 0; i < kSwitchCount; ++i)
        if (*name == kSwitchRows[i].replyName) values[i] = on != pair.end() && host::boolValue(*on);
    }
  // Each setter takes the date of its own call, in this order.
  SetHalvexLoginDisabled(values[kLogin], host::nowSeconds());
  SetHalvexAutoLoginDisabled(values[kAutoLogin], host::nowSeconds());
  SetHalvexUIDisabled(values[kUI], host::nowSeconds());
  SetHalvexLogoDisabled(values[kLogo], host::nowSeconds());
  SetSendUDID(values[kSendUDID], host::nowSeconds());
  SetSendMacAddress(values[kSendMac], host::nowSeconds());
}

void ReleaseServerSwitches() {
  // The stamp goes with the value, so the next set is accepted whatever its date.
  for (auto& e : switchEntries()) e.reset();
}
