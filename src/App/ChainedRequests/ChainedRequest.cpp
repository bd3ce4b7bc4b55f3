/*
 * Holds the common parts of a workflow: its request id with the creator's two events, delivery
 * under that id, and its release at the end.
 */
#include "App/ChainedRequests/ChainedRequest.h"

#include "App/CoreEvents.h"

void ChainedRequest::initOriginalRequestId(int requestId, int successEvent, int errorEvent) {
  m_OriginalRequestId = requestId;
  m_OriginalSuccessEvent = successEvent;
  m_OriginalErrorEvent = errorEvent;
}

void ChainedRequest::finishChainedRequest() {
  // Workflows call this after dispatching, since delivery still needs the id. An unset id is -101
  // and is not freed.
  if (m_RemoveRequestIdOnFinish && m_OriginalRequestId >= 0) FreeRequestId(m_OriginalRequestId);
}

void ChainedRequest::dispatchCompletion(int event, const nlohmann::json& data) const {
  DispatchEvent(event, m_OriginalRequestId, data, false);
}

nlohmann::json ChainedRequest::logErrorStageInResultDictionary(const nlohmann::json& dictionary,
                                                               const std::string& stage, bool /*overwrite*/) {
  nlohmann::json result = dictionary.is_object() ? dictionary : nlohmann::json::object();
  nlohmann::json stages = nlohmann::json::array();
  // Stage "b" added to ["a"] gives ["b", "a"]. A value that is not a list is replaced.
  if (result.contains("errorStages") && result["errorStages"].is_array()) stages = result["errorStages"];
  stages.insert(stages.begin(), stage);
  result["errorStages"] = std::move(stages);
  return result;
}
