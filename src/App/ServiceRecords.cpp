/*
 * Turns the record classes into keyed JSON forms and back again. An encode opens the form with
 * rc::begin and the class name, then puts the fields under fixed keys; the matching decode starts
 * from a default record and reads the same keys with the matching getter. A key or a put/get pair
 * therefore has to change on both sides together, or forms already stored lose that field. A news
 * feed nests: the feed encodes its contents, and each content encodes its action links. The
 * archive helpers at the edges pick the banner or ticker class from the stored name and unwrap
 * archive bytes into the keyed form.
 */
#include "App/ServiceRecords.h"

#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"

namespace rc = recordcoding;

// The virtual className() makes a QZMTX_Banner write its own name here without overriding encode.
// DecodeBannerArchive relies on that name to choose the class again.
nlohmann::json Banner::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putIntText(out, "m_iBannerId", m_iBannerId);
  rc::putText(out, "m_Title", m_Title);
  rc::putText(out, "m_URL", m_URL);
  rc::putData(out, "m_ImgData", m_ImgData);
  rc::putText(out, "m_Type", m_Type);
  return out;
}

// Returns a plain Banner by value whatever class name the form carries. Use DecodeBannerArchive
// where the subclass has to survive.
Banner Banner::decode(const nlohmann::json& coded) {
  Banner b;
  b.m_iBannerId = rc::getIntText(coded, "m_iBannerId");
  b.m_Title = rc::getText(coded, "m_Title");
  b.m_URL = rc::getText(coded, "m_URL");
  b.m_ImgData = rc::getData(coded, "m_ImgData");
  b.m_Type = rc::getText(coded, "m_Type");
  return b;
}

// The ticker keys are short names such as "tickerId" and "title", not the member names that the
// other records use. Making them match the members would leave stored tickers unreadable.
nlohmann::json Ticker::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putIntText(out, "tickerId", m_iTickerId);
  rc::putText(out, "title", m_Title);
  rc::putText(out, "url", m_URL);
  rc::putText(out, "message", m_Message);
  rc::putText(out, "type", m_Type);
  return out;
}

Ticker Ticker::decode(const nlohmann::json& coded) {
  Ticker t;
  t.m_iTickerId = rc::getIntText(coded, "tickerId");
  t.m_Title = rc::getText(coded, "title");
  t.m_URL = rc::getText(coded, "url");
  t.m_Message = rc::getText(coded, "message");
  t.m_Type = rc::getText(coded, "type");
  return t;
}

// The result is never null: a form that names QZMTX_Banner gives that class, and one with another
// name or none gives a plain Banner. Only the subclass name is tested, so a further subclass needs
// its own case.
std::unique_ptr<Banner> DecodeBannerArchive(const nlohmann::json& coded) {
  std::unique_ptr<Banner> out =
      rc::classOf(coded) == "QZMTX_Banner" ? std::make_unique<QZMTX_Banner>() : std::make_unique<Banner>();
  // The assignment goes through the base class, so it fills the base fields and leaves the
  // object's real type as created above. Nothing is lost while QZMTX_Banner adds no fields; a
  // field added there would have to be decoded separately.
  static_cast<Banner&>(*out) = Banner::decode(coded);
  return out;
}

std::unique_ptr<Ticker> DecodeTickerArchive(const nlohmann::json& coded) {
  std::unique_ptr<Ticker> out =
      rc::classOf(coded) == "QZMTX_Ticker" ? std::make_unique<QZMTX_Ticker>() : std::make_unique<Ticker>();
  // As for banners, only the Ticker part is assigned and the object stays a QZMTX_Ticker if it was
  // made as one.
  static_cast<Ticker&>(*out) = Ticker::decode(coded);
  return out;
}

// The three ids go through putInt and getInt, while the other records store their integers with
// putIntText and getIntText. Keep each pair matched when adding a field.
nlohmann::json GameInfo::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putInt(out, "m_sellId", m_sellId);
  rc::putInt(out, "m_frimboVXGId", m_frimboVXGId);
  rc::putInt(out, "m_productId", m_productId);
  rc::putText(out, "m_bundleId", m_bundleId);
  rc::putText(out, "m_bundleIdentifier", m_bundleIdentifier);
  rc::putText(out, "m_title", m_title);
  rc::putText(out, "m_imageUrl", m_imageUrl);
  rc::putText(out, "m_gameUrl", m_gameUrl);
  rc::putText(out, "m_storeUrl", m_storeUrl);
  rc::putBool(out, "m_isChallengeable", m_isChallengeable);
  return out;
}

