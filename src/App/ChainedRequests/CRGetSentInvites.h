#pragma once
// The friend invitations the user has sent (174/175) or received (176/177) and not yet
// seen answered: from the cache within 120 s of the last answer, else from the service
// (the answer is cached). An error reply gives the normalised error; a service-level
// failure gives 37 (57 for an unavailable server) with no data.
#include <optional>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRPendingInvites : public ChainedRequest {
 public:
  explicit CRPendingInvites(bool sent);

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 3 && m_State <= 5; }
  void sendCompleteEvent() override;

  int state() const { return m_State; }

 private:
  bool sent_;
  int m_State = 0;  // 1 ready, 2 waiting, 3 succeeded, 4 failed by a service-level event, 5 failed
  int m_PendingRequestId = -1;
  int serviceEvent_ = 37;
  nlohmann::json m_CompletedResults;
};

class CRGetSentInvites : public CRPendingInvites {
 public:
  CRGetSentInvites() : CRPendingInvites(true) {}
};
