#pragma once
// The online layer's one user and device record, and the in-app messages it keeps until
// the player has answered them.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "App/RecordCoding.h"
#include "host/uikit/AlertView.h"

class IAMessage;

// Told when the player has answered a message.
class MessageDelegate {
 public:
  virtual ~MessageDelegate() = default;
  virtual void messageFinished(IAMessage& message, bool keep) = 0;
};

// One in-app message from the server, shown as a system alert with one button (no URL)
// or two (decline, then accept, which opens the URL).
class IAMessage : public host::uikit::AlertViewDelegate, public std::enable_shared_from_this<IAMessage> {
 public:
  IAMessage() = default;
  IAMessage(const IAMessage& other);
  IAMessage& operator=(const IAMessage&) = delete;
  ~IAMessage() override;

  virtual const char* className() const { return "IAMessage"; }
  nlohmann::json encode() const;
  // Always an IAMessage, whatever class the archive names.
  static std::shared_ptr<IAMessage> decode(const nlohmann::json& coded);
  // A base-class copy; the delegate is shared, the other fields copied.
  std::shared_ptr<IAMessage> copy() const;

  // Records the show, tells the game, replaces the alert on screen with this message's.
  void show();
  void alertViewClickedButtonAtIndex(host::uikit::AlertView& alert, int buttonIndex) override;
  void alertViewCancel() {}

  // The message id as the request table and the excluded list write it.
  std::string idText() const;

  std::weak_ptr<MessageDelegate> delegate;
  nlohmann::json messageId;  // the server's number
  recordcoding::Text title;
  recordcoding::Text message;
  recordcoding::Text url;
  recordcoding::Text but1;
  recordcoding::Text but2;
  recordcoding::Text but3;

 private:
  std::weak_ptr<host::uikit::AlertView> alert_;
};

class QZMTX_Message : public IAMessage {
 public:
  const char* className() const override { return "QZMTX_Message"; }
};

// The alert of the message on screen (null when none) and the flag the application sets
// when it resigns active: an alert taken down then keeps its message for later.
std::shared_ptr<host::uikit::AlertView>& InAppMessageAlert();
void SetInAppMessageInterrupted(bool interrupted);
bool IsInAppMessageInterrupted();
// The button labels for a language (but2 absent without a URL).
struct InAppMessageLabels {
  std::string but1;
  std::optional<std::string> but2;
};
InAppMessageLabels InAppMessageButtonLabels(const std::string& language, bool withURL);

class CoreUserInfo : public MessageDelegate, public std::enable_shared_from_this<CoreUserInfo> {
 public:
  CoreUserInfo() = default;
  ~CoreUserInfo() override = default;

  virtual const char* className() const { return "CoreUserInfo"; }
  // The keyed form. The password is never written: nothing in the system sets it, and a
  // value read from an old archive must not be stored in clear again.
  nlohmann::json encode() const;
  // Always a CoreUserInfo; the hardware id starts at 0; subclassed messages become
  // IAMessage copies.
  static std::shared_ptr<CoreUserInfo> decode(const nlohmann::json& coded);
  // A base-class record sharing no container with this one.
  std::shared_ptr<CoreUserInfo> copy() const;

  // Appends the message unless its id is excluded or already listed.
  void addMessage(const std::shared_ptr<IAMessage>& message);
  // Shows the first waiting message, with this record as its delegate.
  void showMessages();
  void messageFinished(IAMessage& message, bool keep) override;
  void assignSignedOutQZID(const nlohmann::json& uid);

  std::optional<std::string> m_QZUID;
  int m_iHWID = 0;
  int m_iAppProdId = 0;
  int m_iAppSellId = 0;
  std::optional<std::string> m_BundleId;
  int m_iVXGId = 0;
  std::optional<std::string> m_Email;
  std::optional<std::string> m_Password;
  std::optional<std::string> m_DOB;
  std::optional<std::string> m_LangCode;
  std::optional<std::string> m_AppVersion;
  // The push token's text as last registered; empty for none.
  std::optional<std::string> m_DeviceToken;
  bool m_bMarketOpt = false;
  // Dates in seconds since 1970; 0 for none.
  double m_ListLastUpdatedTime = 0;
  double m_ItemsLastUpdatedTime = 0;
  // Tracking events held in memory ("type-count-session" to record) and their counts by type.
  nlohmann::json m_TrackingData = nlohmann::json::object();
  bool m_bUserRegistered = false;
  std::optional<std::string> m_UserName;
  std::optional<std::string> m_Country;
  nlohmann::json m_EventsCounter = nlohmann::json::object();
  bool m_bUserLoggingDisabled = false;
  bool m_bAppLoggingDisabled = false;
  nlohmann::json m_DisabledEvents = nlohmann::json::array();
  std::vector<std::shared_ptr<IAMessage>> m_Messages;
  std::vector<std::string> m_ExcludedMessageIds;
  // The leaderboard service's code for this game, from the director reply.
  std::optional<std::string> m_TorrikGameCode;
  std::optional<std::string> m_FacebookAppId;
  std::optional<std::string> m_DeviceId;
  std::optional<std::string> m_QZUIDAtNoUdidUpdate;
  std::optional<std::string> m_AgeGateDateOfBirthYearMonth;
};

class QZMTX_UserInfo : public CoreUserInfo {
 public:
  const char* className() const override { return "QZMTX_UserInfo"; }
  // Reads the keys of CoreUserInfo's archive up to "facebookAppId": the device id, the
  // user id at the device-id change and the age-gate month keep their plain values, and
  // the hardware id starts at 0.
  static std::shared_ptr<QZMTX_UserInfo> decode(const nlohmann::json& coded);
};

// The record, or null before CheckMTXUserInfo.
CoreUserInfo* GetCoreUserInfo();
// The user record's language code, "en" when it has none.
std::string GetLanguageCode();
std::shared_ptr<CoreUserInfo> GetCoreUserInfoShared();
// Creates the record when none exists.
void CheckMTXUserInfo();
// Replaces the record (a loaded archive).
void SetCoreUserInfo(std::shared_ptr<CoreUserInfo> info);
// Drops the user record (the layer's shut-down).
void ReleaseCoreUserInfo();
void ResetCoreUserInfoForTesting();
