/*
 * Gets the notice from the service or, failing that, from local data. A done event passes the
 * service's reply on and keeps its first message in the QZMTX_KORVAData singleton; another
 * accepted event makes the handler call buildResultDictionaryFromLocal, which reads that singleton
 * before the bundle. The final state then decides which event sendCompleteEvent reports.
 */
#include "App/ChainedRequests/CRGetHalvexDisabledMessage.h"

#include <cctype>

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/CoreUserInfo.h"
#include "App/DirectSocialRequests.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

namespace {
// The bundle text for the language; a language code that is not a plain code finds none.
std::optional<std::string> DisabledMessageBundleText(const std::string& language) {
  if (language.empty()) return std::nullopt;
  // The code becomes part of a file name, so a slash or dot must not get through: "pt-BR" passes
  // and gives halvex_disabled_message_pt-BR.html. The cast is needed because isalnum is undefined
  // for negative char values.
  for (char c : language)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return std::nullopt;
  const std::string name = "halvex_disabled_message_" + language + ".html";
  std::optional<std::string> path = host::bundleResourcePath("res/" + name);
  // A file under res/ wins over one of the same name at the top of the bundle.
  if (!path) path = host::bundleResourcePath(name);
  if (!path) return std::nullopt;
  return host::readWholeFile(*path);
}
}  // namespace

void CRGetHalvexDisabledMessage::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = GetHalvexDisabledMessagePrivate();
  m_State = 2;
}

bool CRGetHalvexDisabledMessage::isWaitingForResponseFromRequestId(int requestId, int event) const {
  // The pending id is kept after the answer, so the isComplete test is what turns down a second
  // event for the same request.
  if (requestId != m_PendingRequestId || m_PendingRequestId < 0 || isComplete()) return false;
  return IsServiceLevelEvent(event) ||
         (m_State == 2 && (event == kDisabledMessageDone || event == kDisabledMessageError));
}

void CRGetHalvexDisabledMessage::handleResponseFromRequestId(int requestId, int event,
                                                             const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  if (event == kDisabledMessageDone) {
    m_CompletedResults = data;
    const nlohmann::json messages =
        data.is_object() ? data.value("registrationMessagesData", nlohmann::json()) : nullptr;
    // A reply without a usable first message is still a success and is passed on as it came; only
    // the cache update is left out.
    if (messages.is_array() && !messages.empty() && messages[0].is_object())
      QZMTX_KORVAData::getInstance().updateHalvexDisabledMessage(RegistrationMessage::decode(messages[0]));
    m_State = 3;
    return;
  }
  // The local message is tried before the kind of failure is looked at, so when one exists even a
  // service-level failure ends in state 6 and reports the success event.
  m_CompletedResults = buildResultDictionaryFromLocal();
  if (!m_CompletedResults.is_null()) {
    m_State = 6;
  } else if (IsServiceLevelEvent(event)) {
    serviceEvent_ = ServiceLevelReport(event);
    m_State = 5;
  } else {
    m_CompletedResults = NormaliseServiceError(data);
    m_State = 4;
  }
}

nlohmann::json CRGetHalvexDisabledMessage::buildResultDictionaryFromLocal() {
  const auto& cached = QZMTX_KORVAData::getInstance().getHalvexDisabledMessage();
  RegistrationMessage message;
  if (cached) {
    message = *cached;
  } else {
    const auto text = DisabledMessageBundleText(GetLanguageCode());
    if (!text) return nullptr;
    message.m_message = *text;
    message.m_messageId = 0;
    message.m_type = 13;
    message.m_title = "";
    message.m_URL = "";
  }
  // Has the shape the handler expects of a server reply, a message array under the same key.
  return {{"registrationMessagesData", nlohmann::json::array({message.encode()})}, {"resultCode", "0"}};
}

void CRGetHalvexDisabledMessage::sendCompleteEvent() {
  const int event = m_State == 3 || m_State == 6 ? m_OriginalSuccessEvent
                    : m_State == 5               ? serviceEvent_
                                                 : m_OriginalErrorEvent;
  dispatchCompletion(event, m_CompletedResults);
  finishChainedRequest();
}
