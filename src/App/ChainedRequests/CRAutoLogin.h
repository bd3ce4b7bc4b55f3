#pragma once
// The automatic sign-in: learns the device's latest user id, signs it in with the
// server's or the cached encrypted token, and when that is impossible falls back to an
// anonymous user id with a leaderboard session. Reports 119 (120 when the identity
// changed), else 121 (after 37 or 57 for a server failure), or 122 when cancelled, to
// every listener, with the progress log under "log".
#include <optional>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"
#include "App/ChainedRequests/SignInSteps.h"

class CRAutoLogin : public ChainedRequest {
 public:
  CRAutoLogin();
  ~CRAutoLogin() override;

  bool isWaitingToSendNextRequest() const override;
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == 19 || m_State == 20 || m_State == 21; }
  void sendCompleteEvent() override;
  bool cancel() override;
  // Also records the id as the online layer's running auto-login.
  void initOriginalRequestId(int requestId, int successEvent, int errorEvent);

  int m_State = 1;
  int m_PendingRequestId = -1;
  nlohmann::json m_CompletedResults;
  std::optional<std::string> m_ZentariId;
  std::optional<std::string> m_PreviousZentariId;
  std::optional<std::string> m_EncryptedTokenFromServer;
  std::vector<std::string> m_ProgressLog;

 private:
  void logAutoLoginProgress(const std::string& line);
  void verifyOrGetAnonUid(int step);
  void byPassServerAutoLogin();
  bool canUseServerAutoLogin() const;
  // The failed step's data with its stage: falls back to an anonymous id, or ends.
  void failToAnonymous(const nlohmann::json& results, const char* stage);
  void fail(int event, const nlohmann::json& results, const char* stage);
  void takeAnonymousId(int event, const nlohmann::json& data);
  void openSocialSession();

  LoginCountHold m_LoggingInCount;
  bool m_LastRequestServerError = false;
  bool m_LastRequestServerUnavailable = false;
  bool m_UpdateAnonymousUidPriority = true;
  bool m_AlreadyAttemptedAuthWithCachedEncryptedToken = false;
  bool m_AlreadyAttemptedAuthWithServerEncryptedToken = false;
  bool m_BypassServerAutoLogin = false;
  bool m_SendErrorEvent = false;
  int m_ReturnStateForVerifyCachedAnonUidBeforeGetAnonUid = 0;
  std::optional<std::string> m_AnonymousZentariIdFromGetLatestUIDResponse;
};
