#pragma once
// Gathers the friends and their records, then fetches the news feed, reporting one result under its request
// id. This form keeps what it was made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetUserFeeds : public ChainedRequest {
 public:
  CRGetUserFeeds(std::optional<std::string> zentariIdsString, std::optional<std::string> categories,
                 bool includeGlobal, int pageNum, int pageSize, std::optional<double> lastUpdateTime)
      : m_ZentariIdsString(std::move(zentariIdsString)),
        m_Categories(std::move(categories)),
        m_IncludeGlobal(includeGlobal),
        m_PageNum(pageNum),
        m_PageSize(pageSize),
        m_LastUpdateTime(std::move(lastUpdateTime)) {}

  const std::optional<std::string>& zentariIdsString() const { return m_ZentariIdsString; }
  const std::optional<std::string>& categories() const { return m_Categories; }
  bool includeGlobal() const { return m_IncludeGlobal; }
  int pageNum() const { return m_PageNum; }
  int pageSize() const { return m_PageSize; }
  const std::optional<double>& lastUpdateTime() const { return m_LastUpdateTime; }

 private:
  std::optional<std::string> m_ZentariIdsString;
  std::optional<std::string> m_Categories;
  bool m_IncludeGlobal;
  int m_PageNum;
  int m_PageSize;
  std::optional<double> m_LastUpdateTime;
};
