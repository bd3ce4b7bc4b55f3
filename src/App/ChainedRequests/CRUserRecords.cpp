// The workflows that read facts about users: records, profiles, privacy and avatars.
#include <map>
#include <memory>

#include "App/ChainedRequests/CRGetAvatarsByUserIds.h"
#include "App/ChainedRequests/CRGetDefaultAvatarGallery.h"
#include "App/ChainedRequests/CRGetProfilePrivacy.h"
#include "App/ChainedRequests/CRGetUserInfos.h"
#include "App/ChainedRequests/CRGetUserProfile.h"
#include "App/ChainedRequests/SignInEvents.h"
#include "App/CoreScheduler.h"
#include "App/CoreUserInfo.h"
#include "App/DirectSocialRequests.h"
#include "App/SocialServiceFunctions.h"
#include "host/foundation/Values.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"
#include "online/social/QZMTX_KORVAModule.h"

namespace {
// These events answer the service calls made below; they are separate from the success and error
// events the creator chose for the completion. The user-info pair has the error first and done
// second, the reverse of the other pairs.
constexpr int kEventUserInfoError = 170, kEventUserInfoDone = 171;
constexpr int kEventProfileDone = 250, kEventProfileError = 251;
constexpr int kEventVisibilityDone = 264, kEventVisibilityError = 265;
constexpr int kEventPrivacyDone = 184, kEventPrivacyError = 185;
constexpr int kEventAvatarsDone = 109, kEventAvatarsError = 110;
constexpr int kEventGalleriesDone = 230, kEventGalleriesError = 231;
constexpr int kEventGalleryAvatarsDone = 232, kEventGalleryAvatarsError = 233;

// The records of the cache for the ids, in the form the events carry.
nlohmann::json UserRecordsJson(const std::vector<std::string>& velmarIds, const std::vector<std::string>& zentariIds) {
  // The records are read at the moment of the call, so a workflow must store its reply in the
  // cache before it builds results from here.
  nlohmann::json out = nlohmann::json::array();
  for (const auto& u : QZMTX_KORVAData::getInstance().getFullSocialUserWithVelmarIds(velmarIds, zentariIds))
    out.push_back(u.encode());
  return out;
}

// 57 stays 57; every other service-level event is a server error.
int UserRecordsServiceEvent(int event) {
  return event == Event_ServerUnavailable ? Event_ServerUnavailable : Event_ServerError;
}

// Delivered to a workflow waiting for it, else to the request's listener.
void UserRecordsDeliver(int event, int requestId, const nlohmann::json& data) {
  DispatchEvent(event, requestId, data, false);
}
}  // namespace

// --- CRGetUserInfos ---

CRGetUserInfos::CRGetUserInfos(std::optional<std::vector<std::string>> velmarIds,
                               std::optional<std::vector<std::string>> zentariIds)
    : m_VelmarIds(std::move(velmarIds)), m_ZentariIds(std::move(zentariIds)) {
  // Only ids the cache cannot answer are requested. With A cached and B not, the call carries B
  // alone and the state is 3; with nothing left to ask, or no lists given, the state is 5 and
  // sendNextRequest does nothing.
  m_UserToRequestVelmarIds = crossCheckCachedFriendUserInfoWithVelmarIdList(m_VelmarIds.value_or(std::vector<std::string>{}));
  m_UserToRequestZentariIds =
      crossCheckCachedFriendUserInfoWithZentariIdList(m_ZentariIds.value_or(std::vector<std::string>{}));
  m_StateUserInfos = m_UserToRequestVelmarIds.empty() && m_UserToRequestZentariIds.empty() ? 5 : 3;
}

// Returns the ids that still need fetching. A cached record settles its id only when it has a
// non-empty persona id; a null or incomplete record leaves the id in the list. Erasing by value
// removes repeated ids together.
std::vector<std::string> CRGetUserInfos::crossCheckCachedFriendUserInfoWithVelmarIdList(
    const std::vector<std::string>& ids) const {
  std::vector<std::string> left = ids;
  for (const auto& record : QZMTX_KORVAData::getInstance().getBasicUserInfoWithVelmarIds(ids))
    if (record && record->personaId && !record->personaId->empty())
      std::erase(left, record->velmarId.value_or(""));
  return left;
}

