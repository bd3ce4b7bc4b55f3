/*
 * Finds the logo message for one type and fills in the caller's tokens. The constructor completes
 * at once if the cache half it needs, global or game, is up to date; otherwise the service is
 * asked and its reply stored in that half. Both ways end in replaceTokens, which reads the message
 * from the cache and not from the reply, so the cache update has to come first.
 */
#include "App/ChainedRequests/CRGetLogoMessages.h"

#include <strings.h>

#include "App/ChainedRequests/SocialWorkflowSupport.h"
#include "App/CoreEvents.h"
#include "App/CoreUserInfo.h"
#include "App/DirectSocialRequests.h"
#include "host/foundation/Values.h"
#include "online/social/QZMTX_KORVAData.h"

using namespace socialwf;

CRGetLogoMessages::CRGetLogoMessages(std::optional<std::string> messageType, nlohmann::json tokenReplacements)
    : m_messageType(std::move(messageType)), m_tokenReplacements(std::move(tokenReplacements)) {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  if (isGlobalMessage() ? cache.isGlobalLogoMessageUpdated() : cache.isGameLogoMessageUpdated()) {
    replaceTokens();
    m_state = 3;
  } else {
    m_state = 1;
  }
}

bool CRGetLogoMessages::isGlobalMessage() const {
  // A null type counts as a game message.
  return m_messageType && strcasecmp(m_messageType->c_str(), "halvex_logo_dynamic") == 0;
}

void CRGetLogoMessages::sendNextRequest() {
  if (m_state != 1) return;
  m_pendingRequestId =
      GetLogoMessagesPrivate(isGlobalMessage() ? m_messageType : std::optional<std::string>(""));
  // Noted when the request goes out, because the reply is stored under this language and the
  // user's setting could change before it arrives.
  m_Language = GetLanguageCode();
  m_state = 2;
}

bool CRGetLogoMessages::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_state != 2 || requestId != m_pendingRequestId) return false;
  return event == kLogoMessagesDone || event == kLogoMessagesError || IsServiceLevelEvent(event);
}

void CRGetLogoMessages::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  if (!isWaitingForResponseFromRequestId(requestId, event)) return;
  m_completedResults = data.is_object() ? data : nlohmann::json();
  if (event == kLogoMessagesDone) {
    QZMTX_KORVAData::LogoMessages messages;
    const nlohmann::json coded =
        data.is_object() ? data.value("logoMessagesData", nlohmann::json()) : nullptr;
    if (coded.is_object())
      for (const auto& [type, message] : coded.items())
        if (message.is_object()) messages[type] = LogoMessage::decode(message);
    QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
    if (isGlobalMessage())
      cache.updateGlobalLogoMessages(messages, m_Language);
    else
      cache.updateGameLogoMessages(messages, m_Language);
    m_state = 3;
  } else {
    m_state = 4;
  }
  // Runs after a failure too, so the results hold a logoMessagesData entry whichever way the
  // request ended.
  replaceTokens();
}

void CRGetLogoMessages::replaceTokens() {
  // On the cached path there is no reply to build on, so a fresh results object is started here; a
  // reply that was an object keeps its other fields.
  if (!m_completedResults.is_object()) m_completedResults = {{"resultCode", "0"}};
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  const auto& messages = isGlobalMessage() ? cache.getGlobalLogoMessages() : cache.getGameLogoMessages();
  std::optional<LogoMessage> message;
  if (messages && m_messageType)
    if (auto it = messages->find(*m_messageType); it != messages->end()) message = it->second;
  if (!message) {
    LogoMessage empty;
    empty.m_messageId = -1;
    empty.m_messageType = m_messageType;
    m_completedResults["logoMessagesData"] = empty.encode();
    return;
  }
  DebugLog("theMessage content = " + message->m_title.value_or("(null)") +
           ", body = " + message->m_body.value_or("(null)"));
  // If the last id on record is 7, messages 7 and 6 return here with id -1 and their tokens
  // untouched, while message 8 goes on to the replacement.
  if (isGlobalMessage() && static_cast<int64_t>(message->m_messageId) <= cache.mLastGlobalLogoMessageId) {
    message->m_messageId = -1;
    message->m_messageType = m_messageType;
    m_completedResults["logoMessagesData"] = message->encode();
    return;
  }
  if (message->m_body && m_tokenReplacements.is_object()) {
    std::string body = *message->m_body;
    for (const auto& [token, value] : m_tokenReplacements.items()) {
      // An empty token matches at every position, so the loop below would never end.
      if (token.empty()) continue;
      const std::string replacement = value.is_string() ? value.get<std::string>() : host::describe(value);
      DebugLog("replaceTokens string = " + token + ", " + replacement);
      // The search goes on behind the inserted text, so a value that contains its own token is not
      // expanded again: NAME replaced by NAME2 turns "Hi NAME" into "Hi NAME2" and stops. Tokens
      // are taken in key order, and a later one does see text put in by an earlier one.
      for (size_t at = body.find(token); at != std::string::npos;
           at = body.find(token, at + replacement.size()))
        body.replace(at, token.size(), replacement);
    }
    message->m_body = body;
  }
  m_completedResults["logoMessagesData"] = message->encode();
}

void CRGetLogoMessages::sendCompleteEvent() {
  dispatchCompletion(m_state == 3 ? m_OriginalSuccessEvent : m_OriginalErrorEvent, m_completedResults);
  finishChainedRequest();
}
