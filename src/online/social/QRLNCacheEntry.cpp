/*
 * Turns a cache entry into its keyed form and back, leaving out a null value and an unset time so
 * that both read back as absent.
 */
#include "online/social/QRLNCacheEntry.h"

#include <cmath>

#include "host/foundation/Values.h"

nlohmann::json QRLNCacheEntry::encode() const {
  nlohmann::json out = {{"$class", "QRLNCacheEntry"}};
  if (!mData.is_null()) out["data"] = mData;
  if (mUpdateTimeStamp) out["updateTimeStamp"] = {{"$date", *mUpdateTimeStamp}};
  return out;
}

QRLNCacheEntry QRLNCacheEntry::decode(const nlohmann::json& coded) {
  QRLNCacheEntry e;
  if (!coded.is_object()) return e;
  if (auto it = coded.find("data"); it != coded.end()) e.mData = *it;
  if (auto it = coded.find("updateTimeStamp"); it != coded.end() && it->is_object()) {
    auto s = it->find("$date");
    // A time that is not a finite number is dropped, since an age computed from it could not be
    // compared sensibly.
    if (s != it->end() && s->is_number() && std::isfinite(s->get<double>()))
      e.mUpdateTimeStamp = s->get<double>();
  }
  return e;
}

std::string QRLNCacheEntry::description() const {
  return "TimeStamp(" + (mUpdateTimeStamp ? std::to_string(*mUpdateTimeStamp) : std::string("(null)")) +
         ") Data(" + host::describe(mData) + ")";
}
