/*
 * Turns the game's events into calls of the online layer's LogServer(). The logEvent variants
 * convert their values to text, choose the keys and meet in send(), which drops everything until
 * the store bridge is configured and moves the call to the main thread. startSession() compares
 * the configured version with the one kept in a file and reports either that change or the launch.
 * The sent records are read back from the online layer's own list.
 */
#include "bridges/QZSpywareManager.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>

#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "App/LogServer.h"
#include "App/ServiceFunctions.h"
#include "bridges/MTXStoreManager.h"
#include "host/foundation/Clock.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "platform/Files.h"
#include "platform/RuntimeIPhone.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace {

// Key 0 means an unused slot and becomes JSON null, whatever the text; under another key even an
// empty text stays a string.
nlohmann::json valueOf(int32_t key, const std::string& text) {
  return key == 0 ? nlohmann::json() : nlohmann::json(text);
}

// The way back for the records: strings come out without quotes, null as empty text, and other
// values as their JSON form.
std::string textOf(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.is_null() ? std::string() : value.dump();
}

std::string senderText(midp::String* text) {
  // Holds a reference during the conversion and drops it on return; the caller must hold its own
  // to use the string afterwards.
  midp::ReferenceCountedPointer<midp::String> held(text);
  return text ? text->toUtf8() : std::string();
}

std::string versionFilePath() {
  midp::ReferenceCountedPointer<midp::String> name(midp::String::fromUtf8("version"));
  midp::ReferenceCountedPointer<midp::String> path(midp::GetDocumentsFilePath(name.get()));
  return path ? path->toUtf8() : std::string();
}

// One string in the stream form: an unsigned 16-bit big-endian byte count, then the bytes.
std::string utfRecord(const std::string& text) {
  // The count has 16 bits, so longer text is cut at 65535 bytes. "1.3.156" has 7 bytes and gives
  // 00 07 followed by the text, 9 bytes in all.
  const size_t n = std::min<size_t>(text.size(), 0xFFFF);
  std::string out;
  out += static_cast<char>((n >> 8) & 0xFF);
  out += static_cast<char>(n & 0xFF);
  out.append(text, 0, n);
  return out;
}

std::optional<std::string> readUtfRecord(const std::string& bytes) {
  if (bytes.size() < 2) return std::nullopt;
  // The unsigned casts keep bytes from 0x80 up from turning negative. 01 02 gives 258.
  const size_t n = (static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]);
  // A record shorter than its count is refused as a whole; bytes after the counted ones are
  // ignored.
  if (bytes.size() < 2 + n) return std::nullopt;
  return bytes.substr(2, n);
}

}  // namespace

QZSpywareManager* QZSpywareManager::getInstance() {
  static QZSpywareManager instance;
  return &instance;
}

QZSpywareManager::QZSpywareManager() : companion(new QZSpywareManagerImpl(this)) {}

QZSpywareManager::~QZSpywareManager() { delete companion; }

void QZSpywareManager::send(int32_t eventId, int32_t key1, std::string value1, int32_t key2,
                            std::string value2) {
  if (!MTXStoreManager::getInstance()->isConfigured()) return;
  // Taken before the call is posted, so an event that waits for the main thread keeps the time it
  // happened.
  const int64_t wallMs = host::clock().wallMs();
  // Captures by copy, because a posted call can run after send() has returned.
  auto call = [=]() {
    LogServer(eventId, key1, valueOf(key1, value1), key2, valueOf(key2, value2), wallMs);
    FlushTrackingEvents();
  };
  host::RunLoop& main = host::RunLoop::main();
  // The online layer and its timers live on the main thread; a sender on the game loop's
  // own thread must not enter it there, and must not wait for it either.
  if (main.isMainThread())
    call();
  else
    main.performOnMain(std::move(call), false);
}