// Applies the same persona id test, but matches on qzmobileUserId, the record field compared with
// these ids. Matching on velmarId here would leave cached users in the request.
std::vector<std::string> CRGetUserInfos::crossCheckCachedFriendUserInfoWithZentariIdList(
    const std::vector<std::string>& ids) const {
  std::vector<std::string> left = ids;
  for (const auto& record : QZMTX_KORVAData::getInstance().getBasicUserInfoWithZentariIds(ids))
    if (record && record->personaId && !record->personaId->empty())
      std::erase(left, record->qzmobileUserId.value_or(""));
  return left;
}

void CRGetUserInfos::sendNextRequest() {
  if (m_StateUserInfos != 3) return;
  QZMTX_KORVAModule* module = IdentityModuleGetModule();
  // A module that is not running gives -1, so it takes the same failure road as a refused call.
  m_PendingUserInfoRequestId = module ? module->getUserInfo(m_UserToRequestVelmarIds, m_UserToRequestZentariIds) : -1;
  m_StateUserInfos = 4;
  if (m_PendingUserInfoRequestId < 0) {
    // No reply will follow a call that was never made, so the workflow has to fail itself here;
    // left in state 4 it would wait for ever.
    m_CompletedResults = MakeErrorDictionary(nullptr, nullptr, "-21003", nullptr, nullptr);
    m_FailureEvent = m_OriginalErrorEvent;
    m_StateUserInfos = 6;
  }
}

bool CRGetUserInfos::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_StateUserInfos != 4 || requestId != m_PendingUserInfoRequestId) return false;
  // A failed exchange arrives as 37 (or 57): it ends the call like its own error.
  return event == kEventUserInfoDone || event == kEventUserInfoError || IsServiceLevelEvent(event);
}

void CRGetUserInfos::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  // The manager comes here only after isWaitingForResponseFromRequestId has accepted the id and
  // event, so neither is checked again and whatever is not done counts as a failure.
  m_PendingUserInfoRequestId = -1;
  if (event == kEventUserInfoDone) {
    // Entries that are not objects are skipped. A reply without a userInfo array gives an empty
    // update and still ends as a success.
    std::vector<std::shared_ptr<SocialUser>> records;
    if (data.is_object() && data.contains("userInfo") && data["userInfo"].is_array())
      for (const auto& dict : data["userInfo"])
        if (dict.is_object())
          records.push_back(std::make_shared<SocialUser>(SocialUser::decode(dict)));
    QZMTX_KORVAData::getInstance().updateBasicUserInfoWithSocialUsers(records);
    m_StateUserInfos = 5;
    return;
  }
  m_CompletedResults = NormaliseServiceError(data);
  // 57 stays itself; 37 and 111 take the road of the call's own error.
  m_FailureEvent = event == Event_ServerUnavailable ? Event_ServerUnavailable : m_OriginalErrorEvent;
  m_StateUserInfos = 6;
}

void CRGetUserInfos::sendCompleteEvent() {
  int event = m_FailureEvent;
  // Success data is built only now, from the cache and with the full lists the creator gave. Users
  // found in the cache at the start and users just fetched therefore appear in one answer.
  if (m_StateUserInfos == 5) {
    m_CompletedResults = {{"userInfo", UserRecordsJson(m_VelmarIds.value_or(std::vector<std::string>{}),
                                                       m_ZentariIds.value_or(std::vector<std::string>{}))},
                          {"resultCode", "0"}};
    event = m_OriginalSuccessEvent;
  }
  UserRecordsDeliver(event, m_OriginalRequestId, m_CompletedResults);
  finishChainedRequest();
}

// --- CRGetUserProfile ---

CRGetUserProfile::CRGetUserProfile(std::optional<std::string> velmarId) : m_VelmarId(std::move(velmarId)) {
  checkVisibilityAndProfileAndSetState();
}

// Chooses the first state from what the cache holds. Unknown visibility gives 1, where both calls
// are needed, or 5 when the profile is cached and only visibility is missing. Visible without a
// profile gives 3, the profile call alone. The other cases, including a user known to be hidden,
// are answered from the cache in state 7 without a call.
void CRGetUserProfile::checkVisibilityAndProfileAndSetState() {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  const std::optional<bool> visible = cache.getProfileVisibilityWithVelmarId(m_VelmarId.value_or(""));
  const bool profile = cache.getUserProfile(m_VelmarId.value_or("")) != nullptr;
  if (!visible) {
    m_State = profile ? 5 : 1;
  } else if (*visible && !profile) {
    m_State = 3;
  } else {
    buildSuccessResults();
    m_State = 7;
  }
}

