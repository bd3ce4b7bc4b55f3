#pragma once
// Matches the contacts with the identity service's users by e-mail. This form keeps the
// contacts it is started with and stays idle; the lookups come with the social workflows.
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/GoogleUser.h"

class CRGetGoogleContacts : public ChainedRequest {
 public:
  explicit CRGetGoogleContacts(std::vector<GoogleUser> contacts) : m_GoogleContacts(std::move(contacts)) {}
  const std::vector<GoogleUser>& googleContacts() const { return m_GoogleContacts; }

 private:
  std::vector<GoogleUser> m_GoogleContacts;
};
