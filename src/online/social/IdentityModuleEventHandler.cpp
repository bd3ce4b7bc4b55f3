// Every result of the identity module passes here: raw reply contents become user and
// invitation records, the cache follows invitations, blocks and friend ids, results that
// mark friends wait for a fresh friend list, and the follow-up workflows start.
#include <memory>

#include "App/ChainedRequests/CRGetRegisteredUsersByFacebookId.h"
#include "App/ChainedRequests/CRInviteGetUserInfo.h"
#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "host/foundation/Values.h"
#include "online/social/FriendListDependentRequestMgr.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {

using json = nlohmann::json;

// The account id text when it is non-empty and reads as a 64-bit number other than 0.
bool HandlerIsAccountId(const json& value) {
  // Null, booleans, arrays and objects are refused before any text is made, so a caller can pass a
  // null default for a missing key and get false. The text "0" is refused as well.
  if (!value.is_string() && !value.is_number()) return false;
  const std::string text = host::describe(value);
  return !text.empty() && host::textToLongLong(text) != 0;
}

// Gives empty text for a non-object, a missing key or a null value, so callers test only for
// emptiness. The contains check must come before the lookup, because indexing a const object with
// a missing key is undefined in nlohmann::json.
std::string HandlerText(const json& dict, const char* key) {
  return dict.is_object() && dict.contains(key) && !dict[key].is_null() ? host::describe(dict[key]) : std::string();
}

// Answers a reference, either into the caller's result, which must outlive it, or to one static
// empty array. Loops over a missing or wrongly typed key therefore run zero times.
const json& HandlerArray(const json& result, const char* key) {
  static const json empty = json::array();
  return result.is_object() && result.contains(key) && result[key].is_array() ? result[key] : empty;
}

// Builds one encoded user per object entry, in reply order, with the friend mark read from the
// cache at this moment. The answer is an array even when the reply has no "userInfo".
json HandlerUserInfos(const json& result) {
  json users = json::array();
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  for (const json& entry : HandlerArray(result, "userInfo")) {
    if (!entry.is_object()) continue;
    const bool isFriend = cache.isIdInFriendsList(HandlerText(entry, "velmarId"));
    users.push_back(SocialUser::initWithKorvaDictionaryContents(entry, isFriend, std::nullopt).encode());
  }
  return users;
}

// Some results mark their users as friends: while signed in with a stale friend list they
// wait for the friend ids. A replay posts: holding again would change the list under the
// walk and loop through failing refreshes.
bool HandlerHoldForFriendList(int done, int error, int requestId, const json& result) {
  // False tells the caller to carry on with the result now; true means the queue has it and the
  // caller must return without posting.
  if (!IsIdentityServiceLoggedIn() || !QZMTX_KORVAData::getInstance().isFriendListStale()) return false;
  FriendListDependentRequestMgr& queue = FriendListDependentRequestMgr::getInstance();
  if (queue.isReplaying()) return false;
  // Queued before the friend ids are requested, so that the answer to that request, 281 or 280,
  // finds this result already waiting.
  queue.addDependentRequestWithEventId(done, error, requestId, result);
  IdentityModuleGetKorvaFriendIds();
  return true;
}

// Takes over the invitations and the request id; the caller returns without posting, leaving the
// answer to the workflow. The id and both event numbers are set before the manager gets the
// workflow.
void HandlerStartInviteWorkflow(std::vector<std::shared_ptr<IdentityInvite>> invites, int requestId, int done,
                                int error) {
  auto workflow = std::make_shared<CRInviteGetUserInfo>(std::move(invites));
  workflow->initOriginalRequestId(requestId, done, error);
  workflow->removeRequestIdOnFinish(false);
  ChainedRequestManager::getInstance().addChainedRequest(workflow);
}

void HandlerPost(int event, int requestId, json result, bool postLater) {
  if (!IdentityModuleIsInitialised()) return;
  if (result.is_object()) {
    // Either a non-zero "resultCode" or a non-zero "error" marks a failure, whatever the event
    // number. "error" is turned into text first, so 5 and "5" count alike. For example, a
    // "resultCode" of 7 with no "error" becomes "errorCode" "7". Keys added by the switch, such as
    // "userInfo", are not carried into the normalised dictionary.
    const bool failed = (result.contains("resultCode") && host::intValue(result["resultCode"]) != 0) ||
                        (result.contains("error") && host::intValue(json(host::describe(result["error"]))) != 0);
    if (failed) result = NormaliseServiceError(result);
  }
  if (postLater) {
    // Only the immediate answers post later, under an id taken for them alone: it is
    // freed once delivered.
    PostDelayedEvent(event, requestId, result, true);
  } else {
    DispatchEvent(event, requestId, result, false);
  }
}

}  // namespace

