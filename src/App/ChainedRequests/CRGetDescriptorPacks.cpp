/*
 * Starts the pack downloads in one pass and gathers their replies in whatever order they come.
 * Each reply takes its id out of the pending map, and the workflow is complete once that map is
 * empty.
 */
#include "App/ChainedRequests/CRGetDescriptorPacks.h"

#include "App/CoreEvents.h"
#include "App/StoreCatalogue.h"

void CRGetDescriptorPacks::sendNextRequest() {
  for (const auto& url : m_FileURLsList) {
    const int id = DownloadDescriptorPack(url);
    // A negative id is not recorded, so nothing waits for it. If no download gets an id, the
    // workflow is complete right after this pass.
    if (id >= 0) m_PendingRequestIds[id] = url;
  }
  m_State = 1;
}

bool CRGetDescriptorPacks::isWaitingForResponseFromRequestId(int requestId, int /*event*/) const {
  // The event is not checked: whatever arrives under a pending id ends that download.
  return m_PendingRequestIds.count(requestId) > 0;
}

void CRGetDescriptorPacks::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (isComplete()) return;
  auto it = m_PendingRequestIds.find(requestId);
  if (it == m_PendingRequestIds.end()) return;
  if (event == Event_DownloadDescPackDone && data.is_object()) {
    nlohmann::json entry = nlohmann::json::object();
    if (data.contains("content")) entry["content"] = data["content"];
    if (data.contains("itemIdentifier")) entry["itemIdentifier"] = data["itemIdentifier"];
    m_ResultsDictionary[it->second] = std::move(entry);
  }
  // A failed download only lacks its entry.
  m_PendingRequestIds.erase(it);
}

void CRGetDescriptorPacks::sendCompleteEvent() {
  AttachDescriptorPackContent(m_ResultsDictionary, m_OriginalRequestId);
  finishChainedRequest();
}

std::vector<int> CRGetDescriptorPacks::getSubRequestIds() const {
  std::vector<int> ids;
  for (const auto& entry : m_PendingRequestIds) ids.push_back(entry.first);
  return ids;
}
