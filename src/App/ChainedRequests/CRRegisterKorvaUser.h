#pragma once
// Registers a new account and signs it in, reporting one result under its request id. This form keeps what it
// was made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRRegisterKorvaUser : public ChainedRequest {
 public:
  CRRegisterKorvaUser(std::optional<std::string> username, std::optional<std::string> email,
                      std::optional<std::string> password, std::optional<std::string> birthdate,
                      std::optional<std::string> language, std::optional<std::string> tOSVersion,
                      std::optional<std::string> status, bool globalOptIn, bool thirdPartyOptIn)
      : m_Username(std::move(username)),
        m_Email(std::move(email)),
        m_Password(std::move(password)),
        m_Birthdate(std::move(birthdate)),
        m_Language(std::move(language)),
        m_TOSVersion(std::move(tOSVersion)),
        m_Status(std::move(status)),
        m_GlobalOptIn(globalOptIn),
        m_ThirdPartyOptIn(thirdPartyOptIn) {}

  const std::optional<std::string>& username() const { return m_Username; }
  const std::optional<std::string>& email() const { return m_Email; }
  const std::optional<std::string>& password() const { return m_Password; }
  const std::optional<std::string>& birthdate() const { return m_Birthdate; }
  const std::optional<std::string>& language() const { return m_Language; }
  const std::optional<std::string>& tOSVersion() const { return m_TOSVersion; }
  const std::optional<std::string>& status() const { return m_Status; }
  bool globalOptIn() const { return m_GlobalOptIn; }
  bool thirdPartyOptIn() const { return m_ThirdPartyOptIn; }

 private:
  std::optional<std::string> m_Username;
  std::optional<std::string> m_Email;
  std::optional<std::string> m_Password;
  std::optional<std::string> m_Birthdate;
  std::optional<std::string> m_Language;
  std::optional<std::string> m_TOSVersion;
  std::optional<std::string> m_Status;
  bool m_GlobalOptIn;
  bool m_ThirdPartyOptIn;
};
