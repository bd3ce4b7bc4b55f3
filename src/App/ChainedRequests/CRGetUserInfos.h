#pragma once
// Returns the full user records of accounts and users, asking the identity service only
// for those whose cached record lacks a persona id. Reports 171 with {"userInfo",
// "resultCode": "0"}, else 170 with the normalised error (also when the exchange itself
// failed), or 57 when the server was unavailable.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetUserInfos : public ChainedRequest {
 public:
  CRGetUserInfos(std::optional<std::vector<std::string>> velmarIds,
                 std::optional<std::vector<std::string>> zentariIds);

  bool isWaitingToSendNextRequest() const override { return m_StateUserInfos == 3; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_StateUserInfos == 5 || m_StateUserInfos == 6; }
  void sendCompleteEvent() override;

  const std::optional<std::vector<std::string>>& velmarIds() const { return m_VelmarIds; }
  const std::optional<std::vector<std::string>>& zentariIds() const { return m_ZentariIds; }
  // The ids of the list whose cached records cannot answer.
  std::vector<std::string> crossCheckCachedFriendUserInfoWithVelmarIdList(const std::vector<std::string>& ids) const;
  std::vector<std::string> crossCheckCachedFriendUserInfoWithZentariIdList(const std::vector<std::string>& ids) const;
  const std::vector<std::string>& velmarIdsToRequest() const { return m_UserToRequestVelmarIds; }
  const std::vector<std::string>& zentariIdsToRequest() const { return m_UserToRequestZentariIds; }

 private:
  std::optional<std::vector<std::string>> m_VelmarIds;
  std::optional<std::vector<std::string>> m_ZentariIds;
  std::vector<std::string> m_UserToRequestVelmarIds;
  std::vector<std::string> m_UserToRequestZentariIds;
  int m_PendingUserInfoRequestId = -1;
  // 3 to send, 4 waiting, 5 done, 6 failed.
  int m_StateUserInfos = 0;
  int m_FailureEvent = -1;
  nlohmann::json m_CompletedResults;
};
