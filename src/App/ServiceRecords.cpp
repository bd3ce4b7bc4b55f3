#include "App/ServiceRecords.h"

#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"

using namespace recordcoding;

nlohmann::json Banner::encode() const {
  json out = begin(className());
  putIntText(out, "m_iBannerId", m_iBannerId);
  putText(out, "m_Title", m_Title);
  putText(out, "m_URL", m_URL);
  putData(out, "m_ImgData", m_ImgData);
  putText(out, "m_Type", m_Type);
  return out;
}

Banner Banner::decode(const nlohmann::json& coded) {
  Banner b;
  b.m_iBannerId = getIntText(coded, "m_iBannerId");
  b.m_Title = getText(coded, "m_Title");
  b.m_URL = getText(coded, "m_URL");
  b.m_ImgData = getData(coded, "m_ImgData");
  b.m_Type = getText(coded, "m_Type");
  return b;
}

nlohmann::json Ticker::encode() const {
  json out = begin(className());
  putIntText(out, "tickerId", m_iTickerId);
  putText(out, "title", m_Title);
  putText(out, "url", m_URL);
  putText(out, "message", m_Message);
  putText(out, "type", m_Type);
  return out;
}

Ticker Ticker::decode(const nlohmann::json& coded) {
  Ticker t;
  t.m_iTickerId = getIntText(coded, "tickerId");
  t.m_Title = getText(coded, "title");
  t.m_URL = getText(coded, "url");
  t.m_Message = getText(coded, "message");
  t.m_Type = getText(coded, "type");
  return t;
}

std::unique_ptr<Banner> DecodeBannerArchive(const nlohmann::json& coded) {
  std::unique_ptr<Banner> out =
      classOf(coded) == "QZMTX_Banner" ? std::make_unique<QZMTX_Banner>() : std::make_unique<Banner>();
  static_cast<Banner&>(*out) = Banner::decode(coded);
  return out;
}

std::unique_ptr<Ticker> DecodeTickerArchive(const nlohmann::json& coded) {
  std::unique_ptr<Ticker> out =
      classOf(coded) == "QZMTX_Ticker" ? std::make_unique<QZMTX_Ticker>() : std::make_unique<Ticker>();
  static_cast<Ticker&>(*out) = Ticker::decode(coded);
  return out;
}

nlohmann::json GameInfo::encode() const {
  json out = begin(className());
  putInt(out, "m_sellId", m_sellId);
  putInt(out, "m_frimboVXGId", m_frimboVXGId);
  putInt(out, "m_productId", m_productId);
  putText(out, "m_bundleId", m_bundleId);
  putText(out, "m_bundleIdentifier", m_bundleIdentifier);
  putText(out, "m_title", m_title);
  putText(out, "m_imageUrl", m_imageUrl);
  putText(out, "m_gameUrl", m_gameUrl);
  putText(out, "m_storeUrl", m_storeUrl);
  putBool(out, "m_isChallengeable", m_isChallengeable);
  return out;
}

GameInfo GameInfo::decode(const nlohmann::json& coded) {
  GameInfo g;
  g.m_sellId = getInt(coded, "m_sellId");
  g.m_frimboVXGId = getInt(coded, "m_frimboVXGId");
  g.m_productId = getInt(coded, "m_productId");
  g.m_bundleId = getText(coded, "m_bundleId");
  g.m_bundleIdentifier = getText(coded, "m_bundleIdentifier");
  g.m_title = getText(coded, "m_title");
  g.m_imageUrl = getText(coded, "m_imageUrl");
  g.m_gameUrl = getText(coded, "m_gameUrl");
  g.m_storeUrl = getText(coded, "m_storeUrl");
  g.m_isChallengeable = getBool(coded, "m_isChallengeable");
  return g;
}

std::string GameInfo::description() const {
  return "GameInfo sellId(" + std::to_string(m_sellId) + ") bundleId(" + m_bundleId.value_or("(null)") +
         ") title(" + m_title.value_or("(null)") + ")";
}

nlohmann::json LogoMessage::encode() const {
  json out = begin(className());
  putIntText(out, "m_messageId", m_messageId);
  putText(out, "m_messageType", m_messageType);
  putText(out, "m_title", m_title);
  putText(out, "m_body", m_body);
  putText(out, "m_imageURL", m_imageURL);
  putText(out, "m_buttonTitle", m_buttonTitle);
  putText(out, "m_actionLink", m_actionLink);
  putIntText(out, "m_requiredLoginStatusToView", m_requiredLoginStatusToView);
  return out;
}

LogoMessage LogoMessage::decode(const nlohmann::json& coded) {
  LogoMessage m;
  m.m_messageId = getIntText(coded, "m_messageId");
  m.m_messageType = getText(coded, "m_messageType");
  m.m_title = getText(coded, "m_title");
  m.m_body = getText(coded, "m_body");
  m.m_imageURL = getText(coded, "m_imageURL");
  m.m_buttonTitle = getText(coded, "m_buttonTitle");
  m.m_actionLink = getText(coded, "m_actionLink");
  m.m_requiredLoginStatusToView = getIntText(coded, "m_requiredLoginStatusToView");
  return m;
}

nlohmann::json NewsFeed_ActionLink::encode() const {
  json out = begin(className());
  putIntText(out, "m_actionId", m_actionId);
  putText(out, "m_action", m_action);
  putText(out, "m_link", m_link);
  return out;
}

NewsFeed_ActionLink NewsFeed_ActionLink::decode(const nlohmann::json& coded) {
  NewsFeed_ActionLink l;
  l.m_actionId = getIntText(coded, "m_actionId");
  l.m_action = getText(coded, "m_action");
  l.m_link = getText(coded, "m_link");
  return l;
}

