#pragma once
// Registers a new account for the device's anonymous user id: makes sure an anonymous id
// exists, learns the registration country (cache, else the IP location; "PT" when that
// fails), registers and signs in with the returned token. Reports 257, else 256 (also
// for a server failure of a call); a cancelled one reports nothing.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRRegisterKorvaUser : public ChainedRequest {
 public:
  CRRegisterKorvaUser(std::optional<std::string> username, std::optional<std::string> email,
                      std::optional<std::string> password, std::optional<std::string> birthdate,
                      std::optional<std::string> language, std::optional<std::string> tOSVersion,
                      std::optional<std::string> status, bool globalOptIn, bool thirdPartyOptIn);

  bool isWaitingToSendNextRequest() const override;
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 12 && m_State <= 14; }
  void sendCompleteEvent() override;
  bool cancel() override;

  const std::optional<std::string>& username() const { return m_Username; }
  const std::optional<std::string>& email() const { return m_Email; }
  const std::optional<std::string>& password() const { return m_Password; }
  const std::optional<std::string>& birthdate() const { return m_Birthdate; }
  const std::optional<std::string>& language() const { return m_Language; }
  const std::optional<std::string>& tOSVersion() const { return m_TOSVersion; }
  const std::optional<std::string>& status() const { return m_Status; }
  const std::optional<std::string>& country() const { return m_Country; }
  bool globalOptIn() const { return m_GlobalOptIn; }
  bool thirdPartyOptIn() const { return m_ThirdPartyOptIn; }
  int state() const { return m_State; }
  int pendingRequestId() const { return m_PendingRequestId; }
  int pendingIPLocationRequestId() const { return m_IPLocationPendingRequestId; }

 private:
  void takeCountry(int event, const nlohmann::json& data);
  void failAnonymousId(const char* reason);

  std::optional<std::string> m_Username;
  std::optional<std::string> m_Email;
  std::optional<std::string> m_Password;
  std::optional<std::string> m_Birthdate;
  std::optional<std::string> m_Country;
  std::optional<std::string> m_Language;
  std::optional<std::string> m_TOSVersion;
  std::optional<std::string> m_Status;
  bool m_GlobalOptIn;
  bool m_ThirdPartyOptIn;
  std::optional<std::string> m_ZentariId;
  std::optional<std::string> m_EncryptedToken;
  int m_PendingRequestId = -1;
  int m_IPLocationPendingRequestId = -1;
  // 1 cached id to check, 2 waiting; 3 anonymous id to ask, 4 waiting; 5 anonymous id and
  // IP location to ask, 6 waiting for both, 7 for the IP location; 8 registration to send,
  // 9 waiting; 10 sign-in to start, 11 waiting; 12 done, 13 failed, 14 cancelled.
  int m_State = 0;
  int m_ReturnStateForVerifyCachedAnonUid = 0;
  nlohmann::json m_CompletedResults;
};
