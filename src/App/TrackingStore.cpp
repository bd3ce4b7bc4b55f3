// The tracking events on their way to the tracking service: the database of events
// spilled from memory (one SQLite file per sell id in Caches), the batch that one post
// carries, and the post's body.
#include "App/TrackingStore.h"

#include <sqlite3.h>

#include <filesystem>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "host/device/Device.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Directories.h"
#include "host/foundation/Log.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"

namespace {

constexpr int kTrackingCapacity = 10000;
const char* const kTrackingColumns[] = {"session",        "eventType",      "step",
                                        "priority",       "eventKeyType01", "eventValue01",
                                        "eventKeyType02", "eventValue02",   "timestamp"};

struct TrackingValues {
  std::string databasePath;
  bool databasePrepared = false;
  int eventBatchLimit = 100;
};

TrackingValues& trackingValues() {
  static TrackingValues v;
  return v;
}

// One connection per operation: nothing is held open between calls.
class TrackingDb {
 public:
  TrackingDb() {
    if (sqlite3_open_v2(trackingValues().databasePath.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
      QRLNLog(std::string("Error while opening Database: '") + (db_ ? sqlite3_errmsg(db_) : "out of memory") +
              "'");
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  ~TrackingDb() { sqlite3_close(db_); }
  TrackingDb(const TrackingDb&) = delete;
  TrackingDb& operator=(const TrackingDb&) = delete;
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

struct TrackingStatement {
  TrackingStatement(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) stmt = nullptr;
  }
  ~TrackingStatement() { sqlite3_finalize(stmt); }
  TrackingStatement(const TrackingStatement&) = delete;
  TrackingStatement& operator=(const TrackingStatement&) = delete;
  sqlite3_stmt* stmt = nullptr;
};

std::string TrackingText(const nlohmann::json& record, const char* key) {
  return record.contains(key) && !record[key].is_null() ? host::describe(record[key]) : std::string();
}

void TrackingPrepareOnce() {
  if (trackingValues().databasePrepared) return;
  trackingValues().databasePrepared = true;
  if (CoreController* controller = GetCoreController()) controller->CreateDB();
}

constexpr const char* kTrackingSelect =
    "select * from trackingdb order by priority asc, session asc, step asc, rowid asc limit ?";

}  // namespace

void CoreController::CreateDB() {
  CoreUserInfo* info = GetCoreUserInfo();
  std::string name = "trackingdb.sqlite";
  if (!info || info->m_iAppSellId == -1)
    ZLOG_WARN("Warning!!!!Creating DB: App Sell Id is Not Set.");
  else
    name = std::to_string(info->m_iAppSellId) + "_" + name;
  const std::string path = host::joinPath(host::cachesDirectory(), name);
  trackingValues().databasePath = path;
  QRLNLog("Checking DB file exists at path: " + path);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    if (std::filesystem::file_size(path, ec) > 0 && !ec) {
      QRLNLog("DB File Exists and contents are good.");
      return;
    }
    QRLNLog("DB File Exists but contents are exmpty");
    std::filesystem::remove(path, ec);
  }
  QRLNLog("DB File Not exists at path: " + path);
  const std::string bundled = host::joinPath(host::resDirectory(), "trackingdb.sqlite");
  QRLNLog("DB File Copying From: " + bundled + " to: " + path);
  std::filesystem::create_directories(host::cachesDirectory(), ec);
  if (std::filesystem::exists(bundled, ec)) {
    std::filesystem::copy_file(bundled, path, ec);
    if (!ec) return;
    ZLOG_ERROR("Error!!!!! Not able to create tracking dabase -- %s", ec.message().c_str());
    std::filesystem::remove(path, ec);
    return;
  }
  // A bundle without the empty database: the same table made here.
  sqlite3* db = nullptr;
  const char* create =
      "create table trackingdb (session text, eventType integer, step integer, priority integer, "
      "eventKeyType01 integer, eventValue01 text, eventKeyType02 integer, eventValue02 text, timestamp text)";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
      sqlite3_exec(db, create, nullptr, nullptr, nullptr) != SQLITE_OK) {
    ZLOG_ERROR("Error!!!!! Not able to create tracking dabase -- %s",
               db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    std::filesystem::remove(path, ec);
    return;
  }
  sqlite3_close(db);
}

void CoreController::InsertEvents(const std::vector<nlohmann::json>& events) {
  TrackingPrepareOnce();
  const int count = GetCount();
  QRLNLog("Events in DB Store: " + std::to_string(count));
  if (count >= kTrackingCapacity || events.empty()) {
    QRLNLog("Events Array Count: " + std::to_string(events.size()));
    return;
  }
  TrackingDb db;
  if (!db.get()) return;
  TrackingStatement insert(
      db.get(),
      "insert into trackingdb (session, eventType, step, priority, eventKeyType01, eventValue01, "
      "eventKeyType02, eventValue02, timestamp) values (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  if (!insert.stmt) {
    QRLNLog(std::string("Failed to create insert statement '") + sqlite3_errmsg(db.get()) + "'");
    return;
  }
  int64_t lastRow = -1;
  for (const auto& record : events) {
    for (int i = 0; i < 9; ++i) {
      const std::string value = TrackingText(record, kTrackingColumns[i]);
      const bool isText = i == 0 || i == 5 || i == 7 || i == 8;
      if (isText)
        sqlite3_bind_text(insert.stmt, i + 1, value.c_str(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
      else
        sqlite3_bind_int64(insert.stmt, i + 1, host::textToLongLong(value));
    }
    if (sqlite3_step(insert.stmt) != SQLITE_DONE)
      QRLNLog(std::string("Error while inserting data '") + sqlite3_errmsg(db.get()) + "'");
    else
      lastRow = sqlite3_last_insert_rowid(db.get());
    sqlite3_reset(insert.stmt);
    sqlite3_clear_bindings(insert.stmt);
    if (lastRow > kTrackingCapacity) break;
  }
  QRLNLog("Last ROW Inserted at '" + std::to_string(lastRow) + "'");
}

int CoreController::GetCount() const {
  TrackingPrepareOnce();
  TrackingDb db;
  TrackingStatement count(db.get(), "select count(*) from trackingdb");
  if (!count.stmt || sqlite3_step(count.stmt) != SQLITE_ROW) return 0;
  return sqlite3_column_int(count.stmt, 0);
}

std::vector<nlohmann::json> CoreController::SelectEvents(int limit) const {
  TrackingPrepareOnce();
  QRLNLog("Selecting Events Count '" + std::to_string(limit) + "'");
  std::vector<nlohmann::json> events;
  TrackingDb db;
  TrackingStatement select(db.get(), kTrackingSelect);
  if (!select.stmt) return events;
  sqlite3_bind_int(select.stmt, 1, limit);
  auto text = [&](int column) {
    const unsigned char* t = sqlite3_column_text(select.stmt, column);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  while (sqlite3_step(select.stmt) == SQLITE_ROW) {
    events.push_back({{"session", text(0)},
                      {"eventType", std::to_string(sqlite3_column_int64(select.stmt, 1))},
                      {"step", std::to_string(sqlite3_column_int64(select.stmt, 2))},
                      {"eventKeyType01", std::to_string(sqlite3_column_int64(select.stmt, 4))},
                      {"eventValue01", text(5)},
                      {"eventKeyType02", std::to_string(sqlite3_column_int64(select.stmt, 6))},
                      {"eventValue02", text(7)},
                      {"timestamp", text(8)}});
  }
  return events;
}

void CoreController::DeleteEvents(int count) {
  TrackingPrepareOnce();
  TrackingDb db;
  TrackingStatement remove(
      db.get(),
      "delete from trackingdb where rowid in (select rowid from trackingdb order by priority asc, "
      "session asc, step asc, rowid asc limit ?)");
  if (!remove.stmt) return;
  sqlite3_bind_int(remove.stmt, 1, count);
  sqlite3_step(remove.stmt);
}

int GetEventBatchLimit() { return trackingValues().eventBatchLimit; }
void SetEventBatchLimit(int limit) { trackingValues().eventBatchLimit = limit; }

void SpillTrackingEvents() {
  CoreUserInfo* info = GetCoreUserInfo();
  CoreController* controller = GetCoreController();
  if (!info || !controller || !info->m_TrackingData.is_object()) return;
  std::vector<nlohmann::json> held;
  for (const auto& entry : info->m_TrackingData.items()) held.push_back(entry.value());
  controller->InsertEvents(held);
  info->m_TrackingData = nlohmann::json::object();
  info->m_EventsCounter = nlohmann::json::object();
}

std::string BuildTrackingPayload() {
  SpillTrackingEvents();
  CoreController* controller = GetCoreController();
  CoreUserInfo* info = GetCoreUserInfo();
  nlohmann::json body = {{"uid", info && info->m_QZUID ? *info->m_QZUID : std::string()},
                         {"sellId", std::to_string(info ? info->m_iAppSellId : 0)},
                         {"now_timestamp", host::formatDate(host::nowWallMs(), "yyyyMMdd_HHmmss", true)},
                         {"networkAccess", controller ? controller->networkType : std::string()},
                         {"buildId", info && info->m_AppVersion ? *info->m_AppVersion : std::string()},
                         {"hwId", std::to_string(info ? info->m_iHWID : 0)},
                         {"firmwareVer", host::systemVersion()},
                         {"sdkVer", kQRLNSdkVersion},
                         {"sdkCfg", "DL"},
                         {"carrier", controller ? controller->getCarrierName() : std::string()},
                         {"deviceId", GetQZDeviceId()},
                         {"halvexUser", IdentityModuleGetAuthToken() ? "Y" : "N"}};
  if (controller) {
    const auto events = controller->SelectEvents(GetEventBatchLimit());
    if (!events.empty()) body["events"] = events;
  }
  return body.dump();
}

void ResetTrackingStoreForTesting() { trackingValues() = TrackingValues(); }

void ResetTrackingDatabaseFlag() { trackingValues().databasePrepared = false; }
