/*
 * Supplies the opening call of two credential sign-ins, one with a user id and one with a user
 * name, and the cancel of the former.
 */
#include "App/ChainedRequests/CRAuthenticateManual.h"

#include "App/ChainedRequests/CRAuthenticateVelmarOnly.h"
#include "App/CoreScheduler.h"
#include "App/SocialServiceFunctions.h"
#include "online/social/IdentityModule.h"

int CRAuthenticateManual::sendCredentials() {
  return IdentityModuleAuthenticateKorvaUser(m_ZentariId, m_Email, m_Password);
}

// A second cancel returns early, so the login hold is released once.
bool CRAuthenticateManual::cancel() {
  if (m_IsCanceled) return true;
  m_LoggingInCount.release();
  if (m_PendingRequestId != -1 && m_PendingRequestId != m_OriginalRequestId) CancelRequestById(m_PendingRequestId);
  m_PendingRequestId = -1;
  m_State = 10;
  m_IsCanceled = true;
  return true;
}

int CRAuthenticateVelmarOnly::sendCredentials() {
  return AuthenticateVelmarOnlyPrivate(m_Email, m_Password, m_Username);
}
