#pragma once
// One Facebook user: the signed-in user or a friend, from a graph result.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "online/social/SocialUser.h"

namespace host::cg {
class Image;
}
struct PictureInfo;
class FacebookUser;

// Told when a user's picture changes.
class FacebookUserPictureDelegate {
 public:
  virtual ~FacebookUserPictureDelegate() = default;
  virtual void facebookUserDidChangePicture(FacebookUser& user) = 0;
};

class FacebookUser {
 public:
  using Text = std::optional<std::string>;
  // Names and ids from "first_name", "last_name", "name", "picture", "id"; "gender" male 0,
  // female 1, else 2; "is_app_user" as an integer. Nulls and values of the wrong kind
  // count as absent.
  static FacebookUser initWithFacebookDictionaryContents(const nlohmann::json& dict);
  nlohmann::json encode() const;

  // The loaded picture, else the bundle's "defaultPic.png".
  std::shared_ptr<host::cg::Image> picture() const;
  // Replaces the picture; a picture (not null) is reported to the picture delegate.
  void setPicture(std::shared_ptr<host::cg::Image> image);
  bool hasLoadedPicture() const { return picture_ != nullptr; }
  // Reports a loaded picture at once; otherwise asks the picture cache for pic_square
  // (under the id pic_square + "_thumb") and reports it when it arrives, or falls back to
  // "defaultPic.png" without a pic_square.
  void loadPictureWithDelegate(FacebookUserPictureDelegate* delegate);
  // The picture cache's answer.
  void imageLoadingDone(const PictureInfo& info);
  static constexpr const char* kDefaultPicture = "defaultPic.png";

  Text first_name;
  Text last_name;
  Text full_name;
  Text pic_square;
  Text facebookId;
  int gender = 2;
  int is_app_user = 0;
  std::shared_ptr<SocialUser> socialUser;
  // Not copied with the record: a copy has no picture delegate and no pending load.
  template <class T>
  struct NotCopied {
    T value{};
    NotCopied() = default;
    NotCopied(const NotCopied&) {}
    NotCopied& operator=(const NotCopied&) { return *this; }
  };
  NotCopied<FacebookUserPictureDelegate*> pictureDelegate;

 private:
  std::shared_ptr<host::cg::Image> picture_;
  // Points at this record while a picture load is pending; the cache's answer finds the
  // record through it, or nothing once the record is gone.
  NotCopied<std::shared_ptr<FacebookUser*>> pendingLoad_;
};
