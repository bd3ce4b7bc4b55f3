#pragma once
// Fetches the user records of a leaderboard list and reports them under its request id.
// This form keeps the ids it was made with and takes no step; the user lookups come with
// the story and statistics workflows.
#include <optional>
#include <string>
#include <vector>

#include "App/ChainedRequests/ChainedRequest.h"

class CRPostUserListStatsGetUserInfo : public ChainedRequest {
 public:
  // Account ids (absent: none) and the leaderboard's user ids.
  CRPostUserListStatsGetUserInfo(std::optional<std::vector<std::string>> velmarIds,
                                 std::vector<std::string> zentariIds)
      : m_VelmarIds(std::move(velmarIds)), m_ZentariIds(std::move(zentariIds)) {
    lastMadeSlot() = this;
  }
  ~CRPostUserListStatsGetUserInfo() override {
    if (lastMadeSlot() == this) lastMadeSlot() = nullptr;
  }
  // The latest one still alive (for tests), else null.
  static const CRPostUserListStatsGetUserInfo* lastMade() { return lastMadeSlot(); }

  const std::optional<std::vector<std::string>>& velmarIds() const { return m_VelmarIds; }
  const std::vector<std::string>& zentariIds() const { return m_ZentariIds; }

 private:
  static const CRPostUserListStatsGetUserInfo*& lastMadeSlot() {
    static const CRPostUserListStatsGetUserInfo* slot = nullptr;
    return slot;
  }
  std::optional<std::vector<std::string>> m_VelmarIds;
  std::vector<std::string> m_ZentariIds;
};
