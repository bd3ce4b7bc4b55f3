#pragma once
// Signs a user id in with its encrypted token: authenticates the token, obtains the
// short-lived auth token, opens the leaderboard session with it and, on success, records
// the signed-in identity in the identity module, the online layer and the identity
// cache. Reports 169 with {"userInfo", "resultCode": "0"}, else 168, 37 or 57; a
// cancelled one reports nothing. Every other sign-in ends in it.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"
#include "App/ChainedRequests/SignInSteps.h"
#include "online/social/SocialUser.h"

class CRAuthenticateEncryptedToken : public ChainedRequest {
 public:
  CRAuthenticateEncryptedToken(std::optional<std::string> encryptedToken, std::optional<std::string> zentariId);

  bool isWaitingToSendNextRequest() const override { return m_State == 1 || m_State == 3 || m_State == 5; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 7 && m_State <= 11; }
  void sendCompleteEvent() override;
  bool cancel() override;

  const std::optional<std::string>& encryptedToken() const { return m_EncryptedToken; }
  const std::optional<std::string>& zentariId() const { return m_ZentariId; }
  int state() const { return m_State; }

 private:
  void recordSignedIn();

  nlohmann::json m_CompletedResults;
  int m_PendingRequestId = -1;
  // 1 token to authenticate, 2 waiting; 3 auth token to get, 4 waiting; 5 leaderboard
  // session to open, 6 waiting; 7 signed in, 8 failed, 9 server error, 10 server
  // unavailable, 11 cancelled.
  int m_State = 1;
  std::optional<std::string> m_EncryptedToken;
  std::optional<std::string> m_AuthToken;
  std::optional<std::string> m_ZentariId;
  std::optional<std::string> m_PreviousZentariId;
  SocialUser m_SocialUser;
  LoginCountHold m_LoggingInCount;
};
