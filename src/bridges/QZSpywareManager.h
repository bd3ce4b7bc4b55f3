#pragma once
// The game's entry to the online layer's tracking events: a telemetry event (an id and up
// to two values) becomes one LogServer record, and the queued records are flushed to be
// posted at the next scheduler tick. Nothing is sent while the store bridge is not
// configured; the player's switch lives in the online layer, which drops the records
// while telemetry is off. At session start it reports first installs, version changes
// and launches, keeping the version in the Documents file "version".
//
// The online layer runs on the main thread: senders called from another thread (the game
// loop on a runtime thread) hand their record to the main thread without waiting, in
// the order sent; on the main thread they call at once.
#include <cstdint>
#include <string>
#include <vector>

namespace midp {
class String;
}

// The telemetry bridge's companion; it has no behaviour beyond keeping the pointer back.
class QZSpywareManagerImpl {
 public:
  explicit QZSpywareManagerImpl(class QZSpywareManager* manager) : m_manager(manager) {}
  QZSpywareManager* manager() const { return m_manager; }

 private:
  QZSpywareManager* m_manager;
};

class QZSpywareManager {
 public:
  // Key types of a record's values.
  static constexpr int32_t KEY_NONE = 0;
  static constexpr int32_t KEY_SECONDS = 7;
  static constexpr int32_t KEY_TEXT = 15;
  static constexpr int32_t KEY_TICKER_ID = 16;
  static constexpr int32_t KEY_BANNER_ID = 17;

  // A record as handed to LogServer (values as text; an absent one is empty).
  struct Record {
    int32_t eventId;
    int32_t key1;
    std::string value1;
    int32_t key2;
    std::string value2;
    int64_t timeMs;  // wall-clock time of sending
  };

  static QZSpywareManager* getInstance();
  virtual ~QZSpywareManager();
  QZSpywareManager(const QZSpywareManager&) = delete;
  QZSpywareManager& operator=(const QZSpywareManager&) = delete;

  // The session start: 10002 on a first start, 10003 after a version change, else the
  // launch (10000, or 10001 from a notification) and 10004.
  void startSession();
  void logEvent(int32_t eventId);
  void logEventString(int32_t eventId, const std::string& value);
  void logEventString(int32_t eventId, midp::String* value);
  void logEventStrings(int32_t eventId, const std::string& a, const std::string& b);
  void logEventStrings(int32_t eventId, midp::String* a, midp::String* b);
  void logEventInt(int32_t eventId, int32_t value);
  void logEventInts(int32_t eventId, int32_t a, int32_t b);
  void logEventIntKey16(int32_t eventId, int32_t value);
  void logEventIntKey17(int32_t eventId, int32_t value);
  void logEventIntKey7(int32_t eventId, int32_t value);

  // The player's switch. It lives in the online layer's user record; before that layer
  // runs the bridge keeps it and hands it over with the next change.
  bool isLoggingEnabled() const;
  void setLoggingEnabled(bool enabled);

  // What reached LogServer lately (its own record of calls, oldest first, whoever sent).
  std::vector<Record> getSentRecords() const;
  void clearSentRecords();

 private:
  QZSpywareManager();
  void send(int32_t eventId, int32_t key1, std::string value1, int32_t key2, std::string value2);

  QZSpywareManagerImpl* companion = nullptr;
  bool localSwitch = true;
};
