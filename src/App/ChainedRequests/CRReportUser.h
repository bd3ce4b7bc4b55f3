#pragma once
// Reports another account to customer service with the reporter's country: the cached
// one, else the IP location's ("PT" when that fails). Reports 248 or 249 with the reply,
// and 37 (57 for an unavailable server) after a service-level failure.
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRReportUser : public ChainedRequest {
 public:
  CRReportUser(std::optional<std::string> velmarId, int customerServiceIssue,
               std::optional<std::string> message);

  bool isWaitingToSendNextRequest() const override { return m_State == 1 || m_State == 3; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 5 && m_State <= 7; }
  void sendCompleteEvent() override;

  const std::optional<std::string>& velmarId() const { return m_VelmarId; }
  int customerServiceIssue() const { return m_CustomerServiceIssue; }
  const std::optional<std::string>& message() const { return m_Message; }
  const std::optional<std::string>& country() const { return m_Country; }
  int state() const { return m_State; }

 private:
  std::optional<std::string> m_VelmarId;
  int m_CustomerServiceIssue;
  std::optional<std::string> m_Message;
  std::optional<std::string> m_Country;
  int m_PendingRequestId = -1;
  // 1 ready to look up the country, 2 waiting for 290/291, 3 ready to report, 4 waiting
  // for 248/249, 5 succeeded, 6 failed, 7 server error.
  int m_State = 0;
  int serviceEvent_ = 37;
  nlohmann::json m_CompletedResults;
};
