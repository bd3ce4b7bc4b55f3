#pragma once
// Starts a workflow under a new request id from the core, with its success and error
// events, and returns the id (-1 without a core to give ids).
#include <memory>
#include <utility>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreController.h"
#include "App/CoreMain.h"

template <typename Workflow, typename... Args>
int StartWorkflowUnderNewId(int successEvent, int errorEvent, Args&&... args) {
  CoreController* controller = GetCoreController();
  if (!controller) return -1;
  const int id = controller->getNextRequestId();
  auto workflow = std::make_shared<Workflow>(std::forward<Args>(args)...);
  workflow->initOriginalRequestId(id, successEvent, errorEvent);
  ChainedRequestManager::getInstance().addChainedRequest(workflow);
  return id;
}
