#pragma once
// A cached value with the time it was decided. The holder judges its age; the entry
// never looks at its value.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

class QRLNCacheEntry {
 public:
  // Keyed form: "data" (the value) and "updateTimeStamp" ({"$date": seconds}).
  nlohmann::json encode() const;
  // Values of the wrong kind read as absent.
  static QRLNCacheEntry decode(const nlohmann::json& coded);
  std::string description() const;

  nlohmann::json mData;
  // Seconds since 1970; absent in a new entry.
  std::optional<double> mUpdateTimeStamp;
};
