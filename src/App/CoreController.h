#pragma once
// The request controller of the online layer: request ids, the request queue and its
// rewriting, the scheduler timer, and the small encodings and device identifiers the
// rest of the layer builds on. One instance, made by CheckMTXController.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/foundation/RunLoop.h"

class CoreNetwork;

class CoreController {
 public:
  using Record = nlohmann::json;

  CoreController() = default;
  ~CoreController();
  CoreController(const CoreController&) = delete;
  CoreController& operator=(const CoreController&) = delete;

  // Start-up and the scheduler timer.
  void Start();
  void StartTimer() { StartMTXTimer(); }
  void StartMTXTimer();
  void StopMTXTimer();
  // One scheduler tick (the timer's action).
  void Run();
  std::string getCarrierName();

  // Request ids.
  int getNextRequestId();

  // Queueing.
  void addState(int state, int requestId) { addState(state, requestId, nullptr); }
  void addState(int state, int requestId, const nlohmann::json* parameters);
  void addRequestWithDictionary(Record record);
  // Queues a director request under the caller's id, for the caller's record built next.
  void injectDirectorRequest(int requestId, const std::string& stateName, const nlohmann::json* parameters);
  // After a director lookup was cancelled, the records queued behind it still wait for the
  // hardware id. The head that needs it gets what a new request would get: a fresh director
  // request in front of it, or event 57 within a minute of a failed lookup. True when the
  // head was held back so (nothing is sent this tick).
  bool holdHeadForHWId();

  // Queue queries (plug-in module records never count).
  bool isUIDReqInQ() const;
  bool isHWIDReqInQ() const;
  bool isGetQZDeviceIdInQ() const;

  // Removals.
  void removeRequestsUsingUIDWithEvent(int event);
  void removeRequestsUsingQZDIDWithEvent(int event);
  void removeHWIDReqInQ();
  void removeRequestFromQ(int requestId);
  void removeAllPendingRequestsWithEvent(int event);
  void removeAllPendingRequests();

  // Placeholder rewriting.
  void replaceHWIdInPendingRequests();
  void replaceQZUIdInPendingRequests();
  void replaceAppSellIdInPendingRequests();
  void replaceQZDIDInPendingRequests();
  void replaceServerURLInPendingRequests(const std::string& oldBase, const std::string& newBase,
                                         const std::string& modulePath);
  void replacePostParameterInRequest(Record& record, const std::vector<std::string>& candidates,
                                     const std::string& replacement);

  // Pausing and priorities.
  void pausePendingRequests() { bRequestInPending = true; }
  void unpausePendingRequests() { bRequestInPending = false; }
  bool isPendingRequestsPaused() const { return bRequestInPending; }
  void setRequestPriority(int priority, int requestId);
  void prioritySortRequestQueue();
  void printRequestQPriorities() const;

  // Calls that need the server-issued device id first.
  bool isAppStartServerRefreshInProgress() const;
  bool isRequestSubRequestOfAppStart(const Record& record) const;
  int getPredecessorStateForDependentCall(const Record& record) const;
  bool missingPredecessorDataForDependentCall(const Record& record) const;
  void makePredecessorCallForDependentCall(const Record& record);

  // Encodings.
  std::string base64DataFromString(const std::optional<std::string>& text) const;
  std::string stringURLEncode(const std::string& text) const;
  std::string stringURLEncode(const std::string& text, const std::optional<std::string>& ignoreChars) const;
  void stringURLEncode(std::string& text, const std::optional<std::string>& ignoreChars, char charToReplace,
                       const std::string& replaceWith) const;
  std::string stringURLDecode(const std::string& text) const;
  // Whether the bundle declares the "qz" schemes of both ids. A missing scheme is a
  // configuration error: it stops a debug build; other builds log it and answer false.
  bool checkURLSchemes(int productId, int sellId) const;
  std::string encryptData(const std::string& text) const;

  // The tracking-event store: spilled events wait here for their post.
  void CreateDB();
  void InsertEvents(const std::vector<Record>& events);
  int GetCount() const;
  std::vector<Record> SelectEvents(int limit) const;
  // The first limit events in select order whose rows are not in skip, with their rowids.
  std::vector<Record> SelectEvents(int limit, const std::set<int64_t>& skip,
                                   std::vector<int64_t>* rowids) const;
  // Drops the first count events in the order SelectEvents gives them.
  void DeleteEvents(int count);
  // Drops exactly these rows.
  void DeleteEventRows(const std::vector<int64_t>& rowids);
  // Drops the events of the types that tracking now refuses.
  void RemoveDisabledEvents();

  // Device identifiers.
  std::string getMACAddress(bool hash) const;
  std::string getRandomDeviceId();
  void setDeviceId() {}
  std::optional<std::string> getCachedQZDeviceId() const;
  void storeQZDeviceId(const std::optional<std::string>& deviceId);
  void removeCachedQZDeviceId();

  // Fields (see the accessors of the platform class: all public, as its properties were).
  int iCurrState = 0;
  int iReturnState = 0;
  bool bRequestInPending = false;
  bool bResponseInPending = false;
  uint32_t iNextRequestId = 0;
  // Tracking: 0 reads as unset (60 s start delay, 600 s interval, 100 events held);
  // -1 turns the start delay or the interval off.
  double dTimeIntervalForEventsSending = 0;
  double dMaxEventsCache = 0;
  double dEventsSendStartTime = 0;
  int iTotalRestoredItems = 0;
  std::vector<Record> requestsQ;
  std::vector<Record> responseQ;
  std::map<std::string, std::string> networkRequests;
  std::map<std::string, std::shared_ptr<CoreNetwork>> networkObjsDict;
  bool bForcePostEventsData = false;
  int64_t requestStartTime = 0;  // wall ms
  bool bReceivedResponse = true;
  bool bProcessStarted = false;
  host::TimerRef processTimer;
  uint64_t mFreeSpace = 0;
  int64_t mSessionStartedTime = 0;  // wall ms
  std::optional<std::string> mMACAddress;
  std::optional<std::string> mUDIDString;
  std::optional<std::string> mRandomDeviceId;
  std::optional<std::string> mQZDeviceId;

  // Values Start records for tracking.
  std::string networkType;
  int64_t startDate = 0;  // wall ms
  bool trackingDatabaseCreated = false;

 private:
  // Walks the queue from the tail: each matching record is removed, its event posted and
  // its id freed.
  void removeMatchingWithEvent(int event, bool deviceIdVariant,
                               const std::function<bool(const Record&)>& matches);
};

// Helpers on request records.
int RecordInt(const nlohmann::json& record, const char* key);
bool IsModuleRecord(const nlohmann::json& record);

// The platform's escaping of URL text: characters that may not appear in a URL, "%" and
// every non-ASCII byte become %XX (upper-case digits) of their UTF-8 bytes.
std::string PercentEscapeURLText(const std::string& text);
// Percent-escapes every byte but letters, digits and "-._~" (the reserved characters of
// a URL among them), for values placed inside a link's query.
std::string PercentEscapeAll(const std::string& text);