void CRGetUserProfile::sendNextRequest() {
  // From 1 both calls go out together. The state may change only after both tests, because each
  // reads the starting state: 1 becomes 2, 3 becomes 4 and 5 becomes 6.
  if (m_State == 1 || m_State == 3) m_PendingRequestIdForProfile = GetUserProfilePrivate(m_VelmarId);
  if (m_State == 1 || m_State == 5) m_PendingRequestIdForVisibility = CheckProfileVisibility(m_VelmarId);
  m_State = m_State == 1 ? 2 : m_State == 3 ? 4 : m_State == 5 ? 6 : m_State;
}

bool CRGetUserProfile::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (isComplete()) return false;
  // -1 marks a call that is not out, so it must never count as a match.
  const bool profile = requestId == m_PendingRequestIdForProfile && requestId != -1;
  const bool visibility = requestId == m_PendingRequestIdForVisibility && requestId != -1;
  if (!profile && !visibility) return false;
  // A service-level event on either open call ends the workflow, whichever answer was expected
  // next.
  if (IsServiceLevelEvent(event)) return true;
  // State 2 takes both answers, 4 only the profile and 6 only the visibility.
  if (profile && (m_State == 2 || m_State == 4)) return event == kEventProfileDone || event == kEventProfileError;
  if (visibility && (m_State == 2 || m_State == 6))
    return event == kEventVisibilityDone || event == kEventVisibilityError;
  return false;
}

void CRGetUserProfile::abandonPendingCalls() {
  // The call still out is abandoned: its answer must reach nobody.
  if (m_PendingRequestIdForProfile != -1) IgnoreResponse(m_PendingRequestIdForProfile, kEventProfileDone, kEventProfileError);
  if (m_PendingRequestIdForVisibility != -1)
    IgnoreResponse(m_PendingRequestIdForVisibility, kEventVisibilityDone, kEventVisibilityError);
  m_PendingRequestIdForProfile = m_PendingRequestIdForVisibility = -1;
}

void CRGetUserProfile::handleResponseFromRequestId(int requestId, int event, const nlohmann::json& data) {
  // This must be settled before the pending id is cleared, since afterwards the two calls could
  // not be told apart.
  const bool fromProfile = requestId == m_PendingRequestIdForProfile;
  if (fromProfile)
    m_PendingRequestIdForProfile = -1;
  else
    m_PendingRequestIdForVisibility = -1;
  if (IsServiceLevelEvent(event)) {
    // The answered call's id is already -1, so only the other call, if still out, is told to be
    // ignored.
    abandonPendingCalls();
    m_CompletedResults = nullptr;
    m_ServiceEvent = UserRecordsServiceEvent(event);
    m_State = 9;
    return;
  }
  if (m_State == 2) {
    // With both calls out, the first good answer decides what is still awaited: the profile first
    // leads to 6, the visibility first to 4. The result is not built until the second one arrives.
    if (fromProfile && event == kEventProfileDone) {
      handleProfileResponseWithData(data);
      m_State = 6;
    } else if (!fromProfile && event == kEventVisibilityDone) {
      m_State = 4;
    } else {
      // One failure settles the workflow, so the second call is given up before the error is
      // stored.
      abandonPendingCalls();
      buildErrorResultsWithData(data);
      m_State = 8;
    }
    return;
  }
  if (m_State == 4 || m_State == 6) {
    // Only one answer is outstanding here, the profile in 4 or the visibility in 6, and its done
    // event completes the workflow.
    const bool done = event == (m_State == 4 ? kEventProfileDone : kEventVisibilityDone);
    if (done) {
      // The profile has to reach the cache before buildSuccessResults, which reads the user's
      // record back from there.
      if (m_State == 4) handleProfileResponseWithData(data);
      buildSuccessResults();
      m_State = 7;
    } else {
      buildErrorResultsWithData(data);
      m_State = 8;
    }
  }
}

