#pragma once
// Completes a leaderboard: fetches the full records of its users and hands them to the
// social-network session, which posts the ranked result (81) under the leaderboard's
// request id. A failed lookup hands over 82 with the lookup's data instead.
#include <optional>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRPostUserListStatsGetUserInfo : public ChainedRequest {
 public:
  CRPostUserListStatsGetUserInfo(std::optional<std::vector<std::string>> velmarIds,
                                 std::vector<std::string> zentariIds)
      : m_VelmarIds(std::move(velmarIds)), m_ZentariIds(std::move(zentariIds)) {
    lastMadeSlot() = this;
  }
  ~CRPostUserListStatsGetUserInfo() override {
    if (lastMadeSlot() == this) lastMadeSlot() = nullptr;
  }
  // The last one made while it lives (tests of the leaderboard replies look at it).
  static const CRPostUserListStatsGetUserInfo* lastMade() { return lastMadeSlot(); }

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State == 3 || m_State == 4; }
  void sendCompleteEvent() override;
  std::vector<int> getSubRequestIds() const override;

  const std::optional<std::vector<std::string>>& velmarIds() const { return m_VelmarIds; }
  const std::vector<std::string>& zentariIds() const { return m_ZentariIds; }

 private:
  static const CRPostUserListStatsGetUserInfo*& lastMadeSlot() {
    static const CRPostUserListStatsGetUserInfo* slot = nullptr;
    return slot;
  }
  std::optional<std::vector<std::string>> m_VelmarIds;
  std::vector<std::string> m_ZentariIds;
  int m_State = 1;  // 1 ready, 2 sent, 3 succeeded, 4 failed
  int m_PendingRequestId = -1;
  nlohmann::json m_CompleteResults;
};
