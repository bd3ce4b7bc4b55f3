#pragma once
// The message the overlay shows while the server has the player network switched off:
// the server's (cached for later), else the cached one, else the bundle's text for the
// user's language as a message of type 13. Only without any of these does it fail: 299
// with the normalised error after an error reply, 37 (57 for an unavailable server)
// after a service-level failure.
#include <nlohmann/json.hpp>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetHalvexDisabledMessage : public ChainedRequest {
 public:
  CRGetHalvexDisabledMessage() = default;

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 3 && m_State <= 6; }
  void sendCompleteEvent() override;

  // The local result, or null when neither the cache nor the bundle holds a message.
  static nlohmann::json buildResultDictionaryFromLocal();
  int state() const { return m_State; }

 private:
  // 1 ready, 2 waiting, 3 the server's message, 4 failed, 5 failed by a service-level
  // event, 6 the local message.
  int m_State = 1;
  int m_PendingRequestId = -1;
  int serviceEvent_ = 37;
  nlohmann::json m_CompletedResults;
};
