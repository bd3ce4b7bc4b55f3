#pragma once
// Returns the default avatar gallery with its avatars: found by name in the gallery list
// for the user's language and country, then its avatars loaded; a cached gallery of the
// same name answers at once. Reports 228 with {"gallery"}, else 229, or 37/57.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"
#include "online/social/IdentityRecords.h"

class CRGetDefaultAvatarGallery : public ChainedRequest {
 public:
  explicit CRGetDefaultAvatarGallery(std::optional<std::string> galleryName);

  bool isWaitingToSendNextRequest() const override { return m_State == 3 || m_State == 5; }
  void sendNextRequest() override;
  bool isWaitingForResponseFromRequestId(int requestId, int event) const override;
  void handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) override;
  bool isComplete() const override { return m_State >= 7 && m_State <= 9; }
  void sendCompleteEvent() override;

  const std::optional<std::string>& galleryName() const { return m_DefaultGalleryName; }
  int m_State = 3;
  std::shared_ptr<IdentityAvatarGallery> m_AvatarGallery;
  nlohmann::json m_CompletedResults;

 private:
  std::optional<std::string> m_DefaultGalleryName;
  int m_PendingRequestId = -1;
  int m_ServiceEvent = 37;
};
