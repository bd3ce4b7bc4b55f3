#pragma once
// Returns the signed-in account's profile privacy as a number ("4" for everyone, else
// "1"). Reports 184, else 185 with the normalised error, or 37/57 without data.
#include "App/ChainedRequests/ChainedRequest.h"

class CRGetProfilePrivacy : public ChainedRequest {
 public:
  CRGetProfilePrivacy() = default;

  bool isWaitingToSendNextRequest() const override { return m_state == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_state >= 3; }
  void sendCompleteEvent() override;
  const nlohmann::json& results() const { return m_completedResults; }

 private:
  int m_pendingRequestId = -1;
  // 1 to send, 2 waiting, 3 done, 4 failed, 5 service-level failure.
  int m_state = 1;
  int m_serviceEvent = 37;
  nlohmann::json m_completedResults;
};
