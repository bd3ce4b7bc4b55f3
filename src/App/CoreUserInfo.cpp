/*
 * Keeps the process-wide user record and runs its in-app messages from arrival to answer. A
 * message enters through addMessage, showMessages puts the first one on screen, and the alert's
 * click handler reports back through messageFinished, which takes it off the list and remembers
 * its id as excluded. The record, the current alert, the shown message and the interrupted flag
 * live in function-local statics that outlast a single call. Records and messages convert to keyed
 * JSON and back, and decoding tolerates missing or wrongly typed containers. CheckMTXUserInfo or
 * SetCoreUserInfo has to run before GetCoreUserInfo returns a record.
 */
#include "App/CoreUserInfo.h"

#include <algorithm>

#include "App/CoreEvents.h"
#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "App/ReplyHandler.h"
#include "App/ReplyParsers.h"
#include "App/ServerSwitches.h"
#include "StoreUI/VXGController.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Values.h"
#include "online/social/PictureImageCache.h"

namespace rc = recordcoding;

namespace {

// Built on first use and returned by reference, so the functions below replace or clear the record
// by assigning through it.
std::shared_ptr<CoreUserInfo>& coreUserInfoSlot() {
  static std::shared_ptr<CoreUserInfo> slot;
  return slot;
}

// The message on screen, held until its alert answers or another message replaces it.
std::shared_ptr<IAMessage>& shownMessageSlot() {
  static std::shared_ptr<IAMessage> shown;
  return shown;
}

// Read in the click handler: while it is true, an answered alert neither tracks the answer nor
// finishes the message.
bool& inAppMessageInterrupted() {
  static bool interrupted = false;
  return interrupted;
}

// These two go to the game listener; the kTrack values below are tracking types passed to
// LogServer.
constexpr int kEventInAppMessageWillAppear = 140;
constexpr int kEventInAppMessageWillDisappear = 141;
constexpr int kTrackMessageShown = 30019, kTrackMessageDeclined = 30020, kTrackMessageAccepted = 30021;
constexpr int kTrackKeyMessageId = 18;

void userInfoTrack(int type, const IAMessage& m) {
  LogServer(type, kTrackKeyMessageId, std::to_string(host::intValue(m.messageId)), 0, nullptr,
            host::nowWallMs());
}

// A nlohmann::json value owns its whole tree, so returning it by value already gives a copy that
// shares nothing with the source.
nlohmann::json userInfoDeepCopy(const nlohmann::json& value) { return value; }

}  // namespace

std::shared_ptr<host::uikit::AlertView>& InAppMessageAlert() {
  static std::shared_ptr<host::uikit::AlertView> alert;
  return alert;
}
void SetInAppMessageInterrupted(bool interrupted) { inAppMessageInterrupted() = interrupted; }
bool IsInAppMessageInterrupted() { return inAppMessageInterrupted(); }

// The language has to equal a row's code exactly: "fr" picks the French row, while "fr-CA" matches
// none and keeps the English default.
InAppMessageLabels InAppMessageButtonLabels(const std::string& language, bool withURL) {
  struct Row {
    const char* lang;
    const char* cancel;
    const char* decline;
    const char* accept;
  };
  static const Row rows[] = {
      {"fr", "ANNULER", "Non, merci", "Oui"},   {"it", "ANNULLA", "No, grazie", "Sì"},
      {"de", "ABBRECHEN", "Nein, danke", "Ja"}, {"es", "CANCELAR", "No, gracias", "Sí"},
      {"ja", "キャンセル", "いいえ", "はい"},   {"zh", "取消", "否,谢谢", "是"},
      {"ko", "취소", "아니요", "예"},           {"nl", "Annuleren", "Nee, bedankt", "Ja"},
      {"ru", "Отмена", "Нет, спасибо", "Да"},   {"pt", "Cancelar", "Não, obrigado", "Sim"},
  };
  Row chosen = {"", "Cancel", "No, Thanks", "YES"};
  for (const Row& r : rows)
    if (language == r.lang) chosen = r;
  // Without a URL there is nothing to accept, so the single button takes the cancel label and not
  // the decline one.
  if (!withURL) return {chosen.cancel, std::nullopt};
  return {chosen.decline, std::string(chosen.accept)};
}

// IAMessage

