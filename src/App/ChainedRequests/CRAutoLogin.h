#pragma once
// The automatic login: learns the device's latest user id and reports success (its
// reply's values) or failure (with the failing stage and the progress log) under its
// request id. The token and anonymous-id fallbacks come with the identity workflows.
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRAutoLogin : public ChainedRequest {
 public:
  CRAutoLogin();
  ~CRAutoLogin() override;

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == 19 || m_State == 20 || m_State == 21; }
  void sendCompleteEvent() override;
  bool cancel() override;

  // 1 latest id to ask, 2 waiting for it, 19 done, 20 failed, 21 cancelled.
  int m_State = 1;
  int m_PendingRequestId = -1;
  std::string m_ZentariId;
  nlohmann::json m_CompletedResults;
  std::string m_ProgressLog;

 private:
  void logAutoLoginProgress(const std::string& line);
  // Whether this workflow still counts as a login in progress.
  bool m_Counted = false;
};
