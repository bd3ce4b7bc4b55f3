#pragma once
// Deletes a story from the news feed, reporting one result under its request id. This form keeps what it was
// made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRDeleteStory : public ChainedRequest {
 public:
  explicit CRDeleteStory(std::optional<std::string> newsFeedId) : m_NewsFeedId(std::move(newsFeedId)) {}

  const std::optional<std::string>& newsFeedId() const { return m_NewsFeedId; }

 private:
  std::optional<std::string> m_NewsFeedId;
};
