#pragma once
// Returns the device to an anonymous user id after a logout: checks the cached
// anonymous id, asks for an anonymous id and opens the leaderboard session for it.
// Reports 112 with the new id (a string), else 113, 37 or 57, and tells the game 123/124.
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

class CRAnonymousLogin : public ChainedRequest {
 public:
  explicit CRAnonymousLogin(bool updatePriority);

  bool isWaitingToSendNextRequest() const override { return m_State == 1 || m_State == 3 || m_State == 5; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int /*event*/) const override {
    return requestId == m_PendingRequestId && (m_State == 2 || m_State == 4 || m_State == 6);
  }
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 7 && m_State <= 10; }
  void sendCompleteEvent() override;

  bool updatePriority() const { return m_UpdatePriority; }
  int state() const { return m_State; }

 private:
  int m_PendingRequestId = -1;
  // 1 cached id to check, 2 waiting; 3 anonymous id to ask, 4 waiting; 5 leaderboard
  // session to open, 6 waiting; 7 done, 8 failed, 9 server error, 10 server unavailable.
  int m_State = 3;
  bool m_UpdatePriority = true;
  std::optional<std::string> m_ZentariId;
  std::optional<std::string> m_PreviousZentariId;
};