void CRGetUserProfile::handleProfileResponseWithData(const nlohmann::json& data) {
  // A reply without a userProfile object leaves the cache untouched; the caller carries on as
  // after a usable one.
  if (!data.is_object() || !data.contains("userProfile") || !data["userProfile"].is_object()) return;
  QZMTX_KORVAData::getInstance().updateUserProfileCache(
      m_VelmarId, std::make_shared<IdentityUserProfile>(IdentityUserProfile::decode(data["userProfile"])));
}

void CRGetUserProfile::buildSuccessResults() {
  m_CompletedResults = {{"userInfo", UserRecordsJson({m_VelmarId.value_or("")}, {})}, {"resultCode", "0"}};
}

void CRGetUserProfile::buildErrorResultsWithData(const nlohmann::json& data) { m_CompletedResults = NormaliseServiceError(data); }

void CRGetUserProfile::sendCompleteEvent() {
  // State 10 means cancelled: no event goes out, but the request id is still released below.
  if (m_State != 10) {
    const int event = m_State == 7 ? m_OriginalSuccessEvent : m_State == 8 ? m_OriginalErrorEvent : m_ServiceEvent;
    UserRecordsDeliver(event, m_OriginalRequestId, m_CompletedResults);
  }
  finishChainedRequest();
}

// Returns true to tell the manager that the cancellation is handled here, so the id does not enter
// its set of cancelled requests. State 10 then keeps sendCompleteEvent quiet. A second call
// changes nothing.
bool CRGetUserProfile::cancel() {
  if (m_IsCanceled) return true;
  // Both open calls are cancelled and their ids cleared, so a late answer no longer matches this
  // workflow.
  for (int* pending : {&m_PendingRequestIdForProfile, &m_PendingRequestIdForVisibility})
    if (*pending != -1) {
      CancelRequestById(*pending);
      *pending = -1;
    }
  m_State = 10;
  // The base sets the mark that stops the manager from sending more calls for this workflow. Its
  // false result is dropped because this class reports the cancel as handled.
  ChainedRequest::cancel();
  return true;
}

// --- CRGetProfilePrivacy ---

void CRGetProfilePrivacy::sendNextRequest() {
  if (m_state != 1) return;
  m_pendingRequestId = GetProfilePrivacyPrivate();
  m_state = 2;
}

bool CRGetProfilePrivacy::isWaitingForResponseFromRequestId(int requestId, int event) const {
  // Service-level events are accepted for the pending id in addition to the call's own two events,
  // and each of the three outcomes has its own final state: 3, 4 or 5.
  if (requestId != m_pendingRequestId || isComplete()) return false;
  return IsServiceLevelEvent(event) || (m_state == 2 && (event == kEventPrivacyDone || event == kEventPrivacyError));
}

void CRGetProfilePrivacy::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  m_pendingRequestId = -1;
  if (IsServiceLevelEvent(event)) {
    m_completedResults = nullptr;
    m_serviceEvent = UserRecordsServiceEvent(event);
    m_state = 5;
  } else if (event == kEventPrivacyDone) {
    // A reply without a setting reads as everyone's.
    std::string setting = "everyone";
    if (data.is_object() && data.contains("privacySetting") && !data["privacySetting"].is_null())
      setting = host::describe(data["privacySetting"]);
    // Lower case makes the comparison ignore case: "Everyone" yields "4", and any other text, such
    // as "friends", yields "1". The cast to unsigned char is needed because tolower is undefined
    // for negative char values.
    for (char& c : setting) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    m_completedResults = {{"privacySetting", setting == "everyone" ? "4" : "1"}, {"resultCode", "0"}};
    m_state = 3;
  } else {
    m_completedResults = NormaliseServiceError(data);
    m_state = 4;
  }
}

void CRGetProfilePrivacy::sendCompleteEvent() {
  const int event = m_state == 3 ? m_OriginalSuccessEvent : m_state == 4 ? m_OriginalErrorEvent : m_serviceEvent;
  UserRecordsDeliver(event, m_OriginalRequestId, m_completedResults);
  finishChainedRequest();
}

// --- CRGetAvatarsByUserIds ---