IAMessage::IAMessage(const IAMessage& other)
    : AlertViewDelegate(),
      std::enable_shared_from_this<IAMessage>(),
      delegate(other.delegate),
      messageId(other.messageId),
      title(other.title),
      message(other.message),
      url(other.url),
      but1(other.but1),
      but2(other.but2),
      but3(other.but3) {}

// The alert was given a plain pointer to this message. If the alert outlives it, the pointer must
// be cleared, or a later click would call into a destroyed object.
IAMessage::~IAMessage() {
  if (auto alert = alert_.lock()) alert->setDelegate(nullptr);
}

std::string IAMessage::idText() const { return host::describe(messageId); }

nlohmann::json IAMessage::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putValue(out, "id", messageId);
  rc::putText(out, "title", title);
  rc::putText(out, "message", message);
  rc::putText(out, "url", url);
  rc::putText(out, "but1", but1);
  rc::putText(out, "but2", but2);
  rc::putText(out, "but3", but3);
  return out;
}

// An id that is neither a number nor a string leaves messageId null. The delegate is not part of
// the archive; showMessages sets it before the message is shown.
std::shared_ptr<IAMessage> IAMessage::decode(const nlohmann::json& coded) {
  auto m = std::make_shared<IAMessage>();
  const nlohmann::json id = rc::getValue(coded, "id");
  if (id.is_number() || id.is_string()) m->messageId = id;
  m->title = rc::getText(coded, "title");
  m->message = rc::getText(coded, "message");
  m->url = rc::getText(coded, "url");
  m->but1 = rc::getText(coded, "but1");
  m->but2 = rc::getText(coded, "but2");
  m->but3 = rc::getText(coded, "but3");
  return m;
}

// The copy constructor leaves alert_ empty, so destroying the copy does not detach the alert that
// the original is showing.
std::shared_ptr<IAMessage> IAMessage::copy() const { return std::make_shared<IAMessage>(*this); }

// The message must already be owned by a shared_ptr, because shared_from_this throws
// std::bad_weak_ptr otherwise.
void IAMessage::show() {
  userInfoTrack(kTrackMessageShown, *this);
  SendEventToGameListener(kEventInAppMessageWillAppear, -1, nullptr);
  auto& held = InAppMessageAlert();
  // The replaced alert loses its delegate first, so a late answer to it cannot reach the earlier
  // message. That message stays in its record's list, since messageFinished was not called for it.
  if (held) {
    held->setDelegate(nullptr);
    held.reset();
  }
  std::vector<std::string> others;
  // The second button needs both a URL and a label; with either one missing the alert has just the
  // but1 button.
  if (url && but2) others.push_back(*but2);
  held = std::make_shared<host::uikit::AlertView>(title.value_or(""), message.value_or(""), this,
                                                  but1.value_or(""), others);
  alert_ = held;
  held->show();
  // The alert knows its delegate only by plain pointer, so this reference keeps the message alive
  // until the answer, even if the record drops it meanwhile.
  shownMessageSlot() = shared_from_this();
}

// Finds out which button was pressed by its text, tracks the answer, opens the URL on acceptance
// and then tells the delegate.
void IAMessage::alertViewClickedButtonAtIndex(host::uikit::AlertView& alert, int buttonIndex) {
  // The hold may be the last reference: it is dropped when this call ends.
  std::shared_ptr<IAMessage> hold;
  // Moving out of the slot empties it. If another message has taken the slot since, it is left
  // untouched.
  if (shownMessageSlot().get() == this) hold = std::move(shownMessageSlot());
  SendEventToGameListener(kEventInAppMessageWillDisappear, -1, nullptr);
  const auto& buttons = alert.buttons();
  // The label is copied because the reset below may free the alert together with its button list.
  // An index outside the list gives an empty text instead of a read past the end.
  const std::string pressed = buttonIndex >= 0 && buttonIndex < static_cast<int>(buttons.size())
                                  ? buttons[buttonIndex]
                                  : std::string();
  if (InAppMessageAlert().get() == &alert) InAppMessageAlert().reset();
  // Leaving here skips messageFinished, so the message stays listed and can be shown again. The
  // disappear event has already gone out, and so still pairs with the appear event from show.
  if (IsInAppMessageInterrupted()) return;
  // Acceptance is tested first, so it wins if both buttons carry the same label.
  if (but2 && url && pressed == *but2) {
    userInfoTrack(kTrackMessageAccepted, *this);
    HandleLaunchURL(*url);
  } else if (but1 && pressed == *but1) {
    userInfoTrack(kTrackMessageDeclined, *this);
  }
  // Both answers finish the message, accepted or declined. The lock keeps the record alive during
  // the call, and a record that is already gone is skipped.
  if (auto d = delegate.lock()) d->messageFinished(*this, false);
}

