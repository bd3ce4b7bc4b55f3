#include "App/ChainedRequests/ChainedRequestManager.h"

#include <chrono>

#include "App/ChainedRequests/CRDelayedCompleteEvent.h"
#include "App/ChainedRequests/ChainedRequest.h"
#include "App/CoreController.h"
#include "App/CoreEvents.h"

// Defined with the request queue.
bool IsHWIdMissing();
bool IsHWIdFailureRecent();

namespace {
std::unique_ptr<ChainedRequestManager>& managerSlot() {
  static std::unique_ptr<ChainedRequestManager> slot;
  return slot;
}
constexpr auto kManagerPass = std::chrono::milliseconds(150);
}  // namespace

ChainedRequestManager& ChainedRequestManager::getInstance() {
  auto& slot = managerSlot();
  if (!slot) slot.reset(new ChainedRequestManager());
  return *slot;
}

bool ChainedRequestManager::hasInstance() { return managerSlot() != nullptr; }

void ChainedRequestManager::destroyInstance() { managerSlot().reset(); }

ChainedRequestManager::~ChainedRequestManager() {
  if (passId_ && passLoop_ == &host::RunLoop::main()) passLoop_->cancelPerform(passId_);
}

void ChainedRequestManager::addChainedRequest(std::shared_ptr<ChainedRequest> request) {
  if (!request) return;
  if (IsHWIdMissing() && IsHWIdFailureRecent()) {
    auto stand = std::make_shared<CRDelayedCompleteEvent>(nullptr);
    stand->initOriginalRequestId(request->getOriginalRequestId(), Event_ServerUnavailable,
                                 Event_ServerUnavailable);
    stand->removeRequestIdOnFinish(true);
    request = stand;
  }
  requests_.push_back(std::move(request));
  armPass();
}

void ChainedRequestManager::armPass() {
  host::RunLoop& loop = host::RunLoop::main();
  if (passId_ && passLoop_ == &loop) return;
  passLoop_ = &loop;
  passId_ = loop.performAfterDelay(kManagerPass, [] {
    if (!hasInstance()) return;
    ChainedRequestManager& m = getInstance();
    m.passId_ = 0;
    m.pass();
  });
}

void ChainedRequestManager::pass() {
  for (size_t i = 0; i < requests_.size(); ++i) {
    auto keep = requests_[i];
    if (!keep->isComplete()) keep->step();
  }
  while (hasCompletedChainedRequests()) sendCompletedChainedRequestEvents();
  if (!requests_.empty()) armPass();
}

bool ChainedRequestManager::isChainedRequestWaitingforResponseFromRequestId(int requestId, int event) const {
  for (const auto& r : requests_)
    if (!r->isComplete() && r->isWaitingForResponseFromRequestId(requestId, event)) return true;
  return false;
}

void ChainedRequestManager::handleResponseFromRequestId(int requestId, int event,
                                                        const nlohmann::json& data) {
  auto snapshot = requests_;
  for (const auto& r : snapshot)
    if (!r->isComplete() && r->isWaitingForResponseFromRequestId(requestId, event))
      r->handleResponse(requestId, event, data);
}

bool ChainedRequestManager::hasCompletedChainedRequests() const {
  for (const auto& r : requests_)
    if (r->isComplete()) return true;
  return false;
}

void ChainedRequestManager::sendCompletedChainedRequestEvents() {
  std::vector<std::shared_ptr<ChainedRequest>> done;
  for (auto it = requests_.begin(); it != requests_.end();) {
    if ((*it)->isComplete()) {
      done.push_back(*it);
      it = requests_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& r : done) r->sendCompleteEvent();
}

void ChainedRequestManager::cancelAllChainedRequests() {
  auto all = std::move(requests_);
  requests_.clear();
  for (auto& r : all) r->cancel();
}

bool ChainedRequestManager::cancelChainedRequest(int requestId) {
  for (auto it = requests_.begin(); it != requests_.end(); ++it) {
    if ((*it)->getOriginalRequestId() != requestId) continue;
    auto r = *it;
    requests_.erase(it);
    r->cancel();
    return true;
  }
  return false;
}
