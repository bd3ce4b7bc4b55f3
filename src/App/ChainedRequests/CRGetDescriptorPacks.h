#pragma once
// Downloads the descriptor packs of the store's products in parallel, collects what
// arrives, and then lets the product list go on under its own request id. It reports no
// event itself: the product list's result (7 or 8) follows from the catalogue.
#include <map>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetDescriptorPacks : public ChainedRequest {
 public:
  explicit CRGetDescriptorPacks(std::vector<std::string> urls) : m_FileURLsList(std::move(urls)) {}

  bool isWaitingToSendNextRequest() const override { return m_State == 0; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == 1 && m_PendingRequestIds.empty(); }
  void sendCompleteEvent() override;
  std::vector<int> getSubRequestIds() const override;

  std::vector<std::string> m_FileURLsList;
  std::map<int, std::string> m_PendingRequestIds;  // request id -> pack URL
  nlohmann::json m_ResultsDictionary = nlohmann::json::object();
  int m_State = 0;  // 0 not yet sent, 1 all downloads started
};