// CoreUserInfo

nlohmann::json CoreUserInfo::encode() const {
  nlohmann::json out = rc::begin(className());
  rc::putText(out, "qzuid", m_QZUID);
  rc::putIntText(out, "hwid", m_iHWID);
  rc::putIntText(out, "appProdId", m_iAppProdId);
  rc::putIntText(out, "appSellId", m_iAppSellId);
  rc::putText(out, "bundle_Id", m_BundleId);
  rc::putIntText(out, "vxgId", m_iVXGId);
  rc::putText(out, "email", m_Email);
  rc::putText(out, "dob", m_DOB);
  rc::putText(out, "langCode", m_LangCode);
  rc::putText(out, "appVersion", m_AppVersion);
  rc::putText(out, "devToken", m_DeviceToken);
  rc::putIntText(out, "marketOpt", m_bMarketOpt ? 1 : 0);
  // A date of 0 means none and is left out; decode turns the missing key back into 0.
  if (m_ListLastUpdatedTime != 0) rc::putDate(out, "listUpdatedTime", m_ListLastUpdatedTime);
  if (m_ItemsLastUpdatedTime != 0) rc::putDate(out, "itemsUpdatedTime", m_ItemsLastUpdatedTime);
  rc::putValue(out, "trackingData", m_TrackingData);
  rc::putIntText(out, "registered", m_bUserRegistered ? 1 : 0);
  rc::putText(out, "username", m_UserName);
  rc::putText(out, "country", m_Country);
  rc::putValue(out, "eventsCounter", m_EventsCounter);
  rc::putIntText(out, "userLoggingDisabled", m_bUserLoggingDisabled ? 1 : 0);
  rc::putIntText(out, "appLoggingDisabled", m_bAppLoggingDisabled ? 1 : 0);
  rc::putValue(out, "disabledEvents", m_DisabledEvents);
  nlohmann::json messages = nlohmann::json::array();
  for (const auto& m : m_Messages)
    if (m) messages.push_back(m->encode());
  out["messages"] = messages;
  out["excludedMessages"] = m_ExcludedMessageIds;
  rc::putText(out, "torrikGamecode", m_TorrikGameCode);
  rc::putText(out, "facebookAppId", m_FacebookAppId);
  rc::putText(out, "deviceId", m_DeviceId);
  rc::putText(out, "qzuidAtNoUdidUpdate", m_QZUIDAtNoUdidUpdate);
  rc::putText(out, "ageGateDateOfBirthYearMonth", m_AgeGateDateOfBirthYearMonth);
  return out;
}