// Picks one of three outcomes for the version file. No file sends 10002; a file with another
// version sends 10003, for example with "1.3.156" and then the stored "1.3.155"; a matching or
// unreadable file sends no version event and lets the launch events go out.
void QZSpywareManager::startSession() {
  MTXStoreManager* store = MTXStoreManager::getInstance();
  if (!store->isConfigured()) return;
  bool versionEvent = false;
  if (store->hasVersion()) {
    const std::string version = store->getVersion();
    const std::string path = versionFilePath();
    bool rewrite = true;
    std::error_code ec;
    // The error code form doesn't throw; a failed check counts as no file, as does an empty path.
    if (!path.empty() && std::filesystem::exists(path, ec)) {
      const std::optional<std::string> bytes = host::readWholeFile(path);
      const std::optional<std::string> stored = bytes ? readUtfRecord(*bytes) : std::nullopt;
      if (stored && *stored == version) {
        // The file already holds this version, so the write is skipped.
        rewrite = false;
      } else if (stored) {
        LogServer(10003, KEY_TEXT, version, KEY_TEXT, *stored, host::clock().wallMs());
        versionEvent = true;
      } else {
        ZLOG_WARN("the version file cannot be read; it is written again");
      }
    } else {
      LogServer(10002, KEY_TEXT, version, KEY_NONE, nullptr, host::clock().wallMs());
      versionEvent = true;
    }
    if (rewrite && (path.empty() || !host::writeFileReplacing(path, utfRecord(version))))
      ZLOG_WARN("the version file could not be written");
  }
  // A version event takes the place of both launch events for this start.
  if (versionEvent) return;
  logEvent(midp::RuntimeIPhone::wasLaunchedFromNotification() ? 10001 : 10000);
  logEvent(10004);
}

void QZSpywareManager::logEvent(int32_t eventId) { send(eventId, KEY_NONE, {}, KEY_NONE, {}); }

void QZSpywareManager::logEventString(int32_t eventId, const std::string& value) {
  send(eventId, KEY_TEXT, value, KEY_NONE, {});
}

void QZSpywareManager::logEventString(int32_t eventId, midp::String* value) {
  logEventString(eventId, senderText(value));
}

void QZSpywareManager::logEventStrings(int32_t eventId, const std::string& a, const std::string& b) {
  send(eventId, KEY_TEXT, a, KEY_TEXT, b);
}

void QZSpywareManager::logEventStrings(int32_t eventId, midp::String* a, midp::String* b) {
  logEventStrings(eventId, senderText(a), senderText(b));
}

void QZSpywareManager::logEventInt(int32_t eventId, int32_t value) {
  send(eventId, KEY_TEXT, std::to_string(value), KEY_NONE, {});
}

void QZSpywareManager::logEventInts(int32_t eventId, int32_t a, int32_t b) {
  send(eventId, KEY_TEXT, std::to_string(a), KEY_TEXT, std::to_string(b));
}

// Differs from logEventInt() only in the key that tells the receiver what the number is.
void QZSpywareManager::logEventIntKey16(int32_t eventId, int32_t value) {
  send(eventId, KEY_TICKER_ID, std::to_string(value), KEY_NONE, {});
}

void QZSpywareManager::logEventIntKey17(int32_t eventId, int32_t value) {
  send(eventId, KEY_BANNER_ID, std::to_string(value), KEY_NONE, {});
}

void QZSpywareManager::logEventIntKey7(int32_t eventId, int32_t value) {
  send(eventId, KEY_SECONDS, std::to_string(value), KEY_NONE, {});
}

bool QZSpywareManager::isLoggingEnabled() const {
  // Once user info exists its flag decides, and that flag is stored inverted; before that the
  // local switch answers.
  return GetCoreUserInfo() ? !IsUserLoggingDisabled() : localSwitch;
}

void QZSpywareManager::setLoggingEnabled(bool enabled) {
  // Kept up to date in both cases, so the answer holds while there is no user info.
  localSwitch = enabled;
  if (GetCoreUserInfo()) SetUserLoggingDisabled(!enabled);
}

std::vector<QZSpywareManager::Record> QZSpywareManager::getSentRecords() const {
  std::vector<Record> out;
  for (const LoggedServerEvent& e : LoggedServerEvents())
    out.push_back({e.type, e.keyType1, textOf(e.value1), e.keyType2, textOf(e.value2), e.wallMs});
  return out;
}

void QZSpywareManager::clearSentRecords() { ResetLoggedServerEventsForTesting(); }
