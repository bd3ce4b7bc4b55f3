/*
 * Holds results in arrival order and hands them to the event handler in one of three ways: the
 * friend list came, its request failed, or a deadline passed. A single timer serves the whole
 * list, set for the earliest deadline. Each path takes its entries out of the pending list before
 * replay runs, because the handler may add new ones meanwhile.
 */
#include "online/social/FriendListDependentRequestMgr.h"

#include <algorithm>
#include <chrono>

#include "host/foundation/Clock.h"

namespace {
std::unique_ptr<FriendListDependentRequestMgr>& friendListMgr() {
  static std::unique_ptr<FriendListDependentRequestMgr> instance;
  return instance;
}

// In nanoseconds: 60.0 s becomes 60,000,000,000.
int64_t FriendListWaitNs() {
  return static_cast<int64_t>(FriendListDependentRequestMgr::kMaxWaitSeconds * 1e9);
}
}  // namespace

FriendListDependentRequestMgr& FriendListDependentRequestMgr::getInstance() {
  if (!friendListMgr()) friendListMgr().reset(new FriendListDependentRequestMgr());
  return *friendListMgr();
}

bool FriendListDependentRequestMgr::hasInstance() { return friendListMgr() != nullptr; }

void FriendListDependentRequestMgr::destroyInstance() { friendListMgr().reset(); }

FriendListDependentRequestMgr::~FriendListDependentRequestMgr() {
  // The timer's callback captures this object, so it must not outlive it.
  if (m_Timer) m_Timer->invalidate();
}

void FriendListDependentRequestMgr::addDependentRequestWithEventId(int successEvent, int errorEvent, int requestId,
                                                                   const nlohmann::json& result) {
  m_PendingRequests.push_back(
      {successEvent, errorEvent, requestId, result, host::clock().nowNs() + FriendListWaitNs()});
  // A running timer is left alone, since the wait is the same for all entries and older ones fall
  // due first. With entries added at 0 s and 10 s, it fires at 60 s, replays the first and is set
  // again for the second.
  if (!m_Timer) armTimer();
}

void FriendListDependentRequestMgr::friendListUpdated() {
  std::vector<Entry> taken;
  taken.swap(m_PendingRequests);
  replay(std::move(taken), true);
}

void FriendListDependentRequestMgr::friendListUpdateError() {
  std::vector<Entry> taken;
  taken.swap(m_PendingRequests);
  replay(std::move(taken), false);
}

void FriendListDependentRequestMgr::replay(std::vector<Entry> entries, bool success) {
  // The callers take the list out first: the handler may add entries while the walk runs.
  if (m_PendingRequests.empty() && m_Timer) {
    m_Timer->invalidate();
    m_Timer.reset();
  }
  if (entries.empty()) return;
  // A copy, so a handler that calls setEventHandler does not destroy the function being run.
  const EventHandler handler = m_EventHandler;
  // A counter, not a flag: a replay started from inside the handler must not end the outer one's
  // state.
  ++m_Replaying;
  for (const Entry& e : entries)
    if (handler) handler(success ? e.successEventId : e.errorEventId, e.requestId, e.resultDictionary, false);
  --m_Replaying;
  if (!m_PendingRequests.empty() && !m_Timer) armTimer();
}

void FriendListDependentRequestMgr::armTimer() {
  if (m_PendingRequests.empty()) return;
  int64_t first = m_PendingRequests.front().deadlineNs;
  for (const Entry& e : m_PendingRequests) first = std::min(first, e.deadlineNs);
  // A deadline already past gives a wait of 0, not a negative one.
  const int64_t wait = std::max<int64_t>(0, first - host::clock().nowNs());
  m_Timer = host::RunLoop::main().scheduleTimer(host::Duration(wait), false, [this](host::Timer&) {
    // Cleared first, so the tests for a missing timer further on can arm the next one.
    m_Timer.reset();
    timerExpired();
  });
}

void FriendListDependentRequestMgr::timerExpired() {
  const int64_t now = host::clock().nowNs();
  std::vector<Entry> expired;
  std::vector<Entry> waiting;
  for (Entry& e : m_PendingRequests) (e.deadlineNs <= now ? expired : waiting).push_back(std::move(e));
  m_PendingRequests = std::move(waiting);
  replay(std::move(expired), false);
  // Needed when nothing had expired: replay then returns before its own re-arming.
  if (!m_PendingRequests.empty() && !m_Timer) armTimer();
}