// Starts from a default record, so a container of the wrong JSON type is ignored and the field
// keeps its empty default.
std::shared_ptr<CoreUserInfo> CoreUserInfo::decode(const nlohmann::json& coded) {
  auto u = std::make_shared<CoreUserInfo>();
  u->m_QZUID = rc::getText(coded, "qzuid");
  u->m_iHWID = 0;  // never restored: the director reply tells it again
  u->m_iAppProdId = rc::getIntText(coded, "appProdId");
  u->m_iAppSellId = rc::getIntText(coded, "appSellId");
  u->m_BundleId = rc::getText(coded, "bundle_Id");
  u->m_iVXGId = rc::getIntText(coded, "vxgId");
  u->m_Email = rc::getText(coded, "email");
  u->m_Password = rc::getText(coded, "passcode");
  u->m_DOB = rc::getText(coded, "dob");
  u->m_LangCode = rc::getText(coded, "langCode");
  u->m_AppVersion = rc::getText(coded, "appVersion");
  u->m_DeviceToken = rc::getText(coded, "devToken");
  u->m_bMarketOpt = rc::getBoolText(coded, "marketOpt");
  u->m_ListLastUpdatedTime = rc::getDate(coded, "listUpdatedTime").value_or(0);
  u->m_ItemsLastUpdatedTime = rc::getDate(coded, "itemsUpdatedTime").value_or(0);
  if (nlohmann::json t = rc::getObject(coded, "trackingData"); t.is_object()) u->m_TrackingData = t;
  u->m_bUserRegistered = rc::getBoolText(coded, "registered");
  u->m_UserName = rc::getText(coded, "username");
  u->m_Country = rc::getText(coded, "country");
  if (nlohmann::json c = rc::getObject(coded, "eventsCounter"); c.is_object()) u->m_EventsCounter = c;
  u->m_bUserLoggingDisabled = rc::getBoolText(coded, "userLoggingDisabled");
  u->m_bAppLoggingDisabled = rc::getBoolText(coded, "appLoggingDisabled");
  if (nlohmann::json d = rc::getArray(coded, "disabledEvents"); d.is_array()) u->m_DisabledEvents = d;
  // Messages are appended in stored order without addMessage's exclusion and duplicate checks;
  // entries that are not objects are skipped.
  if (nlohmann::json ms = rc::getArray(coded, "messages"); ms.is_array())
    for (const auto& m : ms)
      if (m.is_object()) u->m_Messages.push_back(IAMessage::decode(m));
  // Ids stored as numbers go through the same host::describe as idText, so addMessage can compare
  // the two as text.
  if (nlohmann::json ex = rc::getArray(coded, "excludedMessages"); ex.is_array())
    for (const auto& id : ex)
      if (id.is_string() || id.is_number()) u->m_ExcludedMessageIds.push_back(host::describe(id));
  u->m_TorrikGameCode = rc::getText(coded, "torrikGamecode");
  u->m_FacebookAppId = rc::getText(coded, "facebookAppId");
  u->m_DeviceId = rc::getText(coded, "deviceId");
  u->m_QZUIDAtNoUdidUpdate = rc::getText(coded, "qzuidAtNoUdidUpdate");
  u->m_AgeGateDateOfBirthYearMonth = rc::getText(coded, "ageGateDateOfBirthYearMonth");
  return u;
}

std::shared_ptr<QZMTX_UserInfo> QZMTX_UserInfo::decode(const nlohmann::json& coded) {
  nlohmann::json known = coded;
  // Erasing by key throws on a JSON value that is not an object, hence the test.
  if (known.is_object())
    for (const char* key : {"deviceId", "qzuidAtNoUdidUpdate", "ageGateDateOfBirthYearMonth"}) known.erase(key);
  auto u = std::make_shared<QZMTX_UserInfo>();
  // Assigns just the base part, so the object keeps its own class name. Assigning
  // enable_shared_from_this does not touch ownership, so weak_from_this still refers to the new
  // object.
  static_cast<CoreUserInfo&>(*u) = *CoreUserInfo::decode(known);
  return u;
}

// Messages are cloned one by one, and null entries are dropped. A cloned message still points to
// the source message's delegate until showMessages on the copy sets a new one for the first in the
// list.
std::shared_ptr<CoreUserInfo> CoreUserInfo::copy() const {
  auto c = std::make_shared<CoreUserInfo>();
  c->m_QZUID = m_QZUID;
  c->m_iHWID = m_iHWID;
  c->m_iAppProdId = m_iAppProdId;
  c->m_iAppSellId = m_iAppSellId;
  c->m_BundleId = m_BundleId;
  c->m_iVXGId = m_iVXGId;
  c->m_Email = m_Email;
  c->m_Password = m_Password;
  c->m_DOB = m_DOB;
  c->m_LangCode = m_LangCode;
  c->m_AppVersion = m_AppVersion;
  c->m_DeviceToken = m_DeviceToken;
  c->m_bMarketOpt = m_bMarketOpt;
  c->m_ListLastUpdatedTime = m_ListLastUpdatedTime;
  c->m_ItemsLastUpdatedTime = m_ItemsLastUpdatedTime;
  c->m_TrackingData = userInfoDeepCopy(m_TrackingData);
  c->m_bUserRegistered = m_bUserRegistered;
  c->m_UserName = m_UserName;
  c->m_Country = m_Country;
  c->m_EventsCounter = userInfoDeepCopy(m_EventsCounter);
  c->m_bUserLoggingDisabled = m_bUserLoggingDisabled;
  c->m_bAppLoggingDisabled = m_bAppLoggingDisabled;
  c->m_DisabledEvents = userInfoDeepCopy(m_DisabledEvents);
  for (const auto& m : m_Messages)
    if (m) c->m_Messages.push_back(m->copy());
  c->m_ExcludedMessageIds = m_ExcludedMessageIds;
  c->m_TorrikGameCode = m_TorrikGameCode;
  c->m_FacebookAppId = m_FacebookAppId;
  c->m_DeviceId = m_DeviceId;
  c->m_QZUIDAtNoUdidUpdate = m_QZUIDAtNoUdidUpdate;
  c->m_AgeGateDateOfBirthYearMonth = m_AgeGateDateOfBirthYearMonth;
  return c;
}

