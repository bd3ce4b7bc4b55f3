#pragma once
// Posts a story to a news feed, reporting one result under its request id. This form keeps what it was
// made with and takes no step; its steps come with the social workflows.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRPostStory : public ChainedRequest {
 public:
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
        m_ImageURL(std::move(imageURL)) {}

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
};
