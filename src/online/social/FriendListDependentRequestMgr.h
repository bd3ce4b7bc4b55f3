#pragma once
// Results that mark users as friends wait here while the cached friend list is stale;
// the next friend-id result replays them through the module's handler: under their done
// event when the ids arrived, under their error event when the request failed. An entry
// that sees no friend-id result within kMaxWaitSeconds (its request was lost) is replayed
// with its error event, so every held result reaches its caller exactly once.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "host/foundation/RunLoop.h"

class FriendListDependentRequestMgr {
 public:
  using EventHandler = std::function<void(int event, int requestId, const nlohmann::json& result, bool postLater)>;
  // Above the core's 40 s request time-out, so a live friend-id request always answers first.
  static constexpr double kMaxWaitSeconds = 60.0;

  static FriendListDependentRequestMgr& getInstance();
  static bool hasInstance();
  static void destroyInstance();
  ~FriendListDependentRequestMgr();

  void setEventHandler(EventHandler handler) { m_EventHandler = std::move(handler); }
  void addDependentRequestWithEventId(int successEvent, int errorEvent, int requestId, const nlohmann::json& result);
  void friendListUpdated();
  void friendListUpdateError();
  // True while entries are being replayed: the handler then posts instead of holding.
  bool isReplaying() const { return m_Replaying > 0; }
  size_t count() const { return m_PendingRequests.size(); }

 private:
  struct Entry {
    int successEventId;
    int errorEventId;
    int requestId;
    nlohmann::json resultDictionary;
    int64_t deadlineNs;
  };
  FriendListDependentRequestMgr() = default;
  void replay(std::vector<Entry> entries, bool success);
  void armTimer();
  void timerExpired();

  std::vector<Entry> m_PendingRequests;
  EventHandler m_EventHandler;
  int m_Replaying = 0;
  host::TimerRef m_Timer;
};
