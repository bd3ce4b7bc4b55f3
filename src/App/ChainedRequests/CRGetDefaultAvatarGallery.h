#pragma once
// Fetches the avatars of a gallery, reporting one result under its request id. This form keeps what it was
// made with and takes no step; its steps come with the social workflows.
#include <optional>
#include <string>
#include <utility>

#include "App/ChainedRequests/ChainedRequest.h"

class CRGetDefaultAvatarGallery : public ChainedRequest {
 public:
  explicit CRGetDefaultAvatarGallery(std::optional<std::string> galleryName)
      : m_GalleryName(std::move(galleryName)) {}

  const std::optional<std::string>& galleryName() const { return m_GalleryName; }

 private:
  std::optional<std::string> m_GalleryName;
};
