#pragma once
// The small records the identity, friends and avatar services answer with: an avatar, an
// avatar gallery, the e-mail discoverability and the two kinds of friend invitation. The
// user profile is in IdentityUserProfile.h. Keyed forms are JSON objects with "$class"
// (App/RecordCoding.h); decoding reads a missing or wrongly typed key as absent, 0 or false.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class SocialUser;

class IdentityAvatar {
 public:
  static constexpr const char* className() { return "IdentityAvatar"; }
  nlohmann::json encode() const;
  static IdentityAvatar decode(const nlohmann::json& coded);
  // Numbers, flag and texts copied; nothing is shared with the source.
  IdentityAvatar copy() const { return *this; }

  int avatarId = 0;
  int order = 0;
  std::optional<std::string> imageUrl;
  std::optional<std::string> imageUrlMedium;
  std::optional<std::string> imageUrlLarge;
  bool isRecent = false;
  std::optional<std::string> statusName;
  int statusId = 0;
  std::optional<std::string> typeName;
  int typeId = 0;
  int galleryId = 0;
  std::optional<std::string> galleryName;
};

class IdentityAvatarGallery {
 public:
  static constexpr const char* className() { return "IdentityAvatarGallery"; }
  nlohmann::json encode() const;
  static IdentityAvatarGallery decode(const nlohmann::json& coded);

  int galleryId = 0;
  std::optional<std::string> galleryName;
  std::optional<std::string> galleryText;
  std::optional<std::string> statusName;
  int statusId = 0;
  // Seconds since 1970.
  std::optional<double> lastUpdateTime;
  std::optional<std::vector<IdentityAvatar>> avatars;
};

class IdentityEmailOptInStatus {
 public:
  static constexpr const char* className() { return "IdentityEmailOptInStatus"; }
  nlohmann::json encode() const;
  static IdentityEmailOptInStatus decode(const nlohmann::json& coded);
  bool discoverableByEmail = false;
  // 4 for everyone, 1 otherwise (as the reply parser sets it).
  int visibility = 0;
};

// The other party of a friend invitation.
class IdentityInvite {
 public:
  virtual ~IdentityInvite() = default;
  std::shared_ptr<SocialUser> user;
};
class IdentitySentInvite : public IdentityInvite {};
class IdentityReceivedInvite : public IdentityInvite {};

// Keyed form of an invitation: its class ("IdentitySentInvite" or
// "IdentityReceivedInvite") and its user's keyed form under "user".
nlohmann::json EncodeIdentityInvite(const IdentityInvite& invite);
