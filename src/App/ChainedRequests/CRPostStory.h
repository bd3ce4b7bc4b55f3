/*
 * Holds the story's fields and the state of its one request, which moves from ready to sent and
 * then to one of three end states.
 */
#pragma once
// Posts one story to a user's news feed. Reports 46 or 47 with the reply, 37 with the
// data after a server error (57 for an unavailable server).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "App/ChainedRequests/ChainedRequest.h"

// The state drives the whole exchange: 1 allows the send, 2 accepts an answer, and 3 to 5 count as
// complete. No path leads back to 1, so a failed post is not repeated and another attempt needs a
// new object.
class CRPostStory : public ChainedRequest {
 public:
  // Takes its arguments by value and moves them into the members, so the request can be sent later
  // without relying on the caller's objects. Nothing is checked here; absent values stay absent
  // and are passed on as they are when the request is sent.
  CRPostStory(std::optional<std::string> ownerId, std::optional<std::string> category,
              std::optional<std::string> templateLabel, nlohmann::json overrideValues,
              std::optional<std::string> actionLink, std::optional<std::string> metadata,
              std::optional<std::string> imageURL)
      : m_OwnerId(std::move(ownerId)),
        m_Category(std::move(category)),
        m_TemplateLabel(std::move(templateLabel)),
        m_OverrideValues(std::move(overrideValues)),
        m_ActionLink(std::move(actionLink)),
        m_Metadata(std::move(metadata)),
        m_ImageURL(std::move(imageURL)),
        m_State(1) {}

  bool isWaitingToSendNextRequest() const override { return m_State == 1; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 3 && m_State <= 5; }
  void sendCompleteEvent() override;

  const std::optional<std::string>& ownerId() const { return m_OwnerId; }
  const std::optional<std::string>& category() const { return m_Category; }
  const std::optional<std::string>& templateLabel() const { return m_TemplateLabel; }
  const nlohmann::json& overrideValues() const { return m_OverrideValues; }
  const std::optional<std::string>& actionLink() const { return m_ActionLink; }
  const std::optional<std::string>& metadata() const { return m_Metadata; }
  const std::optional<std::string>& imageURL() const { return m_ImageURL; }

 private:
  std::optional<std::string> m_OwnerId;
  std::optional<std::string> m_Category;
  std::optional<std::string> m_TemplateLabel;
  nlohmann::json m_OverrideValues;
  std::optional<std::string> m_ActionLink;
  std::optional<std::string> m_Metadata;
  std::optional<std::string> m_ImageURL;
  int m_State;  // 1 ready, 2 sent, 3 succeeded, 4 failed, 5 failed by a service-level event
  // Stays -1 until the send; answers are matched against it only in state 2.
  int m_PendingRequestId = -1;
  int serviceEvent_ = 37;
  nlohmann::json m_CompletedResults;
};