nlohmann::json NewsFeed_Content::encode() const {
  json out = begin(className());
  putText(out, "m_newsFeedId", m_newsFeedId);
  putIntText(out, "m_productId", m_productId);
  putIntText(out, "m_sellId", m_sellId);
  putText(out, "m_actor", m_actor);
  putText(out, "m_owner", m_owner);
  putText(out, "m_categoryIconUrl", m_categoryIconUrl);
  putText(out, "m_categoryLabel", m_categoryLabel);
  putText(out, "m_imageUrl", m_imageUrl);
  putText(out, "m_message", m_message);
  putValue(out, "m_metadata", m_metadata);
  putDate(out, "m_createdDate", m_createdDate);
  putText(out, "m_title", m_title);
  putText(out, "m_displayname", m_displayname);
  if (m_actionLinks) {
    json links = json::array();
    for (const auto& l : *m_actionLinks) links.push_back(l.encode());
    out["m_actionLinks"] = links;
  }
  putBool(out, "m_challengeable", m_challengeable);
  return out;
}

NewsFeed_Content NewsFeed_Content::decode(const nlohmann::json& coded) {
  NewsFeed_Content c;
  c.m_newsFeedId = getText(coded, "m_newsFeedId");
  c.m_productId = getIntText(coded, "m_productId");
  c.m_sellId = getIntText(coded, "m_sellId");
  c.m_actor = getText(coded, "m_actor");
  c.m_owner = getText(coded, "m_owner");
  c.m_categoryIconUrl = getText(coded, "m_categoryIconUrl");
  c.m_categoryLabel = getText(coded, "m_categoryLabel");
  c.m_imageUrl = getText(coded, "m_imageUrl");
  c.m_message = getText(coded, "m_message");
  c.m_metadata = getValue(coded, "m_metadata");
  c.m_createdDate = getDate(coded, "m_createdDate");
  c.m_title = getText(coded, "m_title");
  c.m_displayname = getText(coded, "m_displayname");
  const json links = getArray(coded, "m_actionLinks");
  if (links.is_array()) {
    c.m_actionLinks.emplace();
    for (const auto& l : links)
      if (l.is_object()) c.m_actionLinks->push_back(NewsFeed_ActionLink::decode(l));
  }
  c.m_challengeable = getBool(coded, "m_challengeable");
  return c;
}

std::string NewsFeed_Content::description() const {
  const std::string created = m_createdDate ? host::formatDate(static_cast<int64_t>(*m_createdDate * 1000),
                                                               "yyyy-MM-dd HH:mm:ss", true) +
                                                  " +0000"
                                            : "(null)";
  return "newsFeedId(" + m_newsFeedId.value_or("(null)") + ") productId(" + std::to_string(m_productId) +
         ") sellId(" + std::to_string(m_sellId) + ") createdDate(" + created + ") owner(" +
         m_owner.value_or("(null)") + ") display(" + m_displayname.value_or("(null)") + ") cat(" +
         m_categoryLabel.value_or("(null)") + ") msg(" + m_message.value_or("(null)") + ")";
}

nlohmann::json NewsFeed::encode() const {
  json out = begin(className());
  json list = json::array();
  for (const auto& c : m_newsFeed) list.push_back(c.encode());
  out["m_newsFeed"] = list;
  return out;
}

NewsFeed NewsFeed::decode(const nlohmann::json& coded) {
  NewsFeed f;
  const json list = getArray(coded, "m_newsFeed");
  if (list.is_array())
    for (const auto& c : list)
      if (c.is_object()) f.m_newsFeed.push_back(NewsFeed_Content::decode(c));
  return f;
}

nlohmann::json RegistrationMessage::encode() const {
  json out = begin(className());
  putIntText(out, "m_messageId", m_messageId);
  putText(out, "m_title", m_title);
  putText(out, "m_message", m_message);
  putText(out, "m_URL", m_URL);
  putIntText(out, "m_type", m_type);
  return out;
}

RegistrationMessage RegistrationMessage::decode(const nlohmann::json& coded) {
  RegistrationMessage m;
  m.m_messageId = getIntText(coded, "m_messageId");
  m.m_title = getText(coded, "m_title");
  m.m_message = getText(coded, "m_message");
  m.m_URL = getText(coded, "m_URL");
  m.m_type = getIntText(coded, "m_type");
  return m;
}

nlohmann::json OptionalRegistrationField::encode() const {
  json out = begin(className());
  putIntText(out, "m_fieldId", m_fieldId);
  putIntText(out, "m_fieldType", m_fieldType);
  putText(out, "m_label", m_label);
  putText(out, "m_textMsg", m_textMsg);
  putIntText(out, "m_position", m_position);
  putIntText(out, "m_screenType", m_screenType);
  return out;
}

OptionalRegistrationField OptionalRegistrationField::decode(const nlohmann::json& coded) {
  OptionalRegistrationField f;
  f.m_fieldId = getIntText(coded, "m_fieldId");
  f.m_fieldType = getIntText(coded, "m_fieldType");
  f.m_label = getText(coded, "m_label");
  f.m_textMsg = getText(coded, "m_textMsg");
  f.m_position = getIntText(coded, "m_position");
  f.m_screenType = getIntText(coded, "m_screenType");
  return f;
}

nlohmann::json UnarchiveRecordData(const std::string& bytes) {
  auto archived = host::unarchiveData(bytes);
  if (!archived || !archived->root.is_object()) return nullptr;
  return archived->root;
}