// Null is ignored. Ids are compared as text, and for a duplicate the message already in the list
// stays.
void CoreUserInfo::addMessage(const std::shared_ptr<IAMessage>& message) {
  if (!message) return;
  const std::string id = message->idText();
  if (std::find(m_ExcludedMessageIds.begin(), m_ExcludedMessageIds.end(), id) != m_ExcludedMessageIds.end())
    return;
  for (const auto& m : m_Messages)
    if (m && m->idText() == id) return;
  m_Messages.push_back(message);
}

// Shows one message and leaves it at the front, so calling again before it is answered shows the
// same one. Once messageFinished has removed it, the next call reaches the following message.
void CoreUserInfo::showMessages() {
  if (m_Messages.empty() || !m_Messages.front()) return;
  std::shared_ptr<IAMessage> first = m_Messages.front();
  // The weak link avoids an ownership cycle between record and message. It is empty if no
  // shared_ptr owns this record, and then the answer would not reach messageFinished.
  first->delegate = weak_from_this();
  first->show();
}

// With keep set nothing changes. Otherwise the entry is found by object identity, not by id, so a
// copy of a listed message is neither removed nor excluded.
void CoreUserInfo::messageFinished(IAMessage& message, bool keep) {
  if (keep) return;
  const std::string id = message.idText();
  auto it =
      std::find_if(m_Messages.begin(), m_Messages.end(), [&](const auto& m) { return m.get() == &message; });
  if (it == m_Messages.end()) return;
  // The record may hold the last reference: keep the message alive for the caller.
  std::shared_ptr<IAMessage> keepAlive = *it;
  m_Messages.erase(it);
  // From here addMessage refuses this id: once the message with id 7 is answered, another one
  // arriving with id 7 is not added.
  m_ExcludedMessageIds.push_back(id);
}

void CoreUserInfo::assignSignedOutQZID(const nlohmann::json& uid) { m_QZUID = host::describe(uid); }

// The pointer is borrowed and stays valid only while something owns the record. A caller that
// holds it across SetCoreUserInfo or ReleaseCoreUserInfo needs the shared form below.
CoreUserInfo* GetCoreUserInfo() { return coreUserInfoSlot().get(); }
std::shared_ptr<CoreUserInfo> GetCoreUserInfoShared() { return coreUserInfoSlot(); }

// Falls back to "en" also when no record exists yet, so it can be called before CheckMTXUserInfo.
std::string GetLanguageCode() {
  const CoreUserInfo* info = GetCoreUserInfo();
  return info && info->m_LangCode ? *info->m_LangCode : std::string("en");
}

// An existing record is left as it is, so repeated calls do not lose its fields.
void CheckMTXUserInfo() {
  if (!coreUserInfoSlot()) coreUserInfoSlot() = std::make_shared<CoreUserInfo>();
}

// Passing null has the same effect as ReleaseCoreUserInfo.
void SetCoreUserInfo(std::shared_ptr<CoreUserInfo> info) { coreUserInfoSlot() = std::move(info); }

void ReleaseCoreUserInfo() { coreUserInfoSlot().reset(); }

void ResetCoreUserInfoForTesting() {
  coreUserInfoSlot().reset();
  // The other values the replies fill go with the record.
  ReleaseServerSwitches();
  ResetPromotionCachesForTesting();
  ResetReplyHandlerForTesting();
  ResetLoggedServerEventsForTesting();
  ResetVXGForTesting();
  PictureImageCache::destroyInstance();
  // The delegate is cleared before the alert is let go, because another owner could keep the alert
  // alive and still deliver a click.
  if (auto& alert = InAppMessageAlert()) {
    alert->setDelegate(nullptr);
    alert.reset();
  }
  SetInAppMessageInterrupted(false);
  shownMessageSlot().reset();
}
