#pragma once
// The logo message of one message type, its tokens replaced with the caller's texts:
// from the cache while it is fresh, else from the service (cached for later). A global
// message shown before comes back with id -1 and its body as it is; a type without a
// message gives an empty message with id -1. Reports 172, or 173 after a failure (the
// cached or empty message still under "logoMessagesData").
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetLogoMessages : public ChainedRequest {
 public:
  CRGetLogoMessages(std::optional<std::string> messageType, nlohmann::json tokenReplacements);

  bool isWaitingToSendNextRequest() const override { return m_state == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_state == 3 || m_state == 4; }
  void sendCompleteEvent() override;

  bool isGlobalMessage() const;
  // Puts the message under "logoMessagesData" of the results. Works on a copy: the
  // cache keeps the server's message.
  void replaceTokens();

  const std::optional<std::string>& messageType() const { return m_messageType; }
  const nlohmann::json& tokenReplacements() const { return m_tokenReplacements; }

 private:
  std::optional<std::string> m_messageType;
  nlohmann::json m_tokenReplacements;
  std::string m_Language;
  int m_pendingRequestId = -1;
  int m_state = 0;  // 1 ready, 2 waiting, 3 succeeded, 4 failed
  nlohmann::json m_completedResults;
};
