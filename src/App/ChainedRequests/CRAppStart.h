#pragma once
// The start-up refresh: the server directory, the server switches, the server-issued
// device id (validated when cached, else fetched), a user id when none is known, and the
// directory once more. Until the device id is settled the scheduler holds back the
// requests that depend on it. It reports no event of its own.
#include "App/ChainedRequests/ChainedRequest.h"

class CRAppStart : public ChainedRequest {
 public:
  CRAppStart();
  ~CRAppStart() override;

  static int getAppStartInstanceCount();
  // The current refresh's pending request id; -1 when no refresh is current.
  static int getPendingRequestId();
  // True when no refresh is current or the current one has settled the device id.
  static bool isPauseRequestQueuePhaseFinished();
  bool appStartPauseRequestQueuePhaseFinished() const { return m_State > 8; }

  bool isWaitingToSendNextRequest() const override;
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 13 && m_State <= 15; }
  // Only frees the start-up request id: no event is posted.
  void sendCompleteEvent() override { finishChainedRequest(); }

  int m_State = 1;
  int m_PendingRequestId = -1;
  nlohmann::json m_CompletedResults;
  int m_RetryValidateCount = 0;
  int m_RetryGetQZDIDCount = 0;

 private:
  // Step 9 or 13: a user id is needed only when none is known and none is asked for.
  void afterDeviceId();
};
