/*
 * Converts the avatar, gallery, e-mail status and invitation records to keyed JSON, and all but
 * the invitations back again. Each encoder starts from an object carrying the class name and adds
 * the fields one by one; the matching decoder reads the same keys into a default record. A key
 * renamed on one side must be renamed on the other, or the value silently falls back to its
 * default. Galleries and invitations nest the keyed forms of their avatars and user.
 */
#include "online/social/IdentityRecords.h"

#include "App/RecordCoding.h"
#include "online/social/SocialUser.h"

namespace rc = recordcoding;

nlohmann::json IdentityAvatar::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putInt(out, "avatarId", avatarId);
  rc::putInt(out, "order", order);
  rc::putText(out, "imageUrl", imageUrl);
  rc::putText(out, "imageUrlMedium", imageUrlMedium);
  rc::putText(out, "imageUrlLarge", imageUrlLarge);
  rc::putBool(out, "isRecent", isRecent);
  rc::putText(out, "statusName", statusName);
  rc::putInt(out, "statusId", statusId);
  rc::putText(out, "typeName", typeName);
  rc::putInt(out, "typeId", typeId);
  rc::putInt(out, "galleryId", galleryId);
  rc::putText(out, "galleryName", galleryName);
  return out;
}

IdentityAvatar IdentityAvatar::decode(const nlohmann::json& coded) {
  IdentityAvatar a;
  a.avatarId = rc::getInt(coded, "avatarId");
  a.order = rc::getInt(coded, "order");
  a.imageUrl = rc::getText(coded, "imageUrl");
  a.imageUrlMedium = rc::getText(coded, "imageUrlMedium");
  a.imageUrlLarge = rc::getText(coded, "imageUrlLarge");
  a.isRecent = rc::getBool(coded, "isRecent");
  a.statusName = rc::getText(coded, "statusName");
  a.statusId = rc::getInt(coded, "statusId");
  a.typeName = rc::getText(coded, "typeName");
  a.typeId = rc::getInt(coded, "typeId");
  a.galleryId = rc::getInt(coded, "galleryId");
  a.galleryName = rc::getText(coded, "galleryName");
  return a;
}

nlohmann::json IdentityAvatarGallery::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putInt(out, "galleryId", galleryId);
  rc::putText(out, "galleryName", galleryName);
  rc::putText(out, "galleryText", galleryText);
  rc::putText(out, "statusName", statusName);
  rc::putInt(out, "statusId", statusId);
  rc::putDate(out, "lastUpdateTime", lastUpdateTime);
  // An absent list writes no "avatars" key, while an empty one writes an empty array, so decoding
  // can tell the two apart.
  if (avatars) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& a : *avatars) list.push_back(a.encode());
    out["avatars"] = list;
  }
  return out;
}

IdentityAvatarGallery IdentityAvatarGallery::decode(const nlohmann::json& coded) {
  IdentityAvatarGallery g;
  g.galleryId = rc::getInt(coded, "galleryId");
  g.galleryName = rc::getText(coded, "galleryName");
  g.galleryText = rc::getText(coded, "galleryText");
  g.statusName = rc::getText(coded, "statusName");
  g.statusId = rc::getInt(coded, "statusId");
  g.lastUpdateTime = rc::getDate(coded, "lastUpdateTime");
  if (nlohmann::json list = rc::getArray(coded, "avatars"); list.is_array()) {
    // Created before the loop, so an empty array decodes to a present, empty list. Elements that
    // are not objects are skipped: one avatar object followed by 7 gives a list of one.
    g.avatars.emplace();
    for (const auto& a : list)
      if (a.is_object()) g.avatars->push_back(IdentityAvatar::decode(a));
  }
  return g;
}

nlohmann::json IdentityEmailOptInStatus::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putBool(out, "discoverableByEmail", discoverableByEmail);
  rc::putInt(out, "visibility", visibility);
  return out;
}

IdentityEmailOptInStatus IdentityEmailOptInStatus::decode(const nlohmann::json& coded) {
  IdentityEmailOptInStatus status;
  status.discoverableByEmail = rc::getBool(coded, "discoverableByEmail");
  status.visibility = rc::getInt(coded, "visibility");
  return status;
}

nlohmann::json EncodeIdentityInvite(const IdentityInvite& invite) {
  // Anything that is not a sent invitation is named as a received one, so a further subclass would
  // need its own test here. The cast works because the base class has a virtual destructor.
  nlohmann::json out =
      rc::begin(dynamic_cast<const IdentitySentInvite*>(&invite) ? "IdentitySentInvite" : "IdentityReceivedInvite");
  // A null user leaves the key out.
  if (invite.user) out["user"] = invite.user->encode();
  return out;
}
