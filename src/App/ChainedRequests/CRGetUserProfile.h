#pragma once
// Returns one account's record once the cache knows its profile and whether that profile
// is visible; the profile request and the visibility check run in parallel. Reports 250
// with {"userInfo", "resultCode": "0"}, else 251 (the other call's answer swallowed), or
// 37/57 when a call failed at the service level; a cancelled one reports nothing.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetUserProfile : public ChainedRequest {
 public:
  explicit CRGetUserProfile(std::optional<std::string> velmarId);

  bool isWaitingToSendNextRequest() const override { return m_State == 1 || m_State == 3 || m_State == 5; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 7 && m_State <= 10; }
  void sendCompleteEvent() override;
  bool cancel() override;

  const std::optional<std::string>& velmarId() const { return m_VelmarId; }
  int state() const { return m_State; }
  int pendingProfileRequestId() const { return m_PendingRequestIdForProfile; }
  int pendingVisibilityRequestId() const { return m_PendingRequestIdForVisibility; }
  const nlohmann::json& results() const { return m_CompletedResults; }

 private:
  void checkVisibilityAndProfileAndSetState();
  void handleProfileResponseWithData(const nlohmann::json& data);
  void buildSuccessResults();
  void buildErrorResultsWithData(const nlohmann::json& data);
  // The call still out is handed to an ignore workflow.
  void abandonPendingCalls();

  std::optional<std::string> m_VelmarId;
  int m_PendingRequestIdForProfile = -1;
  int m_PendingRequestIdForVisibility = -1;
  // 1 both to send, 2 waiting for both; 3 profile to send, 4 waiting; 5 visibility to
  // send, 6 waiting; 7 done, 8 failed, 9 service-level failure, 10 cancelled.
  int m_State = 0;
  int m_ServiceEvent = 37;
  nlohmann::json m_CompletedResults;
};
