#pragma once
// One page of news-feed (or challenge) stories. Without owners it takes the friends'
// user ids from the friend list; with owners it first makes sure their records are
// cached; then it asks for the page. Reports the success event with the reply, the error
// event with the failing step's (normalised) data, or 37 (57 for an unavailable server)
// after a service-level failure; nothing once cancelled.
#include <optional>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/SocialUser.h"

class CRGetUserFeeds : public ChainedRequest {
 public:
  // Page -1 or page size -1 asks for page 0 of 100.
  CRGetUserFeeds(std::optional<std::string> zentariIdsString, std::optional<std::string> categories,
                 bool includeGlobal, int pageNum, int pageSize, std::optional<double> lastUpdateTime);

  bool isWaitingToSendNextRequest() const override { return m_State == 1 || m_State == 3 || m_State == 5; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 7 && m_State <= 10; }
  void sendCompleteEvent() override;
  std::vector<int> getSubRequestIds() const override;
  bool cancel() override;

  const std::optional<std::string>& zentariIdsString() const { return m_ZentariIdConcatenation; }
  const std::optional<std::string>& categories() const { return m_Categories; }
  bool includeGlobal() const { return m_IncludeGlobal; }
  int pageNum() const { return m_PageNum; }
  int pageSize() const { return m_PageSize; }
  const std::optional<double>& lastUpdateTime() const { return m_LastUpdateTime; }
  int state() const { return m_State; }

 private:
  bool isChallengeCategory() const;

  std::optional<std::string> m_ZentariIdConcatenation;
  std::optional<std::string> m_Categories;
  bool m_IncludeGlobal;
  int m_PageNum;
  int m_PageSize;
  std::optional<double> m_LastUpdateTime;
  std::vector<SocialUser> m_SocialUsersIds;
  int m_PendingRequestId = -1;
  // 1 ready for the friend list, 2 waiting, 3 ready for the owners' records, 4 waiting,
  // 5 ready for the feeds, 6 waiting, 7 succeeded, 8 failed, 9 failed by a service-level
  // event, 10 cancelled.
  int m_State = 0;
  int serviceEvent_ = 37;
  nlohmann::json m_CompletedResults;
};