// The cases read the untouched result and write to a copy. Leaving the switch by break posts that
// copy under the possibly changed event number; leaving by return means nothing is posted from
// here, since the result was queued, given to a workflow or chained request, or ends here.
void IdentityModuleEventHandler(int event, int requestId, const json& result, bool postLater) {
  if (!IdentityModuleIsInitialised()) return;
  QZMTX_KORVAData& cache = QZMTX_KORVAData::getInstance();
  json out = result;
  switch (event) {
    case 111:
      event = Event_ServerError;
      break;
    case 114:
      // A reply under 114 can still carry a failure: "resultCode" 3 turns it into 115, and posting
      // then normalises the dictionary. A missing code counts as 0 and stays 114.
      if (host::intValue(result.is_object() ? result.value("resultCode", json(0)) : json(0)) != 0) event = 115;
      break;
    case 169:
    case 296: {
      // A missing "user" becomes an empty object, so "userInfo" is written in either case.
      const json user = result.is_object() && result.contains("user") ? result["user"] : json::object();
      out["userInfo"] = SocialUser::initWithKorvaDictionaryContents(user, true, std::string("email")).encode();
      cache.setLoginTime();
      break;
    }
    case 174:
    case 175: {
      std::vector<std::shared_ptr<IdentityInvite>> invites;
      // Here each entry is the id itself, while the entries of 176 and 177 are objects holding
      // "userId".
      for (const json& id : HandlerArray(result, "invitations")) {
        auto invite = std::make_shared<IdentitySentInvite>();
        invite->user = std::make_shared<SocialUser>();
        invite->user->velmarId = host::describe(id);
        invites.push_back(invite);
      }
      if (event == 174) {
        HandlerStartInviteWorkflow(std::move(invites), requestId, 174, 174);
        return;
      }
      break;
    }
    case 176:
    case 177: {
      std::vector<std::shared_ptr<IdentityInvite>> invites;
      std::vector<std::string> ids;
      for (const json& entry : HandlerArray(result, "invitations")) {
        const std::string id = host::describeKey(entry, "userId");
        ids.push_back(id);
        auto invite = std::make_shared<IdentityReceivedInvite>();
        invite->user = std::make_shared<SocialUser>();
        invite->user->velmarId = id;
        invites.push_back(invite);
      }
      if (!ids.empty()) cache.updateInvites(ids);
      if (event == 176) {
        HandlerStartInviteWorkflow(std::move(invites), requestId, 176, 177);
        return;
      }
      break;
    }
    case 280:
      // The ids are cleared before the queue hears of the failure. The result is not posted to
      // listeners; it goes on only to a chained request waiting for 280 under this request id.
      // hasInstance comes first so that getInstance is not called just to ask.
      cache.clearCachedAllFriendsIds();
      FriendListDependentRequestMgr::getInstance().friendListUpdateError();
      if (ChainedRequestManager::hasInstance() &&
          ChainedRequestManager::getInstance().isChainedRequestWaitingforResponseFromRequestId(requestId, 280))
        ChainedRequestManager::getInstance().handleResponseFromRequestId(requestId, 280, result);
      return;
    case 281: {
      // The ids are gathered twice: as strings for the cache and as a JSON array for a waiting
      // chained request, which gets ["5"] rather than [{"userId":"5"}]. The cache is filled first,
      // so the chained request runs with the new friend ids in place.
      std::vector<std::string> ids;
      json list = json::array();
      for (const json& user : HandlerArray(result, "users")) {
        ids.push_back(host::describeKey(user, "userId"));
        list.push_back(ids.back());
      }
      IdentityModuleSetAllFriendIds(ids);
      if (ChainedRequestManager::hasInstance() &&
          ChainedRequestManager::getInstance().isChainedRequestWaitingforResponseFromRequestId(requestId, 281))
        ChainedRequestManager::getInstance().handleResponseFromRequestId(requestId, 281, list);
      return;
    }
    case 278:
    case 279:
      return;
    case 304: {
      std::vector<std::string> ids;
      // The entries are bare ids, unlike the objects of 281, and the reply itself is posted
      // unchanged.
      for (const json& id : HandlerArray(result, "users")) ids.push_back(host::describe(id));
      IdentityModuleSetAllFriendIds(ids);
      break;
    }
    case 305:
      // Same cache and queue steps as 280, but the result is also posted.
      cache.clearCachedAllFriendsIds();
      FriendListDependentRequestMgr::getInstance().friendListUpdateError();
      break;
    case 192:
    case 193: {
      if (HandlerHoldForFriendList(193, 192, requestId, result)) return;
      const json& entries = HandlerArray(result, "registeredUsersData");
      // With no entries the reply is posted as it came, so a failure keeps its fields for the
      // check in HandlerPost.
      if (entries.empty()) break;
      json users = json::array();
      for (const json& entry : entries) {
        // An entry needs both a usable account id and an e-mail; one with "velmarId" "0" is
        // dropped. If all are dropped, the listeners get an empty array.
        if (!entry.is_object() || !HandlerIsAccountId(entry.value("velmarId", json())) ||
            HandlerText(entry, "email").empty())
          continue;
        SocialUser user = SocialUser::initWithKorvaDictionaryContents(
            entry, cache.isIdInFriendsList(HandlerText(entry, "velmarId")), std::string("email"));
        // The user name is completed before the display name, which falls back to it. If the
        // record has neither, a "korvaUsername" of "ann" fills both.
        if (!user.username && entry.contains("korvaUsername") && entry["korvaUsername"].is_string())
          user.username = entry["korvaUsername"].get<std::string>();
        if (!user.displayname()) user.setDisplayname(user.username);
        users.push_back(user.encode());
      }
      out["registeredUsersData"] = users;
      break;
    }
    case 171:
      if (HandlerHoldForFriendList(171, 170, requestId, result)) return;
      out["userInfo"] = HandlerUserInfos(result);
      break;
    case 170:
    case 201:
      // These two go on without waiting for the friend list, unlike 171 and 200, so their friend
      // marks come from whatever the cache holds.
      out["userInfo"] = HandlerUserInfos(result);
      break;
    case 200:
      if (HandlerHoldForFriendList(200, 201, requestId, result)) return;
      out["userInfo"] = HandlerUserInfos(result);
      break;
    case 208:
      cache.removeCurrentInviter();
      // Unlike 210, this also drops the cached friend ids, so later friend marks are not read from
      // the list held before this result.
      cache.clearCachedAllFriendsIds();
      break;
    case 209:
    case 211:
      cache.cancelCurrentInviter();
      break;
    case 210:
      cache.removeCurrentInviter();
      break;
    case 216:
      cache.clearCachedAllFriendsIds();
      break;
    case 222: {
      // The reply only pairs Facebook ids with account ids. The pairs go to a workflow that holds
      // the original request id with 222 for success and 223 for failure. A missing "facebookId"
      // is stored as empty text, not as absent.
      std::vector<SocialUser> users;
      for (const json& entry : HandlerArray(result, "bulkPersonas")) {
        if (!entry.is_object() || !HandlerIsAccountId(entry.value("userId", json()))) continue;
        SocialUser user;
        user.facebookId = HandlerText(entry, "facebookId");
        user.velmarId = HandlerText(entry, "userId");
        users.push_back(user);
      }
      auto workflow = std::make_shared<CRGetRegisteredUsersByFacebookId>(std::move(users));
      workflow->initOriginalRequestId(requestId, 222, 223);
      ChainedRequestManager::getInstance().addChainedRequest(workflow);
      return;
    }
    case 223:
      // A failed lookup is reported as such (normalised when posted); starting the
      // workflow here would report success with nobody matched.
      break;
    case 238:
    case 239: {
      if (HandlerHoldForFriendList(238, 239, requestId, result)) return;
      const json& entries = HandlerArray(result, "bulkEmailSearchResults");
      if (entries.empty()) break;
      json users = json::array();
      for (const json& entry : entries) {
        if (!entry.is_object() || !HandlerIsAccountId(entry.value("userId", json())) ||
            HandlerText(entry, "emailAddress").empty())
          continue;
        SocialUser user;
        user.velmarId = HandlerText(entry, "userId");
        user.email = HandlerText(entry, "emailAddress");
        if (entry.contains("displayName") && entry["displayName"].is_string())
          user.setDisplayname(entry["displayName"].get<std::string>());
        // 2 marks a friend and 1 a non-friend. The id was set above, so reading the optional is
        // valid.
        user.is_friend = cache.isIdInFriendsList(*user.velmarId) ? 2 : 1;
        users.push_back(user.encode());
      }
      // Stored under the same key as the users of 192 and 193, beside the original
      // "bulkEmailSearchResults".
      out["registeredUsersData"] = users;
      break;
    }
    case 257:
      // Without a "user" object the reply stays as it is, whereas 169 and 296 build a record from
      // an empty one.
      if (result.is_object() && result.contains("user") && result["user"].is_object())
        out["userInfo"] = SocialUser::initWithKorvaDictionaryContents(result["user"], true, std::nullopt).encode();
      break;
    default:
      break;
  }
  HandlerPost(event, requestId, std::move(out), postLater);
}
