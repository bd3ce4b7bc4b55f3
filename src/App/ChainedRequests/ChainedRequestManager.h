#pragma once
// The one workflow manager: keeps the workflows, passes them responses, and on its
// 0.15 s passes delivers the completion of every workflow that is done.
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "host/foundation/RunLoop.h"

class ChainedRequest;

class ChainedRequestManager {
 public:
  static ChainedRequestManager& getInstance();
  static bool hasInstance();
  // Drops the manager with every workflow in it; no events are sent for them.
  static void destroyInstance();

  ~ChainedRequestManager();

  void addChainedRequest(std::shared_ptr<ChainedRequest> request);
  bool isChainedRequestWaitingforResponseFromRequestId(int requestId, int event) const;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data);
  bool hasCompletedChainedRequests() const;
  void sendCompletedChainedRequestEvents();
  // Ends every workflow without its completion event.
  void cancelAllChainedRequests();
  // Ends the workflow answering for requestId; answers whether there was one.
  bool cancelChainedRequest(int requestId);
  size_t count() const { return requests_.size(); }

 private:
  ChainedRequestManager() = default;
  void armPass();
  void pass();

  std::vector<std::shared_ptr<ChainedRequest>> requests_;
  host::RunLoop* passLoop_ = nullptr;
  host::RunLoop::PerformId passId_ = 0;
};
