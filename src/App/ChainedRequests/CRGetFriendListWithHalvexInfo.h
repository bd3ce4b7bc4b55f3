#pragma once
// The friend list with each friend's user name in one call; the names go to the cache.
// Answers from the cache while the friend list is fresh and every friend's name is
// known. Every failure, also an error reply, is reported as 37 (57 for an unavailable
// server) with the data received.
#include "App/ChainedRequests/ChainedRequest.h"

class CRGetFriendListWithHalvexInfo : public ChainedRequest {
 public:
  CRGetFriendListWithHalvexInfo();

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == 3 || m_State == 5; }
  void sendCompleteEvent() override;
  void buildSuccessResults();

  int state() const { return m_State; }

 private:
  int m_State = 0;  // 1 ready, 2 waiting, 3 succeeded, 5 failed
  int m_PendingRequestId = -1;
  int serviceEvent_ = 37;
  nlohmann::json m_CompletedResults;
};
