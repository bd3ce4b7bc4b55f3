#pragma once
// Matches the user's contacts with the identity service's users by e-mail address and
// returns every contact, matched or not, under "contactsList" (240). Contacts without an
// address are listed but not sent. A failed search, also a service-level failure,
// reports 241 with no data.
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/GoogleUser.h"

class CRGetGoogleContacts : public ChainedRequest {
 public:
  explicit CRGetGoogleContacts(std::vector<GoogleUser> contacts)
      : m_GoogleContactResults(std::move(contacts)) {}

  bool isWaitingToSendNextRequest() const override { return m_State == "INITIALIZED"; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == "COMPLETE_SUCCESS" || m_State == "COMPLETE_ERROR"; }
  void sendCompleteEvent() override;

  const std::vector<GoogleUser>& googleContacts() const { return m_GoogleContactResults; }
  const std::string& state() const { return m_State; }

 private:
  std::vector<GoogleUser> m_GoogleContactResults;
  std::string m_State = "INITIALIZED";
  int m_PendingRequestId = -1;
  nlohmann::json m_CompletedResults;
};
