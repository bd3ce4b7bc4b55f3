/*
 * Turns one graph user into a record, writes a record out as JSON and fetches the user's picture
 * through the picture cache. The two JSON shapes differ: the reader takes "name", "picture" and
 * "id", while encode writes "full_name", "pic_square" and "facebookId", so encoded output is not
 * input for the reader. A picture load leaves a token in pendingLoad_; the cache's callback
 * reaches the record only while that token lives, and setPicture then tells the delegate.
 */
#include "online/social/FacebookUser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "host/foundation/Values.h"
#include "host/graphics2d/Png.h"
#include "online/social/PictureImageCache.h"

namespace {

std::optional<std::string> graphText(const nlohmann::json& dict, const char* key) {
  auto it = dict.find(key);
  // A nested value counts as absent too, so a "picture" sent as an object leaves pic_square unset.
  if (it == dict.end() || it->is_null() || it->is_object() || it->is_array()) return std::nullopt;
  return host::describe(*it);
}

}  // namespace

FacebookUser FacebookUser::initWithFacebookDictionaryContents(const nlohmann::json& dict) {
  FacebookUser u;
  if (!dict.is_object()) return u;
  u.first_name = graphText(dict, "first_name");
  u.last_name = graphText(dict, "last_name");
  u.full_name = graphText(dict, "name");
  u.pic_square = graphText(dict, "picture");
  if (auto app = graphText(dict, "is_app_user")) {
    // Text without a leading number gives 0; "3000000000" is cut to 2147483647.
    const long long v = std::strtoll(app->c_str(), nullptr, 10);  // clamps, unlike atoi
    u.is_app_user = int(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  }
  u.facebookId = graphText(dict, "id");
  const auto gender = graphText(dict, "gender");
  // An absent gender equals neither literal and so gives 2.
  u.gender = gender == "male" ? 0 : gender == "female" ? 1 : 2;
  return u;
}

nlohmann::json FacebookUser::encode() const {
  nlohmann::json out = nlohmann::json::object();
  auto put = [&](const char* key, const Text& value) {
    if (value) out[key] = *value;
  };
  put("first_name", first_name);
  put("last_name", last_name);
  put("full_name", full_name);
  put("pic_square", pic_square);
  put("facebookId", facebookId);
  out["gender"] = gender;
  out["is_app_user"] = is_app_user;
  if (socialUser) out["socialUser"] = socialUser->encode();
  return out;
}

std::shared_ptr<host::cg::Image> FacebookUser::picture() const {
  return picture_ ? picture_ : host::cg::loadNamedImage(kDefaultPicture);
}

void FacebookUser::setPicture(std::shared_ptr<host::cg::Image> image) {
  picture_ = std::move(image);
  if (picture_ && pictureDelegate.value) pictureDelegate.value->facebookUserDidChangePicture(*this);
}

void FacebookUser::loadPictureWithDelegate(FacebookUserPictureDelegate* delegate) {
  pictureDelegate.value = delegate;
  if (picture_ && delegate) {
    delegate->facebookUserDidChangePicture(*this);
    return;
  }
  if (!pic_square || pic_square->empty()) {
    setPicture(host::cg::loadNamedImage(kDefaultPicture));
    return;
  }
  // A new token replaces the one of an earlier load, whose callback then finds nothing and is
  // dropped.
  pendingLoad_.value = std::make_shared<FacebookUser*>(this);
  std::weak_ptr<FacebookUser*> self = pendingLoad_.value;
  setPicture(PictureImageCache::sharedPictureImageCache().cachedImageWithID(
      *pic_square + "_thumb", *pic_square, pendingLoad_.value.get(), [self](const PictureInfo& info) {
        // The locked pointer keeps the token alive while imageLoadingDone resets pendingLoad_.
        if (auto user = self.lock()) (*user)->imageLoadingDone(info);
      }));
}

void FacebookUser::imageLoadingDone(const PictureInfo& info) {
  // Reset before the delegate is told, so a load it starts from the callback keeps its own token.
  pendingLoad_.value.reset();
  setPicture(info.image);
}