GameInfo GameInfo::decode(const nlohmann::json& coded) {
  GameInfo g;
  g.m_sellId = rc::getInt(coded, "m_sellId");
  g.m_frimboVXGId = rc::getInt(coded, "m_frimboVXGId");
  g.m_productId = rc::getInt(coded, "m_productId");
  g.m_bundleId = rc::getText(coded, "m_bundleId");
  g.m_bundleIdentifier = rc::getText(coded, "m_bundleIdentifier");
  g.m_title = rc::getText(coded, "m_title");
  g.m_imageUrl = rc::getText(coded, "m_imageUrl");
  g.m_gameUrl = rc::getText(coded, "m_gameUrl");
  g.m_storeUrl = rc::getText(coded, "m_storeUrl");
  g.m_isChallengeable = rc::getBool(coded, "m_isChallengeable");
  return g;
}

// A one-line text for logs, where a missing text shows as "(null)": sell id 12 without a bundle id
// and titled "Chess" gives "GameInfo sellId(12) bundleId((null)) title(Chess)".
std::string GameInfo::description() const {
  return "GameInfo sellId(" + std::to_string(m_sellId) + ") bundleId(" + m_bundleId.value_or("(null)") +
         ") title(" + m_title.value_or("(null)") + ")";
}

nlohmann::json LogoMessage::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putIntText(out, "m_messageId", m_messageId);
  rc::putText(out, "m_messageType", m_messageType);
  rc::putText(out, "m_title", m_title);
  rc::putText(out, "m_body", m_body);
  rc::putText(out, "m_imageURL", m_imageURL);
  rc::putText(out, "m_buttonTitle", m_buttonTitle);
  rc::putText(out, "m_actionLink", m_actionLink);
  rc::putIntText(out, "m_requiredLoginStatusToView", m_requiredLoginStatusToView);
  return out;
}

LogoMessage LogoMessage::decode(const nlohmann::json& coded) {
  LogoMessage m;
  m.m_messageId = rc::getIntText(coded, "m_messageId");
  m.m_messageType = rc::getText(coded, "m_messageType");
  m.m_title = rc::getText(coded, "m_title");
  m.m_body = rc::getText(coded, "m_body");
  m.m_imageURL = rc::getText(coded, "m_imageURL");
  m.m_buttonTitle = rc::getText(coded, "m_buttonTitle");
  m.m_actionLink = rc::getText(coded, "m_actionLink");
  m.m_requiredLoginStatusToView = rc::getIntText(coded, "m_requiredLoginStatusToView");
  return m;
}

nlohmann::json NewsFeed_ActionLink::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putIntText(out, "m_actionId", m_actionId);
  rc::putText(out, "m_action", m_action);
  rc::putText(out, "m_link", m_link);
  return out;
}

NewsFeed_ActionLink NewsFeed_ActionLink::decode(const nlohmann::json& coded) {
  NewsFeed_ActionLink l;
  l.m_actionId = rc::getIntText(coded, "m_actionId");
  l.m_action = rc::getText(coded, "m_action");
  l.m_link = rc::getText(coded, "m_link");
  return l;
}

nlohmann::json NewsFeed_Content::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putText(out, "m_newsFeedId", m_newsFeedId);
  rc::putIntText(out, "m_productId", m_productId);
  rc::putIntText(out, "m_sellId", m_sellId);
  rc::putText(out, "m_actor", m_actor);
  rc::putText(out, "m_owner", m_owner);
  rc::putText(out, "m_categoryIconUrl", m_categoryIconUrl);
  rc::putText(out, "m_categoryLabel", m_categoryLabel);
  rc::putText(out, "m_imageUrl", m_imageUrl);
  rc::putText(out, "m_message", m_message);
  // Goes through putValue, not putText, because the metadata is held as raw JSON and need not be a
  // text.
  rc::putValue(out, "m_metadata", m_metadata);
  rc::putDate(out, "m_createdDate", m_createdDate);
  rc::putText(out, "m_title", m_title);
  rc::putText(out, "m_displayname", m_displayname);
  // The key is written only when a list is held, so "no list" and "an empty list" stay different:
  // the first leaves the key out, the second writes an empty array.
  if (m_actionLinks) {
    nlohmann::json links = nlohmann::json::array();
    for (const auto& l : *m_actionLinks) links.push_back(l.encode());
    out["m_actionLinks"] = links;
  }
  rc::putBool(out, "m_challengeable", m_challengeable);
  return out;
}

