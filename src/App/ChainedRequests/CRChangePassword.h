#pragma once
// Changes the signed-in account's password and signs in again with the new one. Reports
// 205 once the change was made (whatever the sign-in answers), else 204 with the
// normalised error, or 37/57 without data.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRChangePassword : public ChainedRequest {
 public:
  explicit CRChangePassword(std::optional<std::string> password);

  bool isWaitingToSendNextRequest() const override { return m_State == 1 || m_State == 3; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 5 && m_State <= 8; }
  void sendCompleteEvent() override;

  const std::optional<std::string>& password() const { return m_NewPassword; }

 private:
  // 1 change to send, 2 waiting for 204/205; 3 sign-in to start, 4 waiting; 5 done,
  // 6 failed, 7 server error, 8 server unavailable.
  int m_State = 1;
  int m_PendingRequestId = -1;
  nlohmann::json m_CompletedResults;
  std::optional<std::string> m_NewPassword;
  std::optional<std::string> m_Email;
};
