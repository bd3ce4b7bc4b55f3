/*
 * Sends the contacts' e-mail addresses to the user search and attaches each registered user found
 * to the contact with the same address. The state moves from INITIALIZED through waiting to one of
 * the two complete states, and sendCompleteEvent picks the event from it.
 */
#include "App/ChainedRequests/CRGetGoogleContacts.h"

#include <algorithm>
#include <cctype>

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/SocialServiceFunctions.h"

using namespace socialwf;

void CRGetGoogleContacts::sendNextRequest() {
  if (m_State != "INITIALIZED") return;
  std::vector<std::string> emails;
  // Contacts without an address are left out of the search only; they still appear in the final
  // list.
  for (const auto& contact : m_GoogleContactResults)
    if (contact.email && !contact.email->empty()) emails.push_back(*contact.email);
  m_PendingRequestId = SearchUsersByEmail(emails);
  m_State = "WAITING_FOR_KORVA_USERS";
}

bool CRGetGoogleContacts::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State != "WAITING_FOR_KORVA_USERS" || requestId != m_PendingRequestId) return false;
  return event == kEmailSearchDone || event == kEmailSearchError || IsServiceLevelEvent(event);
}

namespace {

// The search sends addresses lower-cased, so found users are matched to contacts regardless
// of case.
bool SameAddress(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  // A missing address matches nothing, not even another missing one.
  return a && b &&
         std::ranges::equal(*a, *b, [](char x, char y) {
           // The casts are needed because std::tolower is undefined for negative char values other
           // than EOF.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

void CRGetGoogleContacts::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (event != kEmailSearchDone) {
    // Error replies and service-level failures end alike, with the received data dropped.
    m_CompletedResults = nullptr;
    m_State = "COMPLETE_ERROR";
    return;
  }
  m_CompletedResults = data.is_object() ? data : nlohmann::json::object();
  const auto registered = DecodeUsers(m_CompletedResults.value("registeredUsersData", nlohmann::json()));
  nlohmann::json list = nlohmann::json::array();
  for (auto& contact : m_GoogleContactResults) {
    if (contact.email)
      for (const auto& user : registered)
        if (SameAddress(user.email, contact.email)) {
          // The first user with the address wins, and the contact gets its own copy.
          contact.socialUser = std::make_shared<SocialUser>(user);
          break;
        }
    list.push_back(contact.encode());
  }
  // The reply's other fields stay in the result beside "contactsList", which keeps the contacts'
  // order.
  m_CompletedResults.erase("userInfo");
  m_CompletedResults["contactsList"] = list;
  m_State = "COMPLETE_SUCCESS";
}

void CRGetGoogleContacts::sendCompleteEvent() {
  HandOver(m_State == "COMPLETE_SUCCESS" ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_OriginalRequestId,
           m_CompletedResults);
  finishChainedRequest();
}
