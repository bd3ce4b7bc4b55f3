// The tracking events on their way to the tracking service: the database of events
// spilled from memory (one SQLite file per sell id in Caches), the batch that one post
// carries, and the post's body.
#include "App/TrackingStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "App/CoreController.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/CoreMain.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/LogServer.h"
#include "StoreUI/AdTracking.h"
#include "host/device/Device.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"

namespace {

// Moves tracking events from the user record in memory to SQLite rows, and from rows into posts.
// SpillTrackingEvents inserts the rows, BuildTrackingPayload selects a batch and notes its rowids
// under the post's request id, and FinishTrackingPost deletes those rows on success or merely
// releases them. RunDueTrackingPost decides when a post is due and who hears its outcome. These
// paths meet in one TrackingValues object, so a post that has a payload must end in
// FinishTrackingPost, DropUnsentTrackingPost or ReleaseTrackingPosts: until then other posts skip
// its rows.
const char* const kTrackingColumns[] = {"session",        "eventType",      "step",
                                        "priority",       "eventKeyType01", "eventValue01",
                                        "eventKeyType02", "eventValue02",   "timestamp"};

// Held in memory alone. After a restart no row counts as in flight, so rows whose post never
// finished are still in the database and can be selected again.
struct TrackingValues {
  std::string databasePath;
  // Means that preparation was tried, not that it succeeded; after a failure the operations find
  // no usable database and return empty results.
  bool databasePrepared = false;
  int eventBatchLimit = 100;
  // The rows each tracking post in flight carries, by the post's request id.
  std::map<int, std::vector<int64_t>> postsInFlight;
  // Flush ids waiting for the next post, and the posts that report to flush ids.
  std::vector<int> pendingFlushIds;
  // An entry with an empty list still matters: it says that the post reports to its own request
  // id. A post without an entry reports to nobody.
  std::map<int, std::vector<int>> reportingPosts;
};

TrackingValues& trackingValues() {
  static TrackingValues v;
  return v;
}

// One connection per operation: nothing is held open between calls.
class TrackingDb {
 public:
  // Opens without SQLITE_OPEN_CREATE, so a missing file is an error here and not a new database
  // that lacks the table.
  TrackingDb() {
    if (sqlite3_open_v2(trackingValues().databasePath.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
      QRLNLog(std::string("Error while opening Database: '") + (db_ ? sqlite3_errmsg(db_) : "out of memory") +
              "'");
      // SQLite usually hands back a handle even when the open fails, and that handle must be
      // closed too. The null left behind is what callers test.
      sqlite3_close(db_);
      db_ = nullptr;
    }
  }
  // Closing null does nothing. A connection with live statements refuses to close, so a
  // TrackingStatement has to be declared after its TrackingDb and is then destroyed first.
  ~TrackingDb() { sqlite3_close(db_); }
  TrackingDb(const TrackingDb&) = delete;
  TrackingDb& operator=(const TrackingDb&) = delete;
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Owns one prepared statement. A null connection or a failed prepare both leave stmt null, so
// callers can skip checking the connection and test stmt alone.
struct TrackingStatement {
  TrackingStatement(sqlite3* db, const char* sql) {
    if (db && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) stmt = nullptr;
  }
  ~TrackingStatement() { sqlite3_finalize(stmt); }
  TrackingStatement(const TrackingStatement&) = delete;
  TrackingStatement& operator=(const TrackingStatement&) = delete;
  sqlite3_stmt* stmt = nullptr;
};

// A missing key and a JSON null both give an empty string. The contains test must come first,
// because reading a missing key of a const json object is undefined.
std::string TrackingText(const nlohmann::json& record, const char* key) {
  return record.contains(key) && !record[key].is_null() ? host::describe(record[key]) : std::string();
}

std::string TrackingTimeZoneAbbreviation() {
  const std::time_t now = static_cast<std::time_t>(host::nowWallMs() / 1000);
  std::tm local{};
  char text[16] = {};
  // strftime returns 0 when the abbreviation does not fit in the 16 bytes, and the buffer may not
  // be used then; the result is empty in that case.
  if (!localtime_r(&now, &local) || std::strftime(text, sizeof text, "%Z", &local) == 0) return std::string();
  return text;
}

void TrackingPrepareOnce() {
  if (trackingValues().databasePrepared) return;
  // Set before CreateDB runs, so a failed attempt is not repeated by each later operation.
  // ResetTrackingDatabaseFlag allows another try.
  trackingValues().databasePrepared = true;
  if (CoreController* controller = GetCoreController()) controller->CreateDB();
}

// The columns in their order, then the rowid that identifies what a post carried.
constexpr const char* kTrackingSelect =
    "select session, eventType, step, priority, eventKeyType01, eventValue01, eventKeyType02, eventValue02, "
    "timestamp, rowid from trackingdb order by priority asc, session asc, step asc, rowid asc limit ?";

}  // namespace

// Settles the database path, then takes the first source that works: a file with content already
// there, a file from before the sell id was known, or the bundled template. With sell id 42 the
// file is 42_trackingdb.sqlite; without one it is trackingdb.sqlite.
void CoreController::CreateDB() {
  CoreUserInfo* info = GetCoreUserInfo();
  std::string name = "trackingdb.sqlite";
  // A fresh record's sell id is 0 until the first products archive: that is no sell id.
  const bool sellIdKnown = info && info->m_iAppSellId > 0;
  if (!sellIdKnown)
    ZLOG_WARN("Warning!!!!Creating DB: App Sell Id is Not Set.");
  else
    name = std::to_string(info->m_iAppSellId) + "_" + name;
  const std::string path = host::joinPath(host::cachesDirectory(), name);
  // Stored before the file is known to exist. If the steps below fail, later opens of this path
  // fail as well and the operations do nothing.
  trackingValues().databasePath = path;
  QRLNLog("Checking DB file exists at path: " + path);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    // A file of zero bytes would open as a valid SQLite database without tables, so it is removed
    // and replaced. The error test is needed because file_size returns a huge number on failure.
    if (std::filesystem::file_size(path, ec) > 0 && !ec) {
      QRLNLog("DB File Exists and contents are good.");
      return;
    }
    QRLNLog("DB File Exists but contents are exmpty");
    std::filesystem::remove(path, ec);
  }
  QRLNLog("DB File Not exists at path: " + path);
  // The rows a run wrote before the sell id was known move with the file, not left behind.
  if (sellIdKnown)
    for (const char* earlier : {"trackingdb.sqlite", "0_trackingdb.sqlite"}) {
      const std::string from = host::joinPath(host::cachesDirectory(), earlier);
      // A missing file sets ec and returns the largest value, so the size test alone would accept
      // it.
      if (std::filesystem::file_size(from, ec) > 0 && !ec) {
        // The first file that moves wins; the second name is tried when the first is absent, empty
        // or cannot be renamed.
        std::filesystem::rename(from, path, ec);
        if (!ec) return;
      }
      ec.clear();
    }
  const std::string bundled = host::joinPath(host::resDirectory(), "trackingdb.sqlite");
  QRLNLog("Testing DB Path: " + path + " File Path: " + bundled);
  QRLNLog("DB File Copying From: " + bundled + " to: " + path);
  // The copy is private to the user like every file of the home.
  const auto bytes = host::readWholeFile(bundled);
  if (bytes && host::writeFileReplacing(path, *bytes)) return;
  ZLOG_ERROR("Error!!!!! Not able to create tracking dabase -- %s",
             bytes ? "the copy could not be written" : "the bundle has no readable template");
  // Clears away what a failed write may have left, since any file with content at this path passes
  // as good on the next call.
  std::filesystem::remove(path, ec);
}

void CoreController::InsertEvents(const std::vector<nlohmann::json>& events) {
  TrackingPrepareOnce();
  const int count = GetCount();
  QRLNLog("Events in DB Store: " + std::to_string(count));
  // Besides stopping at a full table, this keeps the subtraction for room above zero; a negative
  // result would become a huge size_t.
  if (count >= kTrackingDatabaseCapacity || events.empty()) {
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
  // The capacity counts rows, not rowids: a table that is emptied as it fills keeps
  // taking whole batches.
  const size_t room = static_cast<size_t>(kTrackingDatabaseCapacity - count);
  // One transaction per spill: a commit per row costs a sync per row.
  const bool inTransaction = sqlite3_exec(db.get(), "begin", nullptr, nullptr, nullptr) == SQLITE_OK;
  int64_t lastRow = -1;
  size_t stored = 0;
  for (const auto& record : events) {
    // Room is used up by successful inserts, not by attempts. With room for 3 and 5 events that
    // all insert, three are stored and two are logged as dropped.
    if (stored >= room) break;
    for (int i = 0; i < 9; ++i) {
      // The array index is also the parameter position less one, so the order of kTrackingColumns
      // must match the column list of the insert. Session, both event values and the timestamp are
      // bound as text, the rest as integers. SQLite copies the text because value is gone before
      // the step runs.
      const std::string value = TrackingText(record, kTrackingColumns[i]);
      const bool isText = i == 0 || i == 5 || i == 7 || i == 8;
      if (isText)
        sqlite3_bind_text(insert.stmt, i + 1, value.c_str(), static_cast<int>(value.size()),
                          SQLITE_TRANSIENT);
      else
        sqlite3_bind_int64(insert.stmt, i + 1, host::textToLongLong(value));
    }
    // A row that fails is logged and skipped; the rows after it are still tried in the same
    // transaction.
    if (sqlite3_step(insert.stmt) != SQLITE_DONE) {
      QRLNLog(std::string("Error while inserting data '") + sqlite3_errmsg(db.get()) + "'");
    } else {
      lastRow = sqlite3_last_insert_rowid(db.get());
      ++stored;
    }
    // SQLite rejects new bindings on a statement that has been stepped and not reset, so without
    // this the next record could not be bound.
    sqlite3_reset(insert.stmt);
    sqlite3_clear_bindings(insert.stmt);
  }
  // If begin failed, each insert has already committed by itself and there is nothing to commit.
  // If the commit fails, the rollback discards the whole batch, hence no last row.
  if (inTransaction && sqlite3_exec(db.get(), "commit", nullptr, nullptr, nullptr) != SQLITE_OK) {
    QRLNLog(std::string("Error while inserting data '") + sqlite3_errmsg(db.get()) + "'");
    sqlite3_exec(db.get(), "rollback", nullptr, nullptr, nullptr);
    lastRow = -1;
  }
  if (stored < events.size())
    QRLNLog("Events dropped, the store is full: " + std::to_string(events.size() - stored));
  QRLNLog("Last ROW Inserted at '" + std::to_string(lastRow) + "'");
}

// Counts the rows in flight too; GetUnsentTrackingEventCount takes them off. A database that
// cannot be opened or read counts as 0.
int CoreController::GetCount() const {
  TrackingPrepareOnce();
  TrackingDb db;
  TrackingStatement count(db.get(), "select count(*) from trackingdb");
  if (!count.stmt || sqlite3_step(count.stmt) != SQLITE_ROW) return 0;
  return sqlite3_column_int(count.stmt, 0);
}

// Skips nothing, so rows that a post in flight carries are returned as well.
std::vector<nlohmann::json> CoreController::SelectEvents(int limit) const {
  return SelectEvents(limit, {}, nullptr);
}

// Returns up to limit events in sending order, leaving out the rowids in skip. When rowids is
// given, the rowid of each returned event is appended in the same order, so the caller can later
// delete exactly these rows.
std::vector<nlohmann::json> CoreController::SelectEvents(int limit, const std::set<int64_t>& skip,
                                                         std::vector<int64_t>* rowids) const {
  TrackingPrepareOnce();
  QRLNLog("Selecting Events Count '" + std::to_string(limit) + "'");
  std::vector<nlohmann::json> events;
  // SQLite reads a negative limit as no limit, so such values must not reach the statement.
  if (limit <= 0) return events;
  TrackingDb db;
  TrackingStatement select(db.get(), kTrackingSelect);
  if (!select.stmt) return events;
  // Rows to skip come first in select order at most; asking for that many more keeps
  // one statement.
  sqlite3_bind_int64(select.stmt, 1, static_cast<int64_t>(limit) + static_cast<int64_t>(skip.size()));
  // A NULL column yields a null pointer, which std::string must not be built from. The text is
  // copied because SQLite's buffer lasts only until the next step.
  auto text = [&](int column) {
    const unsigned char* t = sqlite3_column_text(select.stmt, column);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  // Skipped rows do not count towards the limit. With limit 100 and 30 rows to skip the statement
  // may return 130 rows: if all 30 come first, 100 are still left, and if none appear the loop
  // stops at 100.
  while (static_cast<int>(events.size()) < limit && sqlite3_step(select.stmt) == SQLITE_ROW) {
    const int64_t rowid = sqlite3_column_int64(select.stmt, 9);
    if (skip.count(rowid)) continue;
    if (rowids) rowids->push_back(rowid);
    // Priority decides the order but is not part of the record. Integer columns leave as decimal
    // strings.
    events.push_back({{"session", text(0)},
                      {"eventType", std::to_string(sqlite3_column_int64(select.stmt, 1))},
                      {"step", std::to_string(sqlite3_column_int64(select.stmt, 2))},
                      {"eventKeyType01", std::to_string(sqlite3_column_int64(select.stmt, 4))},
                      {"eventValue01", text(5)},
                      {"eventKeyType02", std::to_string(sqlite3_column_int64(select.stmt, 6))},
                      {"eventValue02", text(7)},
                      {"timestamp", text(8)}});
  }
  QRLNLog("Selected Events Count '" + std::to_string(events.size()) + "'");
  return events;
}

// Deletes by position, so the order by clause must stay the same as in kTrackingSelect. Rows
// inserted since a selection can move ahead of the selected ones, which is why a finished post
// uses DeleteEventRows instead. A negative count would mean no limit.
void CoreController::DeleteEvents(int count) {
  TrackingPrepareOnce();
  TrackingDb db;
  TrackingStatement remove(
      db.get(),
      "delete from trackingdb where rowid in (select rowid from trackingdb order by priority asc, "
      "session asc, step asc, rowid asc limit ?)");
  if (!remove.stmt) return;
  sqlite3_bind_int(remove.stmt, 1, count);
  if (sqlite3_step(remove.stmt) == SQLITE_DONE)
    QRLNLog("'" + std::to_string(sqlite3_changes(db.get())) + "' events deleted");
  else
    QRLNLog(std::string("Error while deleting data '") + sqlite3_errmsg(db.get()) + "'");
}

// Deletes exactly the rows a post carried, whatever was inserted meanwhile. A rowid that is
// already gone is no error and adds 0 to the count.
void CoreController::DeleteEventRows(const std::vector<int64_t>& rowids) {
  if (rowids.empty()) return;
  TrackingPrepareOnce();
  TrackingDb db;
  TrackingStatement remove(db.get(), "delete from trackingdb where rowid = ?");
  if (!remove.stmt) return;
  const bool inTransaction = sqlite3_exec(db.get(), "begin", nullptr, nullptr, nullptr) == SQLITE_OK;
  int deleted = 0;
  for (int64_t rowid : rowids) {
    sqlite3_bind_int64(remove.stmt, 1, rowid);
    if (sqlite3_step(remove.stmt) == SQLITE_DONE)
      deleted += sqlite3_changes(db.get());
    else
      QRLNLog(std::string("Error while deleting data '") + sqlite3_errmsg(db.get()) + "'");
    sqlite3_reset(remove.stmt);
  }
  if (inTransaction) sqlite3_exec(db.get(), "commit", nullptr, nullptr, nullptr);
  QRLNLog("'" + std::to_string(deleted) + "' events deleted");
}

void CoreController::RemoveDisabledEvents() {
  // With no database prepared in this run there is nothing to clean, and the call does not create
  // one.
  if (!trackingValues().databasePrepared) return;
  TrackingDb db;
  if (!db.get()) return;
  std::vector<int64_t> types;
  {
    TrackingStatement select(db.get(), kTrackingSelect);
    if (!select.stmt) return;
    sqlite3_bind_int(select.stmt, 1, 1000);
    while (sqlite3_step(select.stmt) == SQLITE_ROW) {
      const int64_t type = sqlite3_column_int64(select.stmt, 1);
      // Each disabled type is listed once and so costs one delete. Rows of types 7, 7 and 9 with 7
      // disabled give a list holding just 7.
      if (!IsTrackingEventEnabled(static_cast<int>(type)) &&
          std::find(types.begin(), types.end(), type) == types.end())
        types.push_back(type);
    }
  }
  if (types.empty()) return;
  QRLNLog("Removing " + std::to_string(types.size()) + " Disabled Events");
  for (int64_t type : types) {
    // Removes the type's rows throughout the table, including those past the 1000 that were looked
    // at.
    TrackingStatement remove(db.get(), "delete from trackingdb where eventType=?");
    if (!remove.stmt) {
      QRLNLog("Remove Disabled Events : Unable to prepare statement.");
      return;
    }
    sqlite3_bind_int64(remove.stmt, 1, type);
    if (sqlite3_step(remove.stmt) != SQLITE_DONE) {
      QRLNLog("Remove Disabled Events : Unable to execute statement.");
      return;
    }
  }
}

int GetEventBatchLimit() { return trackingValues().eventBatchLimit; }
void SetEventBatchLimit(int limit) { trackingValues().eventBatchLimit = limit; }

// Hands the events held in memory to the database, then empties both the events and their counters
// together so the two stay in step. With nothing held the database is not touched.
void SpillTrackingEvents() {
  CoreUserInfo* info = GetCoreUserInfo();
  CoreController* controller = GetCoreController();
  if (!info || !controller || !info->m_TrackingData.is_object()) return;
  std::vector<nlohmann::json> held;
  for (const auto& entry : info->m_TrackingData.items()) held.push_back(entry.value());
  if (!held.empty()) controller->InsertEvents(held);
  info->m_TrackingData = nlohmann::json::object();
  info->m_EventsCounter = nlohmann::json::object();
}

int GetUnsentTrackingEventCount() {
  CoreController* controller = GetCoreController();
  if (!controller) return 0;
  size_t inFlight = 0;
  for (const auto& [id, rows] : trackingValues().postsInFlight) inFlight += rows.size();
  // Rows in flight may have been deleted meanwhile, for example by RemoveDisabledEvents, so the
  // difference can fall below zero. 250 rows with 100 in flight give 150; 5 rows with 7 in flight
  // give 0.
  return std::max(0, controller->GetCount() - static_cast<int>(inFlight));
}

// Spills first, so events still in memory can join this post. Calling it again with the same
// request id builds a new batch that replaces the noted one. Without events the body is still
// complete but has no events key.
std::string BuildTrackingPayload(int requestId) {
  SpillTrackingEvents();
  CoreController* controller = GetCoreController();
  CoreUserInfo* info = GetCoreUserInfo();
  nlohmann::json body = {
      {"uid", info && info->m_QZUID ? *info->m_QZUID : std::string()},
      {"sellId", std::to_string(info ? info->m_iAppSellId : 0)},
      {"now_timestamp", FormatTrackingTimestamp(std::nullopt)},
      {"timezone", TrackingTimeZoneAbbreviation()},
      {"networkAccess", controller ? controller->networkType : std::string()},
      {"buildId", info && info->m_AppVersion ? *info->m_AppVersion : std::string()},
      {"hwId", std::to_string(info ? info->m_iHWID : 0)},
      {"firmwareVer", host::systemVersion()},
      {"sdkVer", kQRLNSdkVersion},
      {"sdkCfg", "DL"},
      {"carrier", controller ? controller->getCarrierName() : std::string()},
      {"deviceId", GetQZDeviceId()},
      {"halvexUser", IdentityModuleGetAuthToken() && !IdentityModuleGetAuthToken()->empty() ? "Y" : "N"}};
  if (info && info->m_AgeGateDateOfBirthYearMonth) body["ageGateDob"] = *info->m_AgeGateDateOfBirthYearMonth;
  if (controller) {
    // Rows another post carries are never sent twice.
    TrackingValues& v = trackingValues();
    // The post's own earlier rows are not put in this set, so a repeated build for the same id can
    // carry them again.
    std::set<int64_t> carried;
    for (const auto& [id, rows] : v.postsInFlight)
      if (id != requestId) carried.insert(rows.begin(), rows.end());
    std::vector<int64_t> rowids;
    const auto events = controller->SelectEvents(GetEventBatchLimit(), carried, &rowids);
    // Must hold the rowids of exactly the events in the body, since FinishTrackingPost deletes by
    // this list.
    v.postsInFlight[requestId] = std::move(rowids);
    if (!events.empty()) {
      body["events"] = events;
      // The limit becomes the size of this batch: with limit 100 and 40 events found it is 40
      // afterwards, until an unforced run of RunDueTrackingPost sets it again.
      SetEventBatchLimit(static_cast<int>(events.size()));
    }
  }
  return body.dump();
}

// The id waits until a run of RunDueTrackingPost that reports takes it; it is freed once it has
// been answered.
void AddTrackingFlushId(int requestId) { trackingValues().pendingFlushIds.push_back(requestId); }

namespace {

// The flushes that waited for a post hear its outcome; their ids are free afterwards.
void TrackingAnswerFlushes(const std::vector<int>& flushIds, int event, const CoreEventData& data) {
  for (int id : flushIds) {
    SendEventToListener(event, id, data);
    FreeRequestId(id);
  }
}

}  // namespace

// Does nothing until a post is forced, the start delay has passed or the interval has passed. A
// due run resets the triggers even when no post goes out, then queues state 1 if there are unsent
// rows and free space.
void RunDueTrackingPost() {
  CoreController* controller = GetCoreController();
  if (!controller) return;
  CoreController& c = *controller;
  TrackingValues& v = trackingValues();
  const int64_t now = host::nowWallMs();
  const int64_t lastPost = GetLastEventsPostTime();
  // 0 reads as unset: the defaults apply; -1 turns the delay or the interval off.
  const double startDelay = c.dEventsSendStartTime == 0 ? 60.0 : c.dEventsSendStartTime;
  const double interval = c.dTimeIntervalForEventsSending == 0 ? 600.0 : c.dTimeIntervalForEventsSending;
  // Times are in milliseconds, settings in seconds: the default delay of 60 needs more than 60000
  // ms since startDate, the default interval of 600 more than 600000 ms since the last post. A
  // last post time of 0 keeps the interval from firing.
  const bool due =
      c.bForcePostEventsData ||
      (startDelay > 0 && now - c.startDate > static_cast<int64_t>(startDelay * 1000)) ||
      (interval != -1.0 && lastPost != 0 && now - lastPost > static_cast<int64_t>(interval * 1000));
  if (!due) return;
  // Both flags are read before they are cleared further down; the rest of the run depends on these
  // copies.
  const bool forced = c.bForcePostEventsData;
  const bool report = IsForcedEventPost();
  // Comes before the count below, so events still in memory count as unsent.
  SpillTrackingEvents();
  // A forced post keeps the limit already in place.
  if (!forced) SetEventBatchLimit(c.networkType == "W" || c.networkType == "G" ? 200 : 100);
  c.bForcePostEventsData = false;
  // The start delay triggers one run; from then on the interval or a forced post has to.
  c.dEventsSendStartTime = -1.0;
  SetLastEventsPostTime(now);
  std::vector<int> flushIds;
  // Taking the ids out of the shared list means that ids added later wait for another post. In a
  // run that does not report they stay pending.
  if (report) flushIds.swap(v.pendingFlushIds);
  const int unsent = GetUnsentTrackingEventCount();
  if (unsent >= 1 && c.mFreeSpace != 0) {
    const int postId = c.getNextRequestId();
    // Registered before the state is queued, so the post's outcome finds its entry. It is made
    // even when no flush id waits, which makes the post's own id the one that hears.
    if (report) v.reportingPosts[postId] = std::move(flushIds);
    c.addState(1, postId);
  } else if (report) {
    // No post goes out: with nothing left to send everything was sent; without free
    // space the events wait.
    if (unsent == 0)
      TrackingAnswerFlushes(flushIds, Event_PostEventsDone, nullptr);
    else
      TrackingAnswerFlushes(flushIds, Event_PostEventsError, "-8888");
  }
  SetForcedEventPost(false);
  // Checked in every due run, whether or not a tracking post went out, and queued under a request
  // id of its own.
  if (AdTracking::hasInstance() && AdTracking::sharedInstance().areThereEventsToPost())
    c.addState(80, c.getNextRequestId());
}

// Ends a post. Event_PostEventsDone deletes its rows; any other event leaves them in the database,
// free for the next post. An unknown request id changes nothing, and a post that does not report
// ends silently.
void FinishTrackingPost(int requestId, int event, const CoreEventData& data) {
  TrackingValues& v = trackingValues();
  auto carried = v.postsInFlight.find(requestId);
  if (carried != v.postsInFlight.end()) {
    if (event == Event_PostEventsDone)
      if (CoreController* controller = GetCoreController()) controller->DeleteEventRows(carried->second);
    v.postsInFlight.erase(carried);
  }
  auto reporting = v.reportingPosts.find(requestId);
  if (reporting == v.reportingPosts.end()) return;
  // The list is moved out and its entry erased before anyone is told, so a listener that calls
  // back into this code finds the post already finished.
  std::vector<int> flushIds = std::move(reporting->second);
  v.reportingPosts.erase(reporting);
  if (flushIds.empty())
    SendEventToListener(event, requestId, data);
  else
    TrackingAnswerFlushes(flushIds, event, data);
}

// For a post that was given up: its rows stay in the database and become selectable again, and the
// flushes that waited for it hear event without data.
void DropUnsentTrackingPost(int requestId, int event) {
  TrackingValues& v = trackingValues();
  v.postsInFlight.erase(requestId);
  auto reporting = v.reportingPosts.find(requestId);
  if (reporting == v.reportingPosts.end()) return;
  std::vector<int> flushIds = std::move(reporting->second);
  v.reportingPosts.erase(reporting);
  // The post's own id hears event from whoever dropped it.
  TrackingAnswerFlushes(flushIds, event, nullptr);
}

// Lets go of all posts in flight without answering anyone. Their rows can be selected again and
// their flush ids wait for the next post. If post 11 held flushes 3 and 4, both become pending
// again; a reporting post with no flush ids still forces a new post.
void ReleaseTrackingPosts() {
  TrackingValues& v = trackingValues();
  v.postsInFlight.clear();
  bool report = false;
  for (auto& [id, flushIds] : v.reportingPosts) {
    report = true;
    v.pendingFlushIds.insert(v.pendingFlushIds.end(), flushIds.begin(), flushIds.end());
  }
  v.reportingPosts.clear();
  if (report) {
    // Both flags are needed: bForcePostEventsData makes the next run due at once, and the forced
    // flag makes that run take the pending flush ids.
    SetForcedEventPost(true);
    if (CoreController* controller = GetCoreController()) controller->bForcePostEventsData = true;
  }
}

bool IsTrackingDatabasePrepared() { return trackingValues().databasePrepared; }
const std::string& GetTrackingDatabasePath() { return trackingValues().databasePath; }

// Resets the state in memory, including the path and the posts in flight; the database file stays
// on disk.
void ResetTrackingStoreForTesting() {
  trackingValues() = TrackingValues();
  ResetTrackingRecorderForTesting();
}

// The next operation that prepares the database runs CreateDB again and so picks the path for the
// sell id known by then. Posts in flight keep their rowids, which a moved file preserves.
void ResetTrackingDatabaseFlag() { trackingValues().databasePrepared = false; }
