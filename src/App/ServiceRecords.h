#pragma once
// The records the online core makes from the servers' answers about promotions, news
// feeds, registration texts, logo messages and other games. Each has a keyed form
// (encode/decode, see RecordCoding.h) used by the archives and by the result
// dictionaries that carry records to listeners. Copies are plain values of the base
// class: a copy made from a subclass is a base-class record.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "App/RecordCoding.h"
#include "host/foundation/KeyedArchive.h"

class Banner {
 public:
  virtual ~Banner() = default;
  virtual const char* className() const { return "Banner"; }
  nlohmann::json encode() const;
  static Banner decode(const nlohmann::json& coded);
  Banner copy() const { return Banner(*this); }

  int m_iBannerId = 0;
  recordcoding::Text m_Title;
  recordcoding::Text m_URL;
  std::optional<std::string> m_ImgData;
  recordcoding::Text m_Type;
};

class QZMTX_Banner : public Banner {
 public:
  const char* className() const override { return "QZMTX_Banner"; }
};

class Ticker {
 public:
  virtual ~Ticker() = default;
  virtual const char* className() const { return "Ticker"; }
  nlohmann::json encode() const;
  static Ticker decode(const nlohmann::json& coded);
  Ticker copy() const { return Ticker(*this); }

  int m_iTickerId = 0;
  recordcoding::Text m_Title;
  recordcoding::Text m_URL;
  recordcoding::Text m_Message;
  recordcoding::Text m_Type;
};

class QZMTX_Ticker : public Ticker {
 public:
  const char* className() const override { return "QZMTX_Ticker"; }
};

// An archive that names a subclass decodes into it.
std::unique_ptr<Banner> DecodeBannerArchive(const nlohmann::json& coded);
std::unique_ptr<Ticker> DecodeTickerArchive(const nlohmann::json& coded);

class GameInfo {
 public:
  static constexpr const char* className() { return "GameInfo"; }
  nlohmann::json encode() const;
  static GameInfo decode(const nlohmann::json& coded);
  GameInfo copy() const { return *this; }
  std::string description() const;

  int m_sellId = 0;
  int m_frimboVXGId = 0;
  int m_productId = 0;
  recordcoding::Text m_bundleId;
  recordcoding::Text m_bundleIdentifier;
  recordcoding::Text m_title;
  recordcoding::Text m_imageUrl;
  recordcoding::Text m_gameUrl;
  recordcoding::Text m_storeUrl;
  bool m_isChallengeable = false;
};

class LogoMessage {
 public:
  static constexpr const char* className() { return "LogoMessage"; }
  nlohmann::json encode() const;
  static LogoMessage decode(const nlohmann::json& coded);

  int m_messageId = 0;
  recordcoding::Text m_messageType;
  recordcoding::Text m_title;
  recordcoding::Text m_body;
  recordcoding::Text m_imageURL;
  recordcoding::Text m_buttonTitle;
  recordcoding::Text m_actionLink;
  int m_requiredLoginStatusToView = 0;
};

class NewsFeed_ActionLink {
 public:
  static constexpr const char* className() { return "NewsFeed_ActionLink"; }
  nlohmann::json encode() const;
  static NewsFeed_ActionLink decode(const nlohmann::json& coded);

  int m_actionId = 0;
  recordcoding::Text m_action;
  recordcoding::Text m_link;
};

class NewsFeed_Content {
 public:
  static constexpr const char* className() { return "NewsFeed_Content"; }
  nlohmann::json encode() const;
  static NewsFeed_Content decode(const nlohmann::json& coded);
  std::string description() const;

  recordcoding::Text m_newsFeedId;
  int m_productId = 0;
  int m_sellId = 0;
  recordcoding::Text m_actor;
  recordcoding::Text m_owner;
  recordcoding::Text m_categoryIconUrl;
  recordcoding::Text m_categoryLabel;
  recordcoding::Text m_imageUrl;
  recordcoding::Text m_message;
  // Kept as the server sent it (normally a text).
  nlohmann::json m_metadata;
  recordcoding::Date m_createdDate;
  recordcoding::Text m_title;
  recordcoding::Text m_displayname;
  // Null when the archive held no list; the reply parser always makes one.
  std::optional<std::vector<NewsFeed_ActionLink>> m_actionLinks;
  bool m_challengeable = false;
};

class NewsFeed {
 public:
  static constexpr const char* className() { return "NewsFeed"; }
  nlohmann::json encode() const;
  static NewsFeed decode(const nlohmann::json& coded);

  std::vector<NewsFeed_Content> m_newsFeed;
};

class RegistrationMessage {
 public:
  static constexpr const char* className() { return "RegistrationMessage"; }
  nlohmann::json encode() const;
  static RegistrationMessage decode(const nlohmann::json& coded);

  int m_messageId = 0;
  recordcoding::Text m_title;
  recordcoding::Text m_message;
  recordcoding::Text m_URL;
  int m_type = 0;
};

class OptionalRegistrationField {
 public:
  static constexpr const char* className() { return "OptionalRegistrationField"; }
  nlohmann::json encode() const;
  static OptionalRegistrationField decode(const nlohmann::json& coded);

  int m_fieldId = 0;
  int m_fieldType = 0;
  recordcoding::Text m_label;
  recordcoding::Text m_textMsg;
  int m_position = 0;
  int m_screenType = 0;
};

// Archive bytes of a record (the keyed archive with the record's class name), and the
// keyed form inside archive bytes (null when the bytes are not an archive).
template <typename Record>
std::string ArchiveRecord(const Record& record) {
  return host::archiveData(record.className(), record.encode());
}
nlohmann::json UnarchiveRecordData(const std::string& bytes);
