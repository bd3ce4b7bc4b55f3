#pragma once
// Which games each of a list of users owns, with the records of all those games: the
// owned-game lists from the cache or the service, then the game records through the
// game-information workflow. Reports 180, 181 with the failing step's data, or 37 (57
// for an unavailable server) after a service-level failure; nothing once cancelled.
#include <optional>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetGamesOwned : public ChainedRequest {
 public:
  explicit CRGetGamesOwned(std::optional<std::vector<std::string>> zentariIds);

  bool isWaitingToSendNextRequest() const override { return m_state == 1 || m_state == 3; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_state >= 5 && m_state <= 8; }
  void sendCompleteEvent() override;
  std::vector<int> getSubRequestIds() const override;
  bool cancel() override;

  // The user ids asked for, each once.
  const std::vector<std::string>& zentariIds() const { return m_zentariIds; }
  const std::vector<std::string>& zentariIdsToRequest() const { return m_zentariIdsToRequest; }
  int state() const { return m_state; }

 private:
  void buildSuccessResults();

  std::vector<std::string> m_zentariIds;
  std::vector<std::string> m_zentariIdsToRequest;
  nlohmann::json m_gameInfos;
  int m_pendingRequestId = -1;
  // 1 ready to ask for owned games, 2 waiting, 3 ready to ask for game records, 4
  // waiting, 5 succeeded, 6 failed, 7 failed by a service-level event, 8 cancelled.
  int m_state = 0;
  int serviceEvent_ = 37;
  nlohmann::json m_completedResults;
};
