#pragma once
// The game's entry to the online layer's tracking events: a telemetry event (an id and up
// to two values) becomes one tracking record. Nothing is recorded while the store bridge
// is not configured, and nothing while the player has switched telemetry off.
#include <cstdint>
#include <string>
#include <vector>

class QZSpywareManager {
 public:
  // Key types of a record's values.
  static constexpr int32_t KEY_NONE = 0;
  static constexpr int32_t KEY_TEXT = 15;
  static constexpr int32_t KEY_TICKER_ID = 16;
  static constexpr int32_t KEY_BANNER_ID = 17;

  struct Record {
    int32_t eventId;
    int32_t key1;
    std::string value1;
    int32_t key2;
    std::string value2;
    int64_t timeMs;  // wall-clock time of sending
  };

  static QZSpywareManager* getInstance();
  virtual ~QZSpywareManager() = default;

  // The start-up report of a launch: 10000 (10001 when launched from a notification), then
  // 10004.
  void startSession();
  void logEvent(int32_t eventId);
  void logEventString(int32_t eventId, const std::string& value);
  void logEventStrings(int32_t eventId, const std::string& a, const std::string& b);
  // An event with one number under the banner-id (17) or ticker-id (16) key.
  void logEventIntKey17(int32_t eventId, int32_t value);
  void logEventIntKey16(int32_t eventId, int32_t value);

  bool isLoggingEnabled() const { return loggingEnabled; }
  void setLoggingEnabled(bool enabled) { loggingEnabled = enabled; }

  // The records handed to the online layer so far, oldest first.
  const std::vector<Record>& getSentRecords() const { return sent; }
  void clearSentRecords() { sent.clear(); }

 private:
  QZSpywareManager() = default;
  void send(Record record);

  bool loggingEnabled = true;
  std::vector<Record> sent;
};