NewsFeed_Content NewsFeed_Content::decode(const nlohmann::json& coded) {
  NewsFeed_Content c;
  c.m_newsFeedId = rc::getText(coded, "m_newsFeedId");
  c.m_productId = rc::getIntText(coded, "m_productId");
  c.m_sellId = rc::getIntText(coded, "m_sellId");
  c.m_actor = rc::getText(coded, "m_actor");
  c.m_owner = rc::getText(coded, "m_owner");
  c.m_categoryIconUrl = rc::getText(coded, "m_categoryIconUrl");
  c.m_categoryLabel = rc::getText(coded, "m_categoryLabel");
  c.m_imageUrl = rc::getText(coded, "m_imageUrl");
  c.m_message = rc::getText(coded, "m_message");
  c.m_metadata = rc::getValue(coded, "m_metadata");
  c.m_createdDate = rc::getDate(coded, "m_createdDate");
  c.m_title = rc::getText(coded, "m_title");
  c.m_displayname = rc::getText(coded, "m_displayname");
  const nlohmann::json links = rc::getArray(coded, "m_actionLinks");
  // The list is created before the loop, so an empty array comes back as a held, empty list and
  // not as null. Elements that are not objects are skipped: an array of an object, a number and an
  // object gives two links.
  if (links.is_array()) {
    c.m_actionLinks.emplace();
    for (const auto& l : links)
      if (l.is_object()) c.m_actionLinks->push_back(NewsFeed_ActionLink::decode(l));
  }
  c.m_challengeable = rc::getBool(coded, "m_challengeable");
  return c;
}

std::string NewsFeed_Content::description() const {
  // The date is in seconds and is multiplied before the cast, so a fraction survives into the
  // milliseconds: 1.5 becomes 1500. The "+0000" is fixed text and fits only while the formatting
  // stays in UTC.
  const std::string created = m_createdDate ? host::formatDate(static_cast<int64_t>(*m_createdDate * 1000),
                                                               "yyyy-MM-dd HH:mm:ss", true) +
                                                  " +0000"
                                            : "(null)";
  return "newsFeedId(" + m_newsFeedId.value_or("(null)") + ") productId(" + std::to_string(m_productId) +
         ") sellId(" + std::to_string(m_sellId) + ") createdDate(" + created + ") owner(" +
         m_owner.value_or("(null)") + ") display(" + m_displayname.value_or("(null)") + ") cat(" +
         m_categoryLabel.value_or("(null)") + ") msg(" + m_message.value_or("(null)") + ")";
}

// The list is written even when it is empty, since a feed has no "no list" state as the action
// links do.
nlohmann::json NewsFeed::encode() const {
  nlohmann::json out = rc::begin(className());
  nlohmann::json list = nlohmann::json::array();
  for (const auto& c : m_newsFeed) list.push_back(c.encode());
  out["m_newsFeed"] = list;
  return out;
}

// A form without a list gives an empty feed, and elements that are not objects are dropped. The
// order of the remaining contents is kept.
NewsFeed NewsFeed::decode(const nlohmann::json& coded) {
  NewsFeed f;
  const nlohmann::json list = rc::getArray(coded, "m_newsFeed");
  if (list.is_array())
    for (const auto& c : list)
      if (c.is_object()) f.m_newsFeed.push_back(NewsFeed_Content::decode(c));
  return f;
}

nlohmann::json RegistrationMessage::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putIntText(out, "m_messageId", m_messageId);
  rc::putText(out, "m_title", m_title);
  rc::putText(out, "m_message", m_message);
  rc::putText(out, "m_URL", m_URL);
  rc::putIntText(out, "m_type", m_type);
  return out;
}

RegistrationMessage RegistrationMessage::decode(const nlohmann::json& coded) {
  RegistrationMessage m;
  m.m_messageId = rc::getIntText(coded, "m_messageId");
  m.m_title = rc::getText(coded, "m_title");
  m.m_message = rc::getText(coded, "m_message");
  m.m_URL = rc::getText(coded, "m_URL");
  m.m_type = rc::getIntText(coded, "m_type");
  return m;
}

nlohmann::json OptionalRegistrationField::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putIntText(out, "m_fieldId", m_fieldId);
  rc::putIntText(out, "m_fieldType", m_fieldType);
  rc::putText(out, "m_label", m_label);
  rc::putText(out, "m_textMsg", m_textMsg);
  rc::putIntText(out, "m_position", m_position);
  rc::putIntText(out, "m_screenType", m_screenType);
  return out;
}

OptionalRegistrationField OptionalRegistrationField::decode(const nlohmann::json& coded) {
  OptionalRegistrationField f;
  f.m_fieldId = rc::getIntText(coded, "m_fieldId");
  f.m_fieldType = rc::getIntText(coded, "m_fieldType");
  f.m_label = rc::getText(coded, "m_label");
  f.m_textMsg = rc::getText(coded, "m_textMsg");
  f.m_position = rc::getIntText(coded, "m_position");
  f.m_screenType = rc::getIntText(coded, "m_screenType");
  return f;
}

// Null also stands for an archive whose root is not an object, so callers need just one null test
// before decoding. The class name is not checked here; the caller has to choose the decode that
// fits the record.
nlohmann::json UnarchiveRecordData(const std::string& bytes) {
  auto archived = host::unarchiveData(bytes);
  if (!archived || !archived->root.is_object()) return nullptr;
  return archived->root;
}