CRGetAvatarsByUserIds::CRGetAvatarsByUserIds(std::optional<std::vector<std::string>> velmarIds)
    : m_VelmarIds(std::move(velmarIds)) {
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  // An id is answered from the cache only if it maps to an avatar and that avatar's record is
  // cached too. An id mapped to avatar 12 is still requested when avatar 12 itself is absent.
  // Empty ids are left out of the request.
  for (const auto& id : m_VelmarIds.value_or(std::vector<std::string>{})) {
    if (id.empty()) continue;
    const std::optional<int> avatarId = cache.getUserAvatarMapping(id);
    if (!avatarId || !cache.getAvatar(*avatarId)) m_VelmarIdsToRequest.push_back(id);
  }
  if (m_VelmarIdsToRequest.empty()) {
    // Nothing to fetch: the results are built at once and state 3 makes the workflow ready to
    // report without a call.
    buildSuccessResults();
    m_State = 3;
  } else {
    m_State = 1;
  }
}

void CRGetAvatarsByUserIds::sendNextRequest() {
  if (m_State != 1) return;
  m_PendingRequestId = IdentityModuleGetAvatarsByUserIds(m_VelmarIdsToRequest);
  // A refused call gets no reply, so the error is stored here and the workflow fails at once.
  if (m_PendingRequestId < 0) {
    m_CompletedResults = MakeErrorDictionary(nullptr, nullptr, "-21003", nullptr, nullptr);
    m_FailureEvent = m_OriginalErrorEvent;
    m_State = 4;
  } else {
    m_State = 2;
  }
}

bool CRGetAvatarsByUserIds::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (m_State != 2 || requestId != m_PendingRequestId) return false;
  return event == kEventAvatarsDone || event == kEventAvatarsError || IsServiceLevelEvent(event);
}

void CRGetAvatarsByUserIds::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  m_PendingRequestId = -1;
  if (event == kEventAvatarsDone) {
    QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
    // A reply of the wrong shape is treated as an empty list, so the done event still leads to a
    // success built from what the cache has.
    const nlohmann::json entries =
        data.is_object() && data.contains("userAvatars") && data["userAvatars"].is_array() ? data["userAvatars"]
                                                                                          : nlohmann::json::array();
    // One avatar per id: a later entry replaces an earlier one.
    std::map<int, IdentityAvatar> avatars;
    for (const auto& entry : entries)
      if (entry.is_object() && entry.contains("avatar") && entry["avatar"].is_object()) {
        // Two users who share avatar 12 bring its record twice; keyed by id, it reaches the cache
        // once.
        IdentityAvatar avatar = IdentityAvatar::decode(entry["avatar"]);
        avatars[avatar.avatarId] = avatar;
      }
    std::vector<IdentityAvatar> unique;
    for (auto& [id, avatar] : avatars) unique.push_back(avatar);
    cache.updateAvatarCacheWithAvatarArray(unique);
    // The raw entries are passed here because the unique list no longer says which user has which
    // avatar. Both updates must come before buildSuccessResults, which reads the cache.
    cache.updateUserAvatarMapWithArray(entries);
    buildSuccessResults();
    m_State = 3;
    return;
  }
  m_CompletedResults = NormaliseServiceError(data);
  // Only 57 passes through unchanged. Other service-level events become the creator's error event,
  // whereas the profile and privacy workflows report Event_ServerError for them.
  m_FailureEvent = event == Event_ServerUnavailable ? Event_ServerUnavailable : m_OriginalErrorEvent;
  m_State = 4;
}

void CRGetAvatarsByUserIds::buildSuccessResults() {
  m_CompletedResults = {{"userInfo", UserRecordsJson(m_VelmarIds.value_or(std::vector<std::string>{}), {})},
                        {"resultCode", "0"}};
}

void CRGetAvatarsByUserIds::sendCompleteEvent() {
  UserRecordsDeliver(m_State == 3 ? m_OriginalSuccessEvent : m_FailureEvent, m_OriginalRequestId, m_CompletedResults);
  finishChainedRequest();
}

// --- CRGetDefaultAvatarGallery ---

CRGetDefaultAvatarGallery::CRGetDefaultAvatarGallery(std::optional<std::string> galleryName)
    : m_DefaultGalleryName(std::move(galleryName)) {
  // The cached gallery serves only if its name equals the wanted one. It then becomes the result
  // directly, and state 7 means that no call is made.
  const auto cached = QZMTX_KORVAData::getInstance().getDefaultAvatarGallery();
  if (cached && cached->galleryName == m_DefaultGalleryName) {
    m_AvatarGallery = cached;
    m_CompletedResults = {{"gallery", cached->encode()}};
    m_State = 7;
  }
}

