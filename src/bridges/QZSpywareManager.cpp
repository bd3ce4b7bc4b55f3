#include "bridges/QZSpywareManager.h"

#include "bridges/MTXStoreManager.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Log.h"
#include "platform/RuntimeIPhone.h"

QZSpywareManager* QZSpywareManager::getInstance() {
  static QZSpywareManager instance;
  return &instance;
}

void QZSpywareManager::send(Record record) {
  if (!MTXStoreManager::getInstance()->isConfigured()) return;
  // Switched off by the player: the record is dropped where the online layer keeps them.
  if (!loggingEnabled) return;
  record.timeMs = host::clock().wallMs();
  ZLOG_DEBUG("telemetry event %d", record.eventId);
  sent.push_back(std::move(record));
}

void QZSpywareManager::startSession() {
  logEvent(midp::RuntimeIPhone::wasLaunchedFromNotification() ? 10001 : 10000);
  logEvent(10004);
}

void QZSpywareManager::logEvent(int32_t eventId) { send({eventId, KEY_NONE, {}, KEY_NONE, {}, 0}); }

void QZSpywareManager::logEventString(int32_t eventId, const std::string& value) {
  send({eventId, KEY_TEXT, value, KEY_NONE, {}, 0});
}

void QZSpywareManager::logEventIntKey17(int32_t eventId, int32_t value) {
  send({eventId, KEY_BANNER_ID, std::to_string(value), KEY_NONE, {}, 0});
}

void QZSpywareManager::logEventIntKey16(int32_t eventId, int32_t value) {
  send({eventId, KEY_TICKER_ID, std::to_string(value), KEY_NONE, {}, 0});
}

void QZSpywareManager::logEventStrings(int32_t eventId, const std::string& a, const std::string& b) {
  send({eventId, KEY_TEXT, a, KEY_TEXT, b, 0});
}