void CRGetDefaultAvatarGallery::sendNextRequest() {
  // A full fetch passes through here twice: 3 asks for the list of galleries and moves to 4, then
  // 5 asks for the avatars of the chosen gallery and moves to 6. Other states send nothing.
  if (m_State == 3) {
    std::string key = GetLanguageCode();
    const auto country = QZMTX_KORVAData::getInstance().getCountry();
    // Language "en" with country "US" gives the key "en_US"; without a country the key is "en"
    // alone.
    if (country && !country->empty()) key += "_" + *country;
    m_PendingRequestId = GetFrontendGalleries(key);
    m_State = 4;
  } else if (m_State == 5) {
    m_PendingRequestId =
        IdentityModuleGetAvatarsByGalleryId(m_AvatarGallery ? m_AvatarGallery->galleryId : 0, std::nullopt, std::nullopt);
    if (m_PendingRequestId < 0) {
      m_CompletedResults = MakeErrorDictionary(nullptr, nullptr, "-21003", nullptr, nullptr);
      m_State = 8;
    } else {
      m_State = 6;
    }
  }
}

bool CRGetDefaultAvatarGallery::isWaitingForResponseFromRequestId(int requestId, int event) const {
  if (requestId != m_PendingRequestId || isComplete()) return false;
  if (IsServiceLevelEvent(event)) return true;
  // Each step accepts only its own pair of events, so an answer of the other kind is not taken for
  // the current one.
  if (m_State == 4) return event == kEventGalleriesDone || event == kEventGalleriesError;
  if (m_State == 6) return event == kEventGalleryAvatarsDone || event == kEventGalleryAvatarsError;
  return false;
}

void CRGetDefaultAvatarGallery::handleResponseFromRequestId(int /*requestId*/, int event, const nlohmann::json& data) {
  m_PendingRequestId = -1;
  if (IsServiceLevelEvent(event)) {
    m_CompletedResults = nullptr;
    m_ServiceEvent = UserRecordsServiceEvent(event);
    m_State = 9;
    return;
  }
  if (m_State == 4) {
    if (event == kEventGalleriesDone) {
      if (data.is_object() && data.contains("galleryList") && data["galleryList"].is_array())
        for (const auto& coded : data["galleryList"]) {
          auto gallery = std::make_shared<IdentityAvatarGallery>(IdentityAvatarGallery::decode(coded));
          // The first gallery with the wanted name is taken and the rest of the list is not
          // decoded.
          if (gallery->galleryName == m_DefaultGalleryName) {
            m_AvatarGallery = gallery;
            break;
          }
        }
      // Finding the gallery opens the second step through state 5. A list without that name, or a
      // reply without a list, ends in the error "-1007".
      if (m_AvatarGallery) {
        m_State = 5;
      } else {
        m_CompletedResults = MakeErrorDictionary(nullptr, nullptr, "-1007", nullptr, nullptr);
        m_State = 8;
      }
    } else {
      m_CompletedResults = NormaliseServiceError(data);
      m_State = 8;
    }
  } else if (m_State == 6) {
    if (event == kEventGalleryAvatarsDone) {
      std::vector<IdentityAvatar> avatars;
      if (data.is_object() && data.contains("avatarList") && data["avatarList"].is_array())
        for (const auto& coded : data["avatarList"]) avatars.push_back(IdentityAvatar::decode(coded));
      // The avatars must be in the gallery before it is encoded and cached, otherwise the answer
      // and the cached copy would lack them.
      m_AvatarGallery->avatars = avatars;
      QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
      cache.updateAvatarCacheWithAvatarArray(avatars);
      m_CompletedResults = {{"gallery", m_AvatarGallery->encode()}};
      // From now on a workflow for the same gallery name finishes in its constructor.
      cache.setDefaultAvatarGallery(m_AvatarGallery);
      m_State = 7;
    } else {
      m_CompletedResults = NormaliseServiceError(data);
      m_State = 8;
    }
  }
}

void CRGetDefaultAvatarGallery::sendCompleteEvent() {
  // State 9 sends the service-level event with null data, while 7 and 8 use the creator's own
  // events.
  const int event = m_State == 7 ? m_OriginalSuccessEvent : m_State == 8 ? m_OriginalErrorEvent : m_ServiceEvent;
  UserRecordsDeliver(event, m_OriginalRequestId, m_CompletedResults);
  finishChainedRequest();
}
